// A shared library with one exported function and no plug-in entry point.
#if defined(_WIN32)
#define FENMOOR_EXPORT extern "C" __declspec(dllexport)
#else
#define FENMOOR_EXPORT extern "C" __attribute__((visibility("default")))
#endif

FENMOOR_EXPORT int fenmoorLoadableAnswer() { return 42; }
