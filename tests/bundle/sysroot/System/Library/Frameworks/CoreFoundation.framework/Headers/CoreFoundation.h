// Stand-in for the macOS Core Foundation framework header, written by us for the bundle check:
// only the types and calls the Audio Unit layer uses, with the framework's C signatures.
#pragma once

#include <stdint.h>

// An unsigned byte, not the C++ bool: test it for zero or nonzero and don't compare it with true.
typedef unsigned char Boolean;
typedef uint8_t UInt8;
typedef uint32_t UInt32;

#ifdef __cplusplus
extern "C" {
#endif

// Being const void*, it accepts each of the typed references below without a cast, which is how
// CFRetain, CFRelease and CFGetTypeID take any object. The way back needs a cast in C++.
typedef const void* CFTypeRef;
typedef const struct __CFString* CFStringRef;
typedef const struct __CFNumber* CFNumberRef;
typedef const struct __CFData* CFDataRef;
typedef const struct __CFDictionary* CFDictionaryRef;
// The pointee lacks const, so a mutable dictionary passes as a CFDictionaryRef to
// CFDictionaryGetValue, but not the reverse.
typedef struct __CFDictionary* CFMutableDictionaryRef;
typedef const struct __CFArray* CFArrayRef;
typedef const struct __CFURL* CFURLRef;
typedef const struct __CFAllocator* CFAllocatorRef;
// The compiler can't tell what a property list holds, so compare CFGetTypeID with the class's own
// type ID before casting.
typedef CFTypeRef CFPropertyListRef;
typedef long CFIndex;
typedef unsigned long CFTypeID;
typedef UInt32 CFStringEncoding;
typedef CFIndex CFNumberType;

enum { kCFStringEncodingUTF8 = 0x08000100 };
enum { kCFNumberSInt32Type = 3 };

// The framework reads these records through a pointer, so field order and widths are part of its
// binary interface. The value record below has no hash, as only keys are hashed.
typedef struct {
    CFIndex version;
    const void* (*retain)(CFAllocatorRef, const void*);
    void (*release)(CFAllocatorRef, const void*);
    CFStringRef (*copyDescription)(const void*);
    Boolean (*equal)(const void*, const void*);
    unsigned long (*hash)(const void*);
} CFDictionaryKeyCallBacks;
typedef struct {
    CFIndex version;
    const void* (*retain)(CFAllocatorRef, const void*);
    void (*release)(CFAllocatorRef, const void*);
    CFStringRef (*copyDescription)(const void*);
    Boolean (*equal)(const void*, const void*);
} CFDictionaryValueCallBacks;

extern const CFAllocatorRef kCFAllocatorDefault;
extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;

// A constant string laid out by the compiler, of the framework's constant string class.
#define CFSTR(literal) ((CFStringRef)__builtin___CFStringMakeConstantString("" literal ""))

CFTypeRef CFRetain(CFTypeRef object);
void CFRelease(CFTypeRef object);
CFTypeID CFGetTypeID(CFTypeRef object);
CFTypeID CFStringGetTypeID(void);
CFTypeID CFNumberGetTypeID(void);
CFTypeID CFDataGetTypeID(void);
CFTypeID CFDictionaryGetTypeID(void);

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding);
// The size counts bytes with the closing NUL: "né" in UTF-8 needs 4, and a smaller buffer makes
// the call return false.
Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex size, CFStringEncoding);

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* value);
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value);

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length);
// Points into the object's own storage, so it must not be used after the data is released.
const UInt8* CFDataGetBytePtr(CFDataRef data);
CFIndex CFDataGetLength(CFDataRef data);

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks*,
                                                 const CFDictionaryValueCallBacks*);
void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value);
// The result is borrowed: retain it to keep it beyond the dictionary's hold on it.
const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key);

#ifdef __cplusplus
}
#endif
