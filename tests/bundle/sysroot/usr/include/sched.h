// Stand-in for the macOS C library header <sched.h>, written by us for the bundle check: the
// declarations the C++ library's headers and the unit need, with the system's types.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

int sched_yield(void);

#ifdef __cplusplus
}
#endif
