// The VST 3 bundle's own code (its slice for this machine) through the VST 3 test host: the
// golden table and the interface checks through the same test sources as the Linux
// build's, and its noise seeds drawn from the rand it is bound to.
#include "darwin_imports.h"
#include "golden.h"
#include "seed_check.h"
#include "vst3_fixture.h"

namespace fenmoor::macho {
std::vector<ExtraImport> hostImports() { return {}; }  // a VST 3 imports nothing of its host
}  // namespace fenmoor::macho

namespace fenmoor::vst3test {
namespace {

// An impulse and its tail: the tail's noise floor comes from the seeds.
uint64_t impulseDigest()
{
    auto plugin = startedInstance(48000.0);
    if (!plugin) return 0;
    StereoBuffer<float> in(4096), out(4096);
    in.left[0] = in.right[0] = 1.0f;
    EXPECT_EQ(plugin->process32(in.channels(), out.channels(), 4096), vst3::kResultOk);
    golden::Digest digest;
    for (uint32_t f = 0; f < 4096; ++f) digest.add(out.left[f]), digest.add(out.right[f]);
    return digest.value;
}

TEST(Vst3Bundle, AWrongSeedGeneratorChangesTheOutput) { macho::expectSeedDependent(impulseDigest); }

}  // namespace
}  // namespace fenmoor::vst3test
