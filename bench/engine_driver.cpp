// fenmoor-engine-driver: renders a fixed number of frames of one named case and exits, for
// instruction counts under callgrind (scripts/callgrind-engine.sh).
//
//   fenmoor-engine-driver CASE FRAMES   render FRAMES frames of CASE in blocks of 512
//   fenmoor-engine-driver --list        print the case names
//
// Prints the case, the fused path that ran and the last output sample; exit status 2 on a
// bad argument.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench_cases.h"
#include "case_runner.h"

namespace {

const char* pathName(fenmoor::FusedPath path)
{
    switch (path) {
    case fenmoor::FusedPath::Hardware: return "hardware";
    case fenmoor::FusedPath::Software: return "software";
    default: return "double-rounded";
    }
}

int usage()
{
    std::fprintf(stderr, "usage: fenmoor-engine-driver CASE FRAMES | --list\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace fenmoor::bench;
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const BenchCase& c : benchCases()) std::printf("%s\n", c.name.c_str());
        return 0;
    }
    if (argc != 3) return usage();

    const BenchCase* c = findBenchCase(argv[1]);
    char* end = nullptr;
    const unsigned long long frames = std::strtoull(argv[2], &end, 10);
    if (c == nullptr || end == argv[2] || *end != '\0') return usage();

    CaseRunner runner(*c);
    runner.render(frames);
    std::printf("%s frames=%llu path=%s last=%.9g\n", c->name.c_str(), frames,
                pathName(runner.fusedPath()), static_cast<double>(runner.lastOutput()));
    return 0;
}
