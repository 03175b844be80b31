// The import bindings. Three kinds, each named in the binding list:
//   - C library names that mean the same on both systems: the Linux function of the name
//     without its leading underscore (dlsym), from an explicit list;
//   - Itanium C++ ABI names outside std::__1 (operator new and delete, __cxa_*, the personality
//     routine, type infos and vtables of std:: exceptions): libc++ keeps these ABI-identical to
//     the GNU runtime, so they bind to this process's own C++ runtime, one runtime for the
//     bundle and the host on both architectures;
//   - stand-ins for what differs: Darwin-only names, the std::__1 mutexes, Core Foundation,
//     snprintf under Apple's arm64 variadic convention, and the test program's rand.
#include "darwin_imports.h"

#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "cf_stand_in.h"

namespace fenmoor::macho {
namespace {

constexpr const char* libSystem = "/usr/lib/libSystem.B.dylib";
constexpr const char* libCxx = "/usr/lib/libc++.1.dylib";

// --- rand -----------------------------------------------------------------------------------

bool wrongRand = false;

int bundleRand()
{
    const int draw = rand();  // the test program's (tests/support/reference_rand.cpp)
    return wrongRand ? draw ^ 1 : draw;
}

// --- Darwin-only C library names ------------------------------------------------------------

uintptr_t stackGuard = uintptr_t(0x2f8e6d1c5a4b3907ull);

[[noreturn]] void stackCheckFailed()
{
    std::fputs("macOS bundle: stack smashing detected (___stack_chk_fail)\n", stderr);
    std::abort();
}

[[noreturn]] void stubBinderCalled()
{
    std::fputs("macOS bundle: an import was called before being bound (dyld_stub_binder)\n",
               stderr);
    std::abort();
}

void zero(void* p, size_t n) { std::memset(p, 0, n); }

int* errorLocation() { return &errno; }

void memsetPattern16(void* p, const void* pattern, size_t n)
{
    auto* out = static_cast<uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<const uint8_t*>(pattern)[i % 16];
}

#if defined(__aarch64__)
// Apple's arm64 callers pass every variadic argument on the stack, one 8-byte slot each, where
// AAPCS64 passes them in registers. With all eight general and eight vector argument registers
// taken by named parameters, this function's own variadic arguments begin on the stack exactly
// where an Apple caller left them.
int appleArm64Snprintf(char* buffer, size_t size, const char* format, long, long, long, long, long,
                       double, double, double, double, double, double, double, double last, ...)
{
    va_list args;
    va_start(args, last);
    const int written = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    return written;
}
#endif

// --- std::__1 mutexes -----------------------------------------------------------------------
// A Darwin pthread_mutex_t is 64 bytes: a signature word, then opaque state. A statically
// initialised one (std::mutex's constexpr constructor) holds only the signature 0x32AAABA7,
// which glibc would read as a held lock: the first lock turns it into a Linux mutex in place.

struct DarwinMutex {
    long signature;
    char opaque[56];
};
static_assert(sizeof(pthread_mutex_t) <= sizeof(DarwinMutex), "a Linux mutex must fit inside");
constexpr long darwinMutexInitialiser = 0x32AAABA7;

std::mutex conversion;

pthread_mutex_t* linuxMutex(void* mutex)
{
    std::lock_guard<std::mutex> hold(conversion);
    auto* darwin = static_cast<DarwinMutex*>(mutex);
    if (darwin->signature == darwinMutexInitialiser) {
        std::memset(darwin, 0, sizeof *darwin);
        pthread_mutex_init(reinterpret_cast<pthread_mutex_t*>(mutex), nullptr);
    }
    return reinterpret_cast<pthread_mutex_t*>(mutex);
}

bool untouched(void* mutex)
{
    std::lock_guard<std::mutex> hold(conversion);
    return static_cast<DarwinMutex*>(mutex)->signature == darwinMutexInitialiser;
}

void mutexLock(void* m) { pthread_mutex_lock(linuxMutex(m)); }
uint32_t mutexTryLock(void* m) { return pthread_mutex_trylock(linuxMutex(m)) == 0; }  // a bool
void mutexUnlock(void* m) { pthread_mutex_unlock(linuxMutex(m)); }
void mutexDestroy(void* m)
{
    if (!untouched(m)) pthread_mutex_destroy(static_cast<pthread_mutex_t*>(m));
}

void recursiveMutexCreate(void* m)
{
    std::memset(m, 0, sizeof(DarwinMutex));
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(static_cast<pthread_mutex_t*>(m), &attributes);
    pthread_mutexattr_destroy(&attributes);
}
void recursiveMutexLock(void* m) { pthread_mutex_lock(static_cast<pthread_mutex_t*>(m)); }
void recursiveMutexUnlock(void* m) { pthread_mutex_unlock(static_cast<pthread_mutex_t*>(m)); }
void recursiveMutexDestroy(void* m) { pthread_mutex_destroy(static_cast<pthread_mutex_t*>(m)); }

// Inline in the GNU runtime, out of line in libc++.
void badArrayNewLengthCreate(void* object) { new (object) std::bad_array_new_length(); }

template <typename F>
void* address(F* function)
{
    return reinterpret_cast<void*>(function);
}

// C library names bound to the Linux function of the same name without the underscore.
const char* const sameCName[] = {
    "_memcpy",   "_memmove",    "_memset",       "_memcmp",         "_log",
    "_strtod",   "_strlen",     "_strchr",       "_strcmp",         "_strncmp",
    "_tolower",  "_nextafterf", "___cxa_atexit", "__Unwind_Resume",
#if defined(__x86_64__)
    "_snprintf",  // the same System V variadic convention
#endif
};

// Itanium C++ ABI names the process's C++ runtime provides under the same name.
bool cxxRuntimeName(const std::string& symbol)
{
    if (symbol.find("St3__1") != std::string::npos) return false;  // libc++'s own namespace
    return symbol.rfind("__Z", 0) == 0 || symbol.rfind("___cxa_", 0) == 0 ||
           symbol == "___gxx_personality_v0";
}

std::vector<ExtraImport> darwinStandIns()
{
    const char* shim = "a Darwin stand-in";
    std::vector<ExtraImport> standIns = {
        {"_rand", address(bundleRand), "the test program's rand"},
        {"___stack_chk_guard", &stackGuard, shim},
        {"___stack_chk_fail", address(stackCheckFailed), shim},
        {"dyld_stub_binder", address(stubBinderCalled), "an abort: lazy binds are made at load"},
        {"___bzero", address(zero), shim},
        {"_bzero", address(zero), shim},
        {"___error", address(errorLocation), shim},
        {"_memset_pattern16", address(memsetPattern16), shim},
        {"__ZNSt3__15mutex4lockEv", address(mutexLock), shim},
        {"__ZNSt3__15mutex8try_lockEv", address(mutexTryLock), shim},
        {"__ZNSt3__15mutex6unlockEv", address(mutexUnlock), shim},
        {"__ZNSt3__15mutexD1Ev", address(mutexDestroy), shim},
        {"__ZNSt3__115recursive_mutexC1Ev", address(recursiveMutexCreate), shim},
        {"__ZNSt3__115recursive_mutex4lockEv", address(recursiveMutexLock), shim},
        {"__ZNSt3__115recursive_mutex6unlockEv", address(recursiveMutexUnlock), shim},
        {"__ZNSt3__115recursive_mutexD1Ev", address(recursiveMutexDestroy), shim},
        {"__ZNSt20bad_array_new_lengthC1Ev", address(badArrayNewLengthCreate), shim},
    };
#if defined(__aarch64__)
    standIns.push_back(
        {"_snprintf", address(appleArm64Snprintf), "snprintf taking Apple arm64 arguments"});
#endif
    return standIns;
}

}  // namespace

void useWrongRand(bool wrong) { wrongRand = wrong; }

void* unboundImportTrap() { return address(stubBinderCalled); }

ImportResolver darwinImports(std::vector<ExtraImport> extra, std::vector<std::string> withheld)
{
    std::map<std::string, Binding> table;
    auto add = [&](const ExtraImport& import) {
        table[import.symbol] = Binding{import.address, import.implementation};
    };
    for (const ExtraImport& import : darwinStandIns()) add(import);
    for (const ExtraImport& import : coreFoundationImports()) add(import);
    for (const ExtraImport& import : extra) add(import);

    return [table = std::move(table), withheld = std::move(withheld)](
               const std::string& symbol, const std::string& library, Binding& binding) {
        if (std::find(withheld.begin(), withheld.end(), symbol) != withheld.end()) return false;
        const auto found = table.find(symbol);
        if (found != table.end()) {
            binding = found->second;
            return true;
        }
        const bool sameC =
            std::find(std::begin(sameCName), std::end(sameCName), symbol) != std::end(sameCName);
        if (sameC ? library != libSystem : !(cxxRuntimeName(symbol) && library == libCxx))
            return false;
        void* runtimeAddress = dlsym(RTLD_DEFAULT, symbol.c_str() + 1);
        if (!runtimeAddress) return false;
        binding =
            Binding{runtimeAddress, std::string(sameC ? "the C library's " : "the C++ runtime's ") +
                                        (symbol.c_str() + 1)};
        return true;
    };
}

}  // namespace fenmoor::macho
