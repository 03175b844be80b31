/*
 * Loads an LV2 plug-in library, finds a descriptor in it and drives one instance of it, with its
 * state kept in memory. Library::open resolves the entry function that find walks, and
 * Instance::create instantiates the descriptor with the instance's own URID map. Instance keeps a
 * reference to the descriptor, so the Library must outlive it. State passes through two callbacks
 * whose handle is a plain vector of properties.
 */
#include "lv2_host.h"

namespace fenmoor::lv2host {

// feature_ points at data_ and data_ points back at this object, so the map must stay at one
// address; that is why it cannot be copied.
UridMap::UridMap() : data_{this, mapCallback}, feature_{LV2_URID__map, &data_} {}

LV2_URID UridMap::map(const std::string& uri)
{
    // An ID is the index plus one, which leaves 0 free to mean failure: the first URI gets 1, the
    // second 2, and asking for the first again gives 1.
    for (size_t i = 0; i < uris_.size(); ++i)
        if (uris_[i] == uri) return static_cast<LV2_URID>(i + 1);
    uris_.push_back(uri);
    return static_cast<LV2_URID>(uris_.size());
}

LV2_URID UridMap::mapCallback(LV2_URID_Map_Handle handle, const char* uri)
{
    return uri ? static_cast<UridMap*>(handle)->map(uri) : 0;
}

std::unique_ptr<Library> Library::open(const std::string& path, std::string& error)
{
    auto loaded = host::DynamicLibrary::open(path, error);
    if (!loaded) return nullptr;
    void* entry = loaded->symbol("lv2_descriptor");
    if (!entry) {
        error = path + " exports no lv2_descriptor";
        return nullptr;
    }
    // The constructor is private, so make_unique cannot be used here.
    std::unique_ptr<Library> library(new Library);
    library->library_ = std::move(loaded);
    library->entry_ = reinterpret_cast<LV2_Descriptor_Function>(entry);
    return library;
}

const LV2_Descriptor* Library::find(const std::string& uri) const
{
    // LV2 descriptors are numbered from 0 without gaps, and the first null ends the list; the loop
    // has no other bound.
    for (uint32_t i = 0;; ++i) {
        const LV2_Descriptor* descriptor = entry_(i);
        if (!descriptor) return nullptr;
        if (descriptor->URI && uri == descriptor->URI) return descriptor;
    }
}

std::unique_ptr<Instance> Instance::create(const LV2_Descriptor& descriptor, double rate,
                                           const std::string& bundlePath, bool withMap)
{
    std::unique_ptr<Instance> instance(new Instance(descriptor));
    // The list ends at its first null, so withMap false makes it empty.
    const LV2_Feature* features[] = {withMap ? instance->urids_.feature() : nullptr, nullptr};
    instance->handle_ = descriptor.instantiate(&descriptor, rate, bundlePath.c_str(), features);
    // The destructor runs here too, and skips cleanup because the handle is null.
    if (!instance->handle_) return nullptr;
    return instance;
}

Instance::~Instance()
{
    if (!handle_) return;
    // LV2 wants an active instance deactivated before cleanup.
    if (active_) deactivate();
    descriptor_.cleanup(handle_);
}

void Instance::activate()
{
    if (descriptor_.activate) descriptor_.activate(handle_);
    // Set even when the plug-in has no activate callback, which LV2 allows.
    active_ = true;
}

void Instance::deactivate()
{
    if (descriptor_.deactivate) descriptor_.deactivate(handle_);
    active_ = false;
}

const LV2_State_Interface* Instance::state() const
{
    if (!descriptor_.extension_data) return nullptr;
    return static_cast<const LV2_State_Interface*>(
        descriptor_.extension_data(LV2_STATE__interface));
}

namespace {

LV2_State_Status storeProperty(LV2_State_Handle handle, uint32_t key, const void* value,
                               size_t size, uint32_t type, uint32_t flags)
{
    auto* out = static_cast<std::vector<StateProperty>*>(handle);
    StateProperty property;
    property.key = key;
    property.type = type;
    property.flags = flags;
    const auto* bytes = static_cast<const unsigned char*>(value);
    // Copies the bytes, as the plug-in's buffer need not outlive this call.
    property.value.assign(bytes, bytes + size);
    out->push_back(std::move(property));
    return LV2_STATE_SUCCESS;
}

const void* retrieveProperty(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                             uint32_t* flags)
{
    const auto* properties = static_cast<const std::vector<StateProperty>*>(handle);
    // The first property with the key wins. The pointer returned leads into the caller's vector,
    // so nothing is copied.
    for (const StateProperty& property : *properties) {
        if (property.key != key) continue;
        *size = property.value.size();
        *type = property.type;
        *flags = property.flags;
        return property.value.data();
    }
    return nullptr;
}

}  // namespace

LV2_State_Status Instance::save(std::vector<StateProperty>& out)
{
    const LV2_State_Interface* iface = state();
    if (!iface) return LV2_STATE_ERR_NO_FEATURE;
    const LV2_Feature* features[] = {nullptr};
    // Properties are appended to out; what it already holds stays.
    return iface->save(handle_, storeProperty, &out, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                       features);
}

LV2_State_Status Instance::restore(const std::vector<StateProperty>& properties)
{
    const LV2_State_Interface* iface = state();
    if (!iface) return LV2_STATE_ERR_NO_FEATURE;
    const LV2_Feature* features[] = {nullptr};
    // The handle type is not const, but retrieveProperty casts it back to const and only reads.
    return iface->restore(handle_, retrieveProperty,
                          const_cast<std::vector<StateProperty>*>(&properties), 0, features);
}

}  // namespace fenmoor::lv2host
