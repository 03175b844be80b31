// Counts the heap calls of the whole process, the plug-in under test included: the Linux test
// program defines the C allocation functions (exported, so the plug-in's calls land here) and
// forwards them to the C library. Sanitizer builds keep their own allocator, and Windows and
// macOS have no such hook; there the counter reports itself unavailable.
#include "heap_counter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

#if !defined(_WIN32) && !defined(__APPLE__) && !defined(__SANITIZE_ADDRESS__)
#define FENMOOR_COUNT_HEAP 1
#else
#define FENMOOR_COUNT_HEAP 0
#endif

namespace {
std::atomic<bool> counting{false};
std::atomic<long> heapCalls{0};
inline void note()
{
    if (counting.load(std::memory_order_relaxed)) heapCalls.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

#if FENMOOR_COUNT_HEAP
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n)
{
    note();
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t m)
{
    note();
    return __libc_calloc(n, m);
}
void* realloc(void* p, size_t n)
{
    note();
    return __libc_realloc(p, n);
}
void free(void* p)
{
    if (p) note();
    __libc_free(p);
}
void* memalign(size_t a, size_t n)
{
    note();
    return __libc_memalign(a, n);
}
void* aligned_alloc(size_t a, size_t n)
{
    note();
    return __libc_memalign(a, n);
}
int posix_memalign(void** out, size_t a, size_t n)
{
    note();
    void* p = __libc_memalign(a, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}
#endif

namespace fenmoor::testhooks {

bool HeapCounter::available() { return FENMOOR_COUNT_HEAP == 1; }

void HeapCounter::start()
{
    heapCalls.store(0);
    counting.store(true);
}

long HeapCounter::stop()
{
    counting.store(false);
    return heapCalls.load();
}

}  // namespace fenmoor::testhooks
