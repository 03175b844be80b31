// The CLAP bundle's own code (its slice for this machine) through the CLAP test host: the
// golden table and the host-rule checks through the same test sources as the Linux build's,
// and its noise seeds drawn from the rand it is bound to.
#include "clap_fixture.h"
#include "darwin_imports.h"
#include "golden.h"
#include "seed_check.h"

namespace fenmoor::macho {
std::vector<ExtraImport> hostImports() { return {}; }  // a CLAP imports nothing of its host
}  // namespace fenmoor::macho

namespace fenmoor::claptest {
namespace {

// An impulse and its tail: the tail's noise floor comes from the seeds.
uint64_t impulseDigest()
{
    auto clap = runningClap(48000.0, 4096);
    if (!clap) return 0;
    StereoBuffer<float> in(4096), out(4096);
    in.left[0] = in.right[0] = 1.0f;
    EXPECT_EQ(clap->process(in.channels(), out.channels(), 4096, EventList()),
              CLAP_PROCESS_CONTINUE);
    golden::Digest digest;
    for (uint32_t f = 0; f < 4096; ++f) digest.add(out.left[f]), digest.add(out.right[f]);
    return digest.value;
}

TEST(ClapBundle, AWrongSeedGeneratorChangesTheOutput) { macho::expectSeedDependent(impulseDigest); }

}  // namespace
}  // namespace fenmoor::claptest
