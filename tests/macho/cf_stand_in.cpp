// The 20 Core Foundation names a macOS Audio Unit bundle of ours imports, for running it here:
// reference-counted numbers (32-bit), byte data and dictionaries, and the bundle's own constant
// strings. The Linux build's stand-in (au/sdk/cf_lite) cannot serve: its string object is laid
// out for its own CFSTR, while a Mac binary's constant strings are the compiler's __cfstring
// records { isa, flags, bytes, length }, whose isa is bound to ___CFConstantStringClassReference.
//
// Every object here starts with an isa word too, so a type is told from its first word: the
// constant string class, this stand-in's object class, or neither (not an object of ours).
// Results the framework types as Boolean are returned widened to 32 bits: Apple's arm64 code
// reads the whole register.
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "cf_stand_in.h"

namespace fenmoor::macho {
namespace {

enum Kind : uint32_t { kString = 7, kNumber = 22, kData = 20, kDictionary = 18 };
constexpr long numberSInt32 = 3;

// What the bundle's __cfstring records point at; its contents are never read.
const uint64_t constantStringClass[4] = {};
const uint64_t objectClass[1] = {};

struct ConstantString {  // the compiler's record
    const void* isa;
    uint32_t flags;
    const char* bytes;
    long length;
};

struct Object {
    const void* isa = objectClass;
    uint32_t kind;
    int32_t refs = 1;
    explicit Object(uint32_t k) : kind(k) {}
};
struct Number : Object {
    int32_t value = 0;
    Number() : Object(kNumber) {}
};
struct Data : Object {
    std::vector<uint8_t> bytes;
    Data() : Object(kData) {}
};
struct Dictionary : Object {
    std::vector<std::pair<const void*, const void*>> items;
    Dictionary() : Object(kDictionary) {}
};

const void* isaOf(const void* object) { return *static_cast<const void* const*>(object); }

uint32_t kindOf(const void* object)
{
    if (!object) return 0;
    if (isaOf(object) == constantStringClass) return kString;
    if (isaOf(object) == objectClass) return static_cast<const Object*>(object)->kind;
    return 0;
}

Object* counted(const void* object)
{
    return kindOf(object) && kindOf(object) != kString
               ? const_cast<Object*>(static_cast<const Object*>(object))
               : nullptr;
}

bool sameKey(const void* a, const void* b)
{
    if (a == b) return true;
    if (kindOf(a) != kString || kindOf(b) != kString) return false;
    const auto* x = static_cast<const ConstantString*>(a);
    const auto* y = static_cast<const ConstantString*>(b);
    return x->length == y->length && std::memcmp(x->bytes, y->bytes, size_t(x->length)) == 0;
}

const void* retain(const void* object)
{
    if (Object* o = counted(object)) ++o->refs;
    return object;
}

void release(const void* object)
{
    Object* o = counted(object);
    if (!o || --o->refs > 0) return;
    switch (o->kind) {
    case kNumber: delete static_cast<Number*>(o); break;
    case kData: delete static_cast<Data*>(o); break;
    case kDictionary: {
        auto* d = static_cast<Dictionary*>(o);
        for (auto& item : d->items) release(item.first), release(item.second);
        delete d;
        break;
    }
    default: break;
    }
}

unsigned long getTypeId(const void* object) { return kindOf(object); }
unsigned long stringTypeId() { return kString; }
unsigned long numberTypeId() { return kNumber; }
unsigned long dataTypeId() { return kData; }
unsigned long dictionaryTypeId() { return kDictionary; }

uint32_t stringGetCString(const void* string, char* buffer, long size, uint32_t)
{
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    if (kindOf(string) != kString) return 0;
    const auto* s = static_cast<const ConstantString*>(string);
    if (s->length < 0 || s->length + 1 > size) return 0;
    std::memcpy(buffer, s->bytes, size_t(s->length));
    buffer[s->length] = '\0';
    return 1;
}

const void* numberCreate(const void*, long type, const void* value)
{
    if (type != numberSInt32 || !value) return nullptr;
    auto* number = new Number;
    std::memcpy(&number->value, value, sizeof number->value);
    return number;
}

uint32_t numberGetValue(const void* number, long type, void* value)
{
    if (kindOf(number) != kNumber || type != numberSInt32 || !value) return 0;
    std::memcpy(value, &static_cast<const Number*>(number)->value, sizeof(int32_t));
    return 1;
}

const void* dataCreate(const void*, const uint8_t* bytes, long length)
{
    if (length < 0 || (length > 0 && !bytes)) return nullptr;
    auto* data = new Data;
    data->bytes.assign(bytes, bytes + length);
    return data;
}

const uint8_t* dataGetBytePtr(const void* data)
{
    return kindOf(data) == kData ? static_cast<const Data*>(data)->bytes.data() : nullptr;
}

long dataGetLength(const void* data)
{
    return kindOf(data) == kData ? long(static_cast<const Data*>(data)->bytes.size()) : 0;
}

// The callbacks are taken to be the framework's retaining ones, the only ones the unit passes.
void* dictionaryCreateMutable(const void*, long, const void*, const void*)
{
    return new Dictionary;
}

void dictionarySetValue(void* dictionary, const void* key, const void* value)
{
    if (kindOf(dictionary) != kDictionary || !key || !value) return;
    retain(key);
    retain(value);
    for (auto& item : static_cast<Dictionary*>(dictionary)->items) {
        if (sameKey(item.first, key)) {
            release(item.first);
            release(item.second);
            item = {key, value};
            return;
        }
    }
    static_cast<Dictionary*>(dictionary)->items.emplace_back(key, value);
}

const void* dictionaryGetValue(const void* dictionary, const void* key)
{
    if (kindOf(dictionary) != kDictionary) return nullptr;
    for (const auto& item : static_cast<const Dictionary*>(dictionary)->items)
        if (sameKey(item.first, key)) return item.second;
    return nullptr;
}

const void* const allocatorDefault = nullptr;  // kCFAllocatorDefault is a null allocator
const uint64_t keyCallBacks[6] = {};           // compared by address only
const uint64_t valueCallBacks[5] = {};

template <typename F>
void* address(F* function)
{
    return reinterpret_cast<void*>(function);
}

}  // namespace

std::vector<ExtraImport> coreFoundationImports()
{
    const char* what = "the Core Foundation stand-in";
    return {
        {"_CFRetain", address(retain), what},
        {"_CFRelease", address(release), what},
        {"_CFGetTypeID", address(getTypeId), what},
        {"_CFStringGetTypeID", address(stringTypeId), what},
        {"_CFNumberGetTypeID", address(numberTypeId), what},
        {"_CFDataGetTypeID", address(dataTypeId), what},
        {"_CFDictionaryGetTypeID", address(dictionaryTypeId), what},
        {"_CFStringGetCString", address(stringGetCString), what},
        {"_CFNumberCreate", address(numberCreate), what},
        {"_CFNumberGetValue", address(numberGetValue), what},
        {"_CFDataCreate", address(dataCreate), what},
        {"_CFDataGetBytePtr", address(dataGetBytePtr), what},
        {"_CFDataGetLength", address(dataGetLength), what},
        {"_CFDictionaryCreateMutable", address(dictionaryCreateMutable), what},
        {"_CFDictionarySetValue", address(dictionarySetValue), what},
        {"_CFDictionaryGetValue", address(dictionaryGetValue), what},
        {"_kCFAllocatorDefault", const_cast<void**>(&allocatorDefault), what},
        {"_kCFTypeDictionaryKeyCallBacks", const_cast<uint64_t*>(keyCallBacks), what},
        {"_kCFTypeDictionaryValueCallBacks", const_cast<uint64_t*>(valueCallBacks), what},
        {"___CFConstantStringClassReference", const_cast<uint64_t*>(constantStringClass), what},
    };
}

}  // namespace fenmoor::macho
