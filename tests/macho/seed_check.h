// The check that a bundle's noise seeds come from the rand it is bound to, shared by the
// bundle tests of every format.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "darwin_imports.h"

namespace fenmoor::macho {

// `digest` renders something whose sound depends on the seeds (an impulse's tail): bound to a
// wrong generator it must come out different, and bound back to the right one the same again.
template <typename Digest>
void expectSeedDependent(Digest digest)
{
    const uint64_t right = digest();
    useWrongRand(true);
    const uint64_t wrong = digest();
    useWrongRand(false);
    EXPECT_NE(wrong, right);
    EXPECT_EQ(digest(), right);
}

}  // namespace fenmoor::macho
