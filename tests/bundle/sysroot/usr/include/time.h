// Stand-in for the macOS C library header <time.h>, written by us for the bundle check: the
// declarations the C++ library's headers and the unit need, with the system's types.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef long time_t;
typedef unsigned long clock_t;
struct timespec {
    time_t tv_sec;
    long tv_nsec;
};
struct tm {
    int tm_sec, tm_min, tm_hour, tm_mday, tm_mon, tm_year, tm_wday, tm_yday, tm_isdst;
    long tm_gmtoff;
    char* tm_zone;
};
#define CLOCKS_PER_SEC 1000000
clock_t clock(void);
time_t time(time_t*);
double difftime(time_t, time_t);
time_t mktime(struct tm*);
size_t strftime(char*, size_t, const char*, const struct tm*);
struct tm* gmtime(const time_t*);
struct tm* localtime(const time_t*);
int nanosleep(const struct timespec*, struct timespec*);

#ifdef __cplusplus
}
#endif
