// Heap calls of the whole process between start() and stop() (heap_counter.cpp).
#pragma once

namespace fenmoor::autest {

struct HeapCounter {
    static bool available();
    static void start();
    static long stop();  // allocations, reallocations and frees since start()
};

}  // namespace fenmoor::autest
