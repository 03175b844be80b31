// Stand-in for the macOS C library header <wchar.h>, written by us for the bundle check: the
// declarations the C++ library's headers and the unit need, with the system's types.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int wint_t;
typedef union {
    char __mbstate8[128];
    long long _mbstateL;
} mbstate_t;
#define WEOF ((wint_t)-1)
size_t wcslen(const wchar_t*);
wchar_t* wcschr(const wchar_t*, wchar_t);
wchar_t* wcspbrk(const wchar_t*, const wchar_t*);
wchar_t* wcsrchr(const wchar_t*, wchar_t);
wchar_t* wcsstr(const wchar_t*, const wchar_t*);
wchar_t* wmemchr(const wchar_t*, wchar_t, size_t);
int wmemcmp(const wchar_t*, const wchar_t*, size_t);
wchar_t* wmemcpy(wchar_t*, const wchar_t*, size_t);
wchar_t* wmemmove(wchar_t*, const wchar_t*, size_t);
wchar_t* wmemset(wchar_t*, wchar_t, size_t);
int wcscmp(const wchar_t*, const wchar_t*);

#ifdef __cplusplus
}
#endif
