// Stand-in for the macOS C library header <stdlib.h>, written by us for the bundle check: the
// declarations the C++ library's headers and the unit need, with the system's types.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// The quotient truncates toward zero: div(-7, 2) gives quot -3 and rem -1.
typedef struct {
    int quot;
    int rem;
} div_t;
typedef struct {
    long quot;
    long rem;
} ldiv_t;
typedef struct {
    long long quot;
    long long rem;
} lldiv_t;
#define EXIT_SUCCESS 0
#define EXIT_FAILURE 1
// The largest int, so RAND_MAX + 1 overflows unless widened first.
#define RAND_MAX 0x7fffffff
#define MB_CUR_MAX 1
// The noreturn attribute lets a function end in this call without a return value or a warning.
void abort(void) __attribute__((noreturn));
void exit(int) __attribute__((noreturn));
void _Exit(int) __attribute__((noreturn));
int atexit(void (*)(void));
int abs(int);
long labs(long);
long long llabs(long long);
div_t div(int, int);
ldiv_t ldiv(long, long);
lldiv_t lldiv(long long, long long);
void* malloc(size_t);
void* calloc(size_t, size_t);
// On failure it returns null and the old block stays valid, so don't overwrite the only pointer to
// it.
void* realloc(void*, size_t);
void free(void*);
// Returns an error number; the alignment must be a power of two and a multiple of sizeof(void*).
int posix_memalign(void**, size_t, size_t);
void* aligned_alloc(size_t, size_t);
int rand(void);
void srand(unsigned);
double atof(const char*);
int atoi(const char*);
long atol(const char*);
long long atoll(const char*);
// The end pointer equals the start when nothing was parsed, which tells a failure from a real 0.
double strtod(const char*, char**);
float strtof(const char*, char**);
long double strtold(const char*, char**);
long strtol(const char*, char**, int);
long long strtoll(const char*, char**, int);
unsigned long strtoul(const char*, char**, int);
unsigned long long strtoull(const char*, char**, int);
char* getenv(const char*);
int system(const char*);
void* bsearch(const void*, const void*, size_t, size_t, int (*)(const void*, const void*));
void qsort(void*, size_t, size_t, int (*)(const void*, const void*));

#ifdef __cplusplus
}
#endif
