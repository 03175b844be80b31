// The one function every host looks up by name.
#include "factory.h"

#if defined(_WIN32)
extern "C" __declspec(dllexport) vst3::IPluginFactory* VST3_API GetPluginFactory()
#else
extern "C" __attribute__((visibility("default"))) vst3::IPluginFactory* GetPluginFactory()
#endif
{
    return fenmoor::vst3plug::pluginFactory();
}
