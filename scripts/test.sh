#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   - the Linux build's tests (engine, renderer, both plug-ins through their binaries, the
#     third-party host scanners),
#   - the same native suites under AddressSanitizer and UndefinedBehaviorSanitizer,
#   - the Windows 64-bit and 32-bit builds' tests under wine, and the 64-bit fenmoor-render.exe
#     against the Linux one (the same bytes and errors),
#   - the Linux build made with clang, and its tests,
#   - the 64-bit ARM builds (GCC and clang) and their tests under qemu, golden table included,
#   - the macOS bundle check: FenmoorAU.component, Fenmoor.clap and Fenmoor.vst3 compiled and
#     linked for arm64 and x86_64 against our stand-in headers and stubs, then their files
#     checked, then their code run here through the test hosts (each x86_64 slice natively,
#     each arm64 slice under qemu), golden tables included,
#   - the release files (scripts/release.sh, the macOS zip of those bundles included) and their
#     installation as a user meets it.
# Exits non-zero when any build or test fails.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh --all || exit 1
# The Windows renderer's libraries, built from Debian's source packages (once).
bash scripts/build-mingw-libs.sh || exit 1

failed=()
build() {
  echo "== build $1"
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1" || failed+=("build $1")
}
run_tests() {
  echo "== test $1"
  ctest --preset "$1" -j "$(nproc)" || failed+=("test $1")
}

# The bundle check builds its slices on its own while the presets build.
bundle_log="$root/build/bundle-check.log"
mkdir -p "$root/build"
bash tests/bundle/check_bundle.sh >"$bundle_log" 2>&1 &
bundle_pid=$!

for preset in linux sanitize win64 win32 clang arm64-gcc arm64-clang; do build "$preset"; done
run_tests linux
run_tests sanitize
run_tests clang
run_tests arm64-gcc
run_tests arm64-clang
echo "== macOS bundle check"
wait "$bundle_pid" || failed+=("macOS bundle check")
cat "$bundle_log"
# The bundles' own code through the test hosts: x86_64 slices natively, arm64 ones under qemu.
echo "== macOS bundle code"
bash tests/macho/run_bundles.sh || failed+=("macOS bundle code")
# The Windows tests run under wine with a private prefix and a server started beforehand.
bash scripts/with-wine.sh bash -c 'ctest --preset win64 -j 4 && ctest --preset win32 -j 4' ||
  failed+=("test win64/win32")
# The Windows fenmoor-render.exe against the Linux one: the same bytes, the same errors.
echo "== Windows fenmoor-render"
bash scripts/with-wine.sh bash tests/tools/windows_render.sh "$root/build/win64/bin/fenmoor-render.exe" \
  "$root/build/linux/bin/fenmoor-render" "$root/examples/dry.wav" "$root/build/plugins" \
  "$root/build/linux/tests/lv2/libfenmoor_test_rand.so" || failed+=("test Windows fenmoor-render")

echo "== release"
if bash scripts/release.sh --no-build >/dev/null; then
  bash tests/release/release_test.sh || failed+=("test release")
else
  failed+=("release")
fi

if [ "${#failed[@]}" -gt 0 ]; then
  printf 'FAILED: %s\n' "${failed[@]}"
  exit 1
fi
echo "all builds and tests passed"
