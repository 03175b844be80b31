// Text helpers for the effect's answers to the host. Each writes at most `maxLen` characters and
// a terminating zero, so the host's buffer must hold maxLen + 1 characters; none writes further.
//
// [thread-safe] Pure functions of their arguments.
#pragma once

#include "aeffect.h"

// Copies at most maxLen characters of source, fills the rest of the first maxLen characters
// with zeros and writes a zero at text[maxLen]. A null source copies as the empty text; a null
// destination or a negative limit writes nothing.
char* vst_strncpy(char* text, const char* source, VstInt32 maxLen);

// Decimal digits of value, no leading zeros (0 gives "0"), a leading "-" when negative;
// "Huge!" from 100000000 up and "-Huge!" from -100000000 down.
void int2string(VstInt32 value, char* text, VstInt32 maxLen);

// The integer part, a point and decimals cut off (not rounded) until the text is eight
// characters long with its sign, e.g. 0.5 gives "0.500000" and 12.5 gives "12.50000".
// Beyond 99999999 (or -9999999) the text is "Huge!" ("-Huge!"); a NaN gives "NaN".
void float2string(float value, char* text, VstInt32 maxLen);
