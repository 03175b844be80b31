/*
 * Answers a host's questions about the module's single class and builds instances of it. A host
 * starts at pluginFactory, asks countClasses, reads index 0 through one of the three class-info
 * calls, then passes the identifier it got there to createInstance. The three info calls draw on
 * the same constants, so a change to a name or category reaches each of them. Factory has no data
 * members, so its calls share no changing state.
 */
#include "factory.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "fenmoor_vst3.h"
#include "product_identity.h"
#include "vst3_support.h"

namespace fenmoor::vst3plug {

namespace {

constexpr const char* category = "Audio Module Class";
constexpr const char* subCategories = "Fx|Reverb";
constexpr const char* interfaceVersion = "VST 3.7.14";

// Copies with a terminator always inside the field.
template <std::size_t N>
void fill(char (&field)[N], const char* text)
{
    // N is deduced from the array, so a longer text is cut to N - 1 characters plus the
    // terminator, and a plain pointer doesn't compile.
    std::snprintf(field, N, "%s", text);
}

const char* classVersion() { return vst3VersionText; }

class Factory final : public vst3::IPluginFactory3 {
public:
    vst3::tresult VST3_API queryInterface(const char* iid, void** obj) override
    {
        if (!obj) return vst3::kInvalidArgument;
        *obj = nullptr;
        // One pointer serves all four identifiers because each factory interface extends the one
        // before it. No count is taken, since addRef does nothing here.
        if (vst3::iidFUnknown.matches(iid) || vst3::iidIPluginFactory.matches(iid) ||
            vst3::iidIPluginFactory2.matches(iid) || vst3::iidIPluginFactory3.matches(iid)) {
            *obj = static_cast<vst3::IPluginFactory3*>(this);
            return vst3::kResultOk;
        }
        return vst3::kNoInterface;
    }
    // A static object: the counts are kept by the host, the factory lives with the module.
    vst3::uint32 VST3_API addRef() override { return 1; }
    vst3::uint32 VST3_API release() override { return 1; }

    vst3::tresult VST3_API getFactoryInfo(vst3::PFactoryInfo* info) override
    {
        if (!info) return vst3::kInvalidArgument;
        std::memset(info, 0, sizeof *info);
        fill(info->vendor, vendorName);
        info->flags = vst3::kUnicode;
        return vst3::kResultOk;
    }

    vst3::int32 VST3_API countClasses() override { return 1; }

    vst3::tresult VST3_API getClassInfo(vst3::int32 index, vst3::PClassInfo* info) override
    {
        if (!info || index != 0) return vst3::kInvalidArgument;
        std::memset(info, 0, sizeof *info);
        // The identifier is 16 raw bytes that may include zeros, so it's copied by size, not as
        // text.
        std::memcpy(info->cid, FenmoorVst3::classId.bytes, 16);
        info->cardinality = vst3::kManyInstances;
        fill(info->category, category);
        fill(info->name, effectName);
        return vst3::kResultOk;
    }

    vst3::tresult VST3_API createInstance(const char* cid, const char* iid, void** obj) override
    {
        if (!obj) return vst3::kInvalidArgument;
        *obj = nullptr;
        if (!cid || !iid || !FenmoorVst3::classId.matches(cid)) return vst3::kNoInterface;
        // The nothrow form turns a failed allocation into a result code instead of an exception
        // crossing into the host.
        auto* plugin = new (std::nothrow) FenmoorVst3();
        if (!plugin) return vst3::kOutOfMemory;
        const vst3::tresult result = plugin->queryInterface(iid, obj);
        // This gives up the reference held since construction. If queryInterface refused iid, it
        // was the last one and the object is deleted here, so plugin mustn't be used afterwards.
        plugin->release();  // the caller holds the reference queryInterface gave
        return result;
    }

    vst3::tresult VST3_API getClassInfo2(vst3::int32 index, vst3::PClassInfo2* info) override
    {
        if (!info || index != 0) return vst3::kInvalidArgument;
        std::memset(info, 0, sizeof *info);
        std::memcpy(info->cid, FenmoorVst3::classId.bytes, 16);
        info->cardinality = vst3::kManyInstances;
        fill(info->category, category);
        fill(info->name, effectName);
        fill(info->subCategories, subCategories);
        fill(info->vendor, vendorName);
        fill(info->version, classVersion());
        fill(info->sdkVersion, interfaceVersion);
        return vst3::kResultOk;
    }

    vst3::tresult VST3_API getClassInfoUnicode(vst3::int32 index, vst3::PClassInfoW* info) override
    {
        if (!info || index != 0) return vst3::kInvalidArgument;
        std::memset(info, 0, sizeof *info);
        std::memcpy(info->cid, FenmoorVst3::classId.bytes, 16);
        info->cardinality = vst3::kManyInstances;
        fill(info->category, category);
        // Only name, vendor and the two versions are wide here. Both category fields are still
        // char arrays, which is why fill serves them.
        vst3::copyText(info->name, 64, effectName);
        fill(info->subCategories, subCategories);
        vst3::copyText(info->vendor, 64, vendorName);
        vst3::copyText(info->version, 64, classVersion());
        vst3::copyText(info->sdkVersion, 64, interfaceVersion);
        return vst3::kResultOk;
    }

    vst3::tresult VST3_API setHostContext(vst3::FUnknown*) override { return vst3::kResultOk; }
};

}  // namespace

vst3::IPluginFactory* pluginFactory()
{
    // Built on the first call, and the language makes that construction happen once even if
    // threads race.
    static Factory factory;
    return &factory;
}

}  // namespace fenmoor::vst3plug
