// Heap calls of the whole process between start() and stop(), the plug-in's included.
// available() is false where the test program cannot see them (sanitizer and Windows builds).
#pragma once

namespace fenmoor::testhooks {

struct HeapCounter {
    static bool available();
    static void start();
    static long stop();  // allocations, reallocations and frees since start()
};

}  // namespace fenmoor::testhooks
