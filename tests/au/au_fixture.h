// Shared pieces of the Audio Unit tests: the built library (FenmoorAU.so), instances opened
// through either entry, planar audio buffers and whole renders through a session.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "au_host.h"
#include "au_session.h"

namespace fenmoor::autest {

using auhost::AuInstance;
using auhost::EntryKind;
using auhost::RenderMode;
using auhost::Session;
using auhost::StreamSetup;

const host::DynamicLibrary& library();
std::unique_ptr<AuInstance> openUnit(EntryKind kind);

// One vector per channel.
struct Audio {
    std::vector<std::vector<float>> channel;
    Audio(UInt32 channels, UInt32 frames) : channel(channels, std::vector<float>(frames)) {}
    UInt32 frames() const { return channel.empty() ? 0 : UInt32(channel[0].size()); }
    std::vector<const float*> in() const;
    std::vector<float*> out();
};

// White noise at about -12 dBFS, different per channel unless `sameOnEveryChannel`; every
// sample's magnitude is at least 1e-6 (above the engine's near-silence substitute).
Audio noise(UInt32 channels, UInt32 frames, bool sameOnEveryChannel = false);

// Renders `input` in slices of the given sizes (used in turn, the last cut to fit).
Audio renderSlices(Session& session, const Audio& input, const std::vector<UInt32>& slices,
                   const RenderMode& mode = {});

// Opens, configures, sets the controls, seeds rand with `seed` and initialises.
struct Rig {
    std::unique_ptr<AuInstance> unit;
    std::unique_ptr<Session> session;
};
Rig makeRig(EntryKind kind, const StreamSetup& setup, unsigned seed = 1,
            const float* controls = nullptr);

// Both entries, for parameterised tests.
class BothEntries : public ::testing::TestWithParam<EntryKind> {};
std::string entryName(const ::testing::TestParamInfo<EntryKind>& info);

}  // namespace fenmoor::autest
