// The one function every host looks up by name. On Windows the module definition file
// exports it (undecorated on 32-bit x86, where the compiler would add "@0").
#include "factory.h"

#if defined(_WIN32)
extern "C" vst3::IPluginFactory* VST3_API GetPluginFactory()
#else
extern "C" __attribute__((visibility("default"))) vst3::IPluginFactory* GetPluginFactory()
#endif
{
    return fenmoor::vst3plug::pluginFactory();
}
