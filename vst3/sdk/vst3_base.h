// Our own declarations of the VST 3 interface, written from the published interface facts:
// basic types, result codes, identifiers, the base interface, the byte stream and the factory.
//
// Every interface is a C++ class of pure virtual methods without a virtual destructor, so its
// object starts with one pointer to a table of the methods in declaration order, as hosts
// expect. On 32-bit Windows every method uses the stdcall convention (this on the stack).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(_WIN32)
#define VST3_API __stdcall
#else
#define VST3_API
#endif

namespace vst3 {

using int8 = char;
using uint8 = uint8_t;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using tresult = int32_t;
using TBool = uint8_t;
using char16 = char16_t;
using String128 = char16[128];
using ParamID = uint32_t;
using ParamValue = double;
using TSamples = int64_t;

constexpr int32 stringUnits = 128;  // a String128: at most 127 units of text and the NUL

#if defined(_WIN32)
constexpr tresult kResultOk = 0;
constexpr tresult kResultTrue = 0;
constexpr tresult kResultFalse = 1;
constexpr tresult kNoInterface = static_cast<tresult>(0x80004002u);
constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057u);
constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001u);
constexpr tresult kInternalError = static_cast<tresult>(0x80004005u);
constexpr tresult kNotInitialized = static_cast<tresult>(0x8000FFFFu);
constexpr tresult kOutOfMemory = static_cast<tresult>(0x8007000Eu);
#else
constexpr tresult kResultOk = 0;
constexpr tresult kResultTrue = 0;
constexpr tresult kResultFalse = 1;
constexpr tresult kNoInterface = -1;
constexpr tresult kInvalidArgument = 2;
constexpr tresult kNotImplemented = 3;
constexpr tresult kInternalError = 4;
constexpr tresult kNotInitialized = 5;
constexpr tresult kOutOfMemory = 6;
#endif

// A 16-byte interface or class identifier, from its four words. Linux and macOS keep the
// words most significant byte first; Windows stores the first word and the two halves of the
// second little-endian (the COM GUID layout).
struct Uid {
    unsigned char bytes[16];

    static constexpr Uid of(uint32 l1, uint32 l2, uint32 l3, uint32 l4)
    {
        Uid u{};
        const uint32 words[4] = {l1, l2, l3, l4};
        for (int w = 0; w < 4; ++w)
            for (int b = 0; b < 4; ++b)
                u.bytes[4 * w + b] = static_cast<unsigned char>(words[w] >> (24 - 8 * b));
#if defined(_WIN32)
        u.bytes[0] = static_cast<unsigned char>(l1);
        u.bytes[1] = static_cast<unsigned char>(l1 >> 8);
        u.bytes[2] = static_cast<unsigned char>(l1 >> 16);
        u.bytes[3] = static_cast<unsigned char>(l1 >> 24);
        u.bytes[4] = static_cast<unsigned char>(l2 >> 16);
        u.bytes[5] = static_cast<unsigned char>(l2 >> 24);
        u.bytes[6] = static_cast<unsigned char>(l2);
        u.bytes[7] = static_cast<unsigned char>(l2 >> 8);
#endif
        return u;
    }

    // The four words back (the same on every platform).
    uint32 word(int w) const;
    // 32 upper-case hex digits of the four words and a NUL.
    void format(char text[33]) const;

    const char* data() const { return reinterpret_cast<const char*>(bytes); }
    bool matches(const void* other) const { return other && std::memcmp(bytes, other, 16) == 0; }
};

// The class identifier of a VST 3 plug-in that replaces a VST 2 plug-in: the prefix ("VST" for
// the processor, "VSE" for its controller), the VST 2 unique identifier and the first nine
// bytes of the plug-in's name (zero past its end).
constexpr Uid vst2ReplacementUid(bool controller, uint32 vst2Id, const char* name)
{
    unsigned char tail[9] = {};
    for (int i = 0; i < 9 && name[i]; ++i) tail[i] = static_cast<unsigned char>(name[i]);
    const uint32 prefix = controller ? 0x565345u : 0x565354u;
    const uint32 l1 = (prefix << 8) | (vst2Id >> 24);
    const uint32 l2 = (vst2Id << 8) | tail[0];
    const uint32 l3 =
        (uint32(tail[1]) << 24) | (uint32(tail[2]) << 16) | (uint32(tail[3]) << 8) | tail[4];
    const uint32 l4 =
        (uint32(tail[5]) << 24) | (uint32(tail[6]) << 16) | (uint32(tail[7]) << 8) | tail[8];
    return Uid::of(l1, l2, l3, l4);
}

