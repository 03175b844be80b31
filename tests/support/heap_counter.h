// Heap calls of the whole process between start() and stop(), the plug-in's included.
// available() is false where the test program cannot see them (sanitizer and Windows builds).
#pragma once

#include <utility>

namespace fenmoor::testhooks {

struct HeapCounter {
    static bool available();
    static void start();
    static long stop();  // allocations, reallocations and frees since start()
};

// Heap calls of the whole process while `run` runs.
template <typename Run>
long heapCallsDuring(Run&& run)
{
    HeapCounter::start();
    std::forward<Run>(run)();
    return HeapCounter::stop();
}

}  // namespace fenmoor::testhooks
