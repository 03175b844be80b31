// A small stand-in for the few Core Foundation calls the Audio Unit layer makes, for the Linux
// build (macOS uses the real framework). Reference-counted objects: strings, 32-bit numbers,
// byte data and dictionaries. The signatures follow the framework's so the unit's sources are
// the same on both systems.
//
// Threads: [main-thread] objects are made, read and released by the host's control calls; the
// render path never touches them. Constant strings (CFSTR) are never freed.
#pragma once

#include <cstdint>

namespace cflite {
struct Object {
    uint32_t kind;
    int32_t refs;  // below zero: a constant that retain and release leave alone
};
enum Kind : uint32_t { kString = 1, kNumber, kData, kDictionary };
}  // namespace cflite

struct CFLiteString {
    cflite::Object head;
    const char* text;
};
struct CFLiteNumber;
struct CFLiteData;
struct CFLiteDictionary;

using CFTypeRef = const void*;
using CFStringRef = const CFLiteString*;
using CFNumberRef = const CFLiteNumber*;
using CFDataRef = const CFLiteData*;
using CFDictionaryRef = const CFLiteDictionary*;
using CFMutableDictionaryRef = CFLiteDictionary*;
using CFPropertyListRef = CFTypeRef;
using CFArrayRef = CFTypeRef;
using CFURLRef = CFTypeRef;
using CFAllocatorRef = const void*;
using CFIndex = long;
using CFTypeID = unsigned long;
using CFStringEncoding = uint32_t;
using CFNumberType = long;

constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;
constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;
constexpr CFNumberType kCFNumberSInt32Type = 3;

struct CFDictionaryKeyCallBacks {
    int unused;
};
struct CFDictionaryValueCallBacks {
    int unused;
};
extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;

// A constant string with static storage, made at compile time.
#define CFSTR(literal)                                                                \
    ([]() -> CFStringRef {                                                            \
        static constexpr CFLiteString constant{{cflite::kString, -1}, "" literal ""}; \
        return &constant;                                                             \
    }())

CFTypeRef CFRetain(CFTypeRef object);
void CFRelease(CFTypeRef object);
CFTypeID CFGetTypeID(CFTypeRef object);
CFTypeID CFStringGetTypeID();
CFTypeID CFNumberGetTypeID();
CFTypeID CFDataGetTypeID();
CFTypeID CFDictionaryGetTypeID();

// Copies the text, zero-terminated, when it fits in `size` bytes; false (and an empty buffer)
// when it does not.
bool CFStringGetCString(CFStringRef string, char* buffer, CFIndex size, CFStringEncoding);

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* value);
bool CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value);

CFDataRef CFDataCreate(CFAllocatorRef, const uint8_t* bytes, CFIndex length);
const uint8_t* CFDataGetBytePtr(CFDataRef data);
CFIndex CFDataGetLength(CFDataRef data);

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks*,
                                                 const CFDictionaryValueCallBacks*);
// Retains key and value; a string key replaces an equal string key.
void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value);
const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key);
