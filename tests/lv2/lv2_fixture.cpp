/*
 * Hosts the LV2 bundle for tests: one library, loaded on first use and shared, supplies the
 * descriptor from which each rig creates and activates its own instance.
 */
#include "lv2_fixture.h"

#include <cstdlib>
#include <string>

namespace fenmoor::lv2test {

const lv2host::Library& bundleLibrary()
{
    static std::unique_ptr<lv2host::Library> library = [] {
        std::string error;
        auto lib = lv2host::Library::open(FENMOOR_LV2_BUNDLE "/fenmoor.so", error);
        if (!lib) {
            ADD_FAILURE() << error;
            // Aborts because the function returns a reference and has no library to refer to.
            std::abort();
        }
        return lib;
    }();
    return *library;
}

const LV2_Descriptor& descriptor()
{
    const LV2_Descriptor* found = bundleLibrary().find(lv2::pluginUri);
    if (!found) {
        ADD_FAILURE() << "the library has no descriptor for " << lv2::pluginUri;
        std::abort();
    }
    return *found;
}

Rig::Rig(double rate, uint32_t capacity)
    : inLeft(capacity), inRight(capacity), outLeft(capacity), outRight(capacity)
{
    // Restarts the rand sequence before creation, so draws from it don't depend on earlier rigs.
    std::srand(1);
    instance = lv2host::Instance::create(descriptor(), rate, FENMOOR_LV2_BUNDLE);
    // The instance stays null here, so callers must test it before run, which dereferences it.
    if (!instance) {
        ADD_FAILURE() << "instantiation refused at " << rate << " Hz";
        return;
    }
    // Ports keep these addresses: the buffers must not be reallocated, nor a run exceed capacity.
    instance->connect(lv2::kInLeft, inLeft.data());
    instance->connect(lv2::kInRight, inRight.data());
    instance->connect(lv2::kOutLeft, outLeft.data());
    instance->connect(lv2::kOutRight, outRight.data());
    for (int i = 0; i < controlCount; ++i) {
        controls[i] = portValueFor(i, controlSpecs[i].vstDefault);
        instance->connect(lv2::kFirstControl + i, &controls[i]);
    }
    instance->activate();
}

void Rig::run(uint32_t frames) { instance->run(frames); }

float portValueFor(int control, float stored)
{
    return shownStepped(control) ? static_cast<float>(vstStep(control, stored)) : stored;
}

}  // namespace fenmoor::lv2test
