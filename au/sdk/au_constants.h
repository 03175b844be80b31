// The numbers of the Audio Unit version 2 interface (selectors, scopes, property IDs, flags,
// error codes) under their interface names, declared by us (a Mac build takes the system headers).
#pragma once

// Gives the numbers that a host and a unit exchange as unscoped enums, so they convert to plain
// integers when compared or stored. The fixed underlying type sets the width and sign of each
// group. Hosts are built against these values, so an existing number must not be changed or
// reused.
enum : SInt16 {
    kComponentOpenSelect = -1,
    kComponentCloseSelect = -2,
    kComponentCanDoSelect = -3,
    kComponentVersionSelect = -4,
};

// The numbering has gaps (8, 0x0C and 0x0D have no entry), so the values are written out and must
// not be left to count up.
enum : SInt16 {
    kAudioUnitInitializeSelect = 1,
    kAudioUnitUninitializeSelect = 2,
    kAudioUnitGetPropertyInfoSelect = 3,
    kAudioUnitGetPropertySelect = 4,
    kAudioUnitSetPropertySelect = 5,
    kAudioUnitGetParameterSelect = 6,
    kAudioUnitSetParameterSelect = 7,
    kAudioUnitResetSelect = 9,
    kAudioUnitAddPropertyListenerSelect = 0x0A,
    kAudioUnitRemovePropertyListenerSelect = 0x0B,
    kAudioUnitRenderSelect = 0x0E,
    kAudioUnitAddRenderNotifySelect = 0x0F,
    kAudioUnitRemoveRenderNotifySelect = 0x10,
    kAudioUnitScheduleParametersSelect = 0x11,
    kAudioUnitRemovePropertyListenerWithUserDataSelect = 0x12,
};

// The values also serve as indexes into AUBase's array of three scopes, and FindScope accepts
// nothing above 2.
enum : UInt32 {
    kAudioUnitScope_Global = 0,
    kAudioUnitScope_Input = 1,
    kAudioUnitScope_Output = 2,
};

enum : UInt32 {
    kAudioUnitProperty_ClassInfo = 0,
    kAudioUnitProperty_MakeConnection = 1,
    kAudioUnitProperty_SampleRate = 2,
    kAudioUnitProperty_ParameterList = 3,
    kAudioUnitProperty_ParameterInfo = 4,
    kAudioUnitProperty_StreamFormat = 8,
    kAudioUnitProperty_ElementCount = 11,
    kAudioUnitProperty_Latency = 12,
    kAudioUnitProperty_SupportedNumChannels = 13,
    kAudioUnitProperty_MaximumFramesPerSlice = 14,
    kAudioUnitProperty_ParameterValueStrings = 16,
    kAudioUnitProperty_TailTime = 20,
    kAudioUnitProperty_BypassEffect = 21,
    kAudioUnitProperty_LastRenderError = 22,
    kAudioUnitProperty_SetRenderCallback = 23,
    kAudioUnitProperty_FactoryPresets = 24,
    kAudioUnitProperty_HostCallbacks = 27,
    kAudioUnitProperty_InPlaceProcessing = 29,
    kAudioUnitProperty_CocoaUI = 31,
    kAudioUnitProperty_PresentPreset = 36,
};

enum : UInt32 {
    kAudioUnitParameterUnit_Generic = 0,
    kAudioUnitParameterUnit_Indexed = 1,
};

// Single bits to be combined with |. The unsigned 1u matters for bit 31, which a signed int cannot
// hold as a positive value. The three together give 0xC8000000.
enum : UInt32 {
    kAudioUnitParameterFlag_HasCFNameString = 1u << 27,
    kAudioUnitParameterFlag_IsReadable = 1u << 30,
    kAudioUnitParameterFlag_IsWritable = 1u << 31,
};

// The first two tell a render listener which stage it is called for. The silence bit travels both
// ways: from the input source to the unit, and from the unit to the host.
enum : UInt32 {
    kAudioUnitRenderAction_PreRender = 1u << 2,
    kAudioUnitRenderAction_PostRender = 1u << 3,
    kAudioUnitRenderAction_OutputIsSilence = 1u << 4,
};

// The first entry is a format ID, compared as a whole; the others are flag bits. The canonical
// format sets float, packed and non-interleaved: 1 + 8 + 32 = 0x29.
enum : UInt32 {
    kAudioFormatLinearPCM = 0x6C70636D,  // 'lpcm'
    kAudioFormatFlagIsFloat = 1u << 0,
    kAudioFormatFlagIsBigEndian = 1u << 1,
    kAudioFormatFlagIsSignedInteger = 1u << 2,
    kAudioFormatFlagIsPacked = 1u << 3,
    kAudioFormatFlagIsNonInterleaved = 1u << 5,
};

enum : UInt32 {
    kAudioTimeStampSampleTimeValid = 1u << 0,
};

// Kinds of event, not bits: ScheduleParameters compares for equality to choose between the ramp
// and the immediate value.
enum : UInt32 {
    kParameterEvent_Immediate = 1,
    kParameterEvent_Ramped = 2,
};

// Success is 0, which lets callers write if (OSStatus r = ...) return r; to pass on a failure.
enum : OSStatus {
    noErr = 0,
    kAudio_UnimplementedError = -4,
    kAudio_ParamError = -50,
    kAudio_MemFullError = -108,
    kAudioUnitErr_InvalidProperty = -10879,
    kAudioUnitErr_InvalidParameter = -10878,
    kAudioUnitErr_InvalidElement = -10877,
    kAudioUnitErr_NoConnection = -10876,
    kAudioUnitErr_FailedInitialization = -10875,
    kAudioUnitErr_TooManyFramesToProcess = -10874,
    kAudioUnitErr_FormatNotSupported = -10868,
    kAudioUnitErr_Uninitialized = -10867,
    kAudioUnitErr_InvalidScope = -10866,
    kAudioUnitErr_PropertyNotWritable = -10865,
    kAudioUnitErr_InvalidPropertyValue = -10851,
    kAudioUnitErr_Initialized = -10849,
    // The cast is needed because 0x80008001 does not fit a signed 32-bit value; it becomes
    // -2147450879.
    badComponentInstance = static_cast<OSStatus>(0x80008001u),
    badComponentSelector = static_cast<OSStatus>(0x80008002u),
};