// ---------------------------------------------------------------------------------------------
// The base interface: query, reference counts.

class FUnknown {
public:
    virtual tresult VST3_API queryInterface(const char* iid, void** obj) = 0;
    virtual uint32 VST3_API addRef() = 0;
    virtual uint32 VST3_API release() = 0;
};
inline constexpr Uid iidFUnknown = Uid::of(0x00000000, 0x00000000, 0xC0000000, 0x00000046);

class IPluginBase : public FUnknown {
public:
    virtual tresult VST3_API initialize(FUnknown* context) = 0;
    virtual tresult VST3_API terminate() = 0;
};
inline constexpr Uid iidIPluginBase = Uid::of(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);

// ---------------------------------------------------------------------------------------------
// Byte stream (state).

enum StreamSeek : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };

class IBStream : public FUnknown {
public:
    virtual tresult VST3_API read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
    virtual tresult VST3_API write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
    virtual tresult VST3_API seek(int64 pos, int32 mode, int64* result) = 0;
    virtual tresult VST3_API tell(int64* pos) = 0;
};
inline constexpr Uid iidIBStream = Uid::of(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);

// ---------------------------------------------------------------------------------------------
// Factory.

enum FactoryFlags : int32 {
    kNoFlags = 0,
    kClassesDiscardable = 1,
    kComponentNonDiscardable = 8,
    kUnicode = 16,
};
constexpr int32 kManyInstances = 0x7FFFFFFF;

struct PFactoryInfo {
    char vendor[64];
    char url[256];
    char email[128];
    int32 flags;
};

struct PClassInfo {
    unsigned char cid[16];
    int32 cardinality;
    char category[32];
    char name[64];
};

struct PClassInfo2 {
    unsigned char cid[16];
    int32 cardinality;
    char category[32];
    char name[64];
    uint32 classFlags;
    char subCategories[128];
    char vendor[64];
    char version[64];
    char sdkVersion[64];
};

struct PClassInfoW {
    unsigned char cid[16];
    int32 cardinality;
    char category[32];
    char16 name[64];
    uint32 classFlags;
    char subCategories[128];
    char16 vendor[64];
    char16 version[64];
    char16 sdkVersion[64];
};

class IPluginFactory : public FUnknown {
public:
    virtual tresult VST3_API getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32 VST3_API countClasses() = 0;
    virtual tresult VST3_API getClassInfo(int32 index, PClassInfo* info) = 0;
    virtual tresult VST3_API createInstance(const char* cid, const char* iid, void** obj) = 0;
};
inline constexpr Uid iidIPluginFactory = Uid::of(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);

class IPluginFactory2 : public IPluginFactory {
public:
    virtual tresult VST3_API getClassInfo2(int32 index, PClassInfo2* info) = 0;
};
inline constexpr Uid iidIPluginFactory2 = Uid::of(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);

class IPluginFactory3 : public IPluginFactory2 {
public:
    virtual tresult VST3_API getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
    virtual tresult VST3_API setHostContext(FUnknown* context) = 0;
};
inline constexpr Uid iidIPluginFactory3 = Uid::of(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);

static_assert(sizeof(PFactoryInfo) == 452, "factory info layout");
static_assert(sizeof(PClassInfo) == 116, "class info layout");
static_assert(sizeof(PClassInfo2) == 440, "class info 2 layout");
static_assert(sizeof(PClassInfoW) == 696, "unicode class info layout");
static_assert(offsetof(PClassInfoW, classFlags) == 180 && offsetof(PClassInfoW, sdkVersion) == 568,
              "unicode class info offsets");

// Entry point types.
using GetFactoryProc = IPluginFactory*(VST3_API*)();
using ModuleEntryProc = bool (*)(void*);
using ModuleExitProc = bool (*)();
using InitDllProc = bool (*)();
using ExitDllProc = bool (*)();

}  // namespace vst3
