// The two exported entries of the unit: the Component Manager entry and the factory of the
// AudioComponent plug-in interface. Both lead to the same unit.
#include "component_entry.h"
#include "fenmoor_au.h"
#include "plugin_interface.h"

namespace {

ausdk::AUEffectBase* makeFenmoor(AudioComponentInstance instance)
{
    return new fenmoor::au::Fenmoor(instance);
}

}  // namespace

#define FENMOOR_EXPORT extern "C" __attribute__((visibility("default")))

// [thread-safe] Every selector of the Component Manager entry.
FENMOOR_EXPORT ComponentResult FenmoorEntry(ComponentParameters* params, fenmoor::au::Fenmoor* obj)
{
    return ausdk::ComponentEntryPoint(params, obj, makeFenmoor);
}

// [main-thread] One fresh plug-in interface per instance; the description's codes are not
// needed (the unit knows its own).
FENMOOR_EXPORT AudioComponentPlugInInterface* FenmoorFactory(const AudioComponentDescription*)
{
    return ausdk::NewPlugInInterface(makeFenmoor);
}
