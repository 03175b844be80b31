// Stand-in for the macOS C library header <pthread.h>, written by us for the bundle check: the
// declarations the C++ library's headers and the unit need, with the system's types.
#pragma once

#include <sched.h>
#include <stddef.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

// The system layouts of 64-bit macOS: a signature word, then opaque bytes.
struct _opaque_pthread_t;
// A pointer to a type left incomplete here; compare threads with pthread_equal.
typedef struct _opaque_pthread_t* pthread_t;
// The library writes into this storage, so its size must match the system's: an 8-byte long and 56
// bytes make 64. A shorter array would let pthread_mutex_init overwrite whatever follows.
typedef struct {
    long __sig;
    char __opaque[56];
} pthread_mutex_t;
typedef struct {
    long __sig;
    char __opaque[8];
} pthread_mutexattr_t;
typedef struct {
    long __sig;
    char __opaque[40];
} pthread_cond_t;
typedef struct {
    long __sig;
    char __opaque[8];
} pthread_condattr_t;
typedef struct {
    long __sig;
    char __opaque[8];
} pthread_once_t;
typedef struct {
    long __sig;
    char __opaque[56];
} pthread_attr_t;
typedef struct {
    long __sig;
    char __opaque[192];
} pthread_rwlock_t;
typedef struct {
    long __sig;
    char __opaque[16];
} pthread_rwlockattr_t;
typedef unsigned long pthread_key_t;
// Fills the signature and zeroes the opaque bytes, so a static mutex is ready without
// pthread_mutex_init. Zeroed memory alone lacks the signature.
#define PTHREAD_MUTEX_INITIALIZER \
    {                             \
        0x32AAABA7, { 0 }         \
    }
#define PTHREAD_COND_INITIALIZER \
    {                            \
        0x3CB0B1BB, { 0 }        \
    }
// The control object must start from this value and outlive every pthread_once call that uses it.
#define PTHREAD_ONCE_INIT \
    {                     \
        0x30B1BCBA, { 0 } \
    }
// Set through pthread_mutexattr_settype, after the attribute's init and before pthread_mutex_init
// reads it.
#define PTHREAD_MUTEX_RECURSIVE 2
// These calls return the error number itself and don't report through errno; trylock on a held
// mutex returns EBUSY.
int pthread_mutex_init(pthread_mutex_t*, const pthread_mutexattr_t*);
int pthread_mutex_destroy(pthread_mutex_t*);
int pthread_mutex_lock(pthread_mutex_t*);
int pthread_mutex_trylock(pthread_mutex_t*);
int pthread_mutex_unlock(pthread_mutex_t*);
int pthread_mutexattr_init(pthread_mutexattr_t*);
int pthread_mutexattr_settype(pthread_mutexattr_t*, int);
int pthread_mutexattr_destroy(pthread_mutexattr_t*);
int pthread_cond_init(pthread_cond_t*, const pthread_condattr_t*);
int pthread_cond_destroy(pthread_cond_t*);
int pthread_cond_signal(pthread_cond_t*);
int pthread_cond_broadcast(pthread_cond_t*);
// Releases the mutex while waiting and holds it again on return. Wakeups can be spurious, so
// retest the condition in a loop.
int pthread_cond_wait(pthread_cond_t*, pthread_mutex_t*);
// The time is an absolute deadline, not a duration: to wait two seconds, add 2 to the current
// tv_sec.
int pthread_cond_timedwait(pthread_cond_t*, pthread_mutex_t*, const struct timespec*);
int pthread_once(pthread_once_t*, void (*)(void));
pthread_t pthread_self(void);
int pthread_equal(pthread_t, pthread_t);
int pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
int pthread_join(pthread_t, void**);
int pthread_detach(pthread_t);
// The destructor runs at thread exit, only for threads whose value is non-null.
int pthread_key_create(pthread_key_t*, void (*)(void*));
int pthread_key_delete(pthread_key_t);
void* pthread_getspecific(pthread_key_t);
int pthread_setspecific(pthread_key_t, const void*);
int pthread_rwlock_init(pthread_rwlock_t*, const pthread_rwlockattr_t*);
int pthread_rwlock_destroy(pthread_rwlock_t*);
int pthread_rwlock_rdlock(pthread_rwlock_t*);
int pthread_rwlock_wrlock(pthread_rwlock_t*);
int pthread_rwlock_unlock(pthread_rwlock_t*);

#ifdef __cplusplus
}
#endif
