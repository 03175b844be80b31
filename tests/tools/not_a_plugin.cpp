// A shared library that loads but exports no plug-in entry point.
extern "C" int fenmoorRenderTestSymbol() { return 1; }
