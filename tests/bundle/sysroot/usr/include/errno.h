// Stand-in for the macOS C library header <errno.h>, written by us for the bundle check: the
// declarations the C++ library's headers and the unit need, with the system's types.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

int* __error(void);
#define errno (*__error())
#define EINVAL 22
#define ERANGE 34
#define EDOM 33
#define EINTR 4
#define EAGAIN 35
#define EBUSY 16
#define ETIMEDOUT 60
#define EPERM 1
#define EDEADLK 11
#define ENOMEM 12

#ifdef __cplusplus
}
#endif
