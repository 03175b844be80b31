// The host's thread rules: which thread counts as main and which as audio, and the record of
// calls made on the wrong one.
#include "thread_rules.h"

#include <thread>

#include <gtest/gtest.h>

namespace fenmoor::host {
namespace {

struct Answer {
    bool main, audio;
};

Answer answer(const ThreadRules& rules) { return {rules.onMainThread(), rules.onAudioThread()}; }

TEST(ThreadRules, MainIsTheMakingThreadOutsideAudioCallsAudioIsTheThreadInsideOne)
{
    ThreadRules rules;
    // Answers are collected first and compared at the end, so that the checks all run on the main
    // thread.
    Answer mainOutside{}, mainInside{}, mainAfter{}, otherOutside{}, otherInside{};
    mainOutside = answer(rules);
    {
        ThreadRules::AudioCall audio(rules);  // the main thread lent to an audio call
        mainInside = answer(rules);
    }
    mainAfter = answer(rules);
    // The worker writes the captured answers without a lock. The join() straight after makes them
    // safe to read and also guarantees that the worker's AudioCall has been destroyed.
    std::thread([&] {
        otherOutside = answer(rules);
        ThreadRules::AudioCall audio(rules);
        otherInside = answer(rules);
    }).join();
    const struct {
        const char* where;
        Answer got, want;
    } cases[] = {
        {"main thread", mainOutside, {true, false}},
        {"main thread in an audio call", mainInside, {false, true}},
        {"main thread after it", mainAfter, {true, false}},
        {"another thread", otherOutside, {false, false}},
        {"another thread in an audio call", otherInside, {false, true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got.main, c.want.main) << c.where;
        EXPECT_EQ(c.got.audio, c.want.audio) << c.where;
    }
    EXPECT_EQ(answer(rules).main, true);  // the worker's audio call ended with it
}

// The reporter lambda captures nothing, so its count lives at namespace scope. It outlives a run
// of the test, which therefore resets it first.
int reported = 0;

TEST(ThreadRules, RecordsEachCallOnTheWrongThreadInOrderAndReportsIt)
{
    ThreadRules rules;
    reported = 0;
    rules.setReporter([](const char*) { ++reported; });
    EXPECT_TRUE(rules.needMain("fine"));
    EXPECT_TRUE(rules.needNotAudio("fine"));
    // No AudioCall is alive here, so the main thread does not count as audio and "tail" becomes
    // the first violation.
    EXPECT_FALSE(rules.needAudio("tail"));
    {
        ThreadRules::AudioCall audio(rules);
        EXPECT_TRUE(rules.needAudio("fine"));
        EXPECT_FALSE(rules.needMain("rescan"));
        EXPECT_FALSE(rules.needNotAudio("flush"));
    }
    // A new thread outside an audio call is neither main nor audio, so needMain() fails there as
    // well.
    std::thread([&] { rules.needMain("edit"); }).join();
    EXPECT_EQ(rules.violations(), 4);
    EXPECT_EQ(reported, 4);
    EXPECT_EQ(rules.summary(), "tail, rescan, flush, edit");
    // Four violations are already recorded, so eight more make 12. The summary names the first
    // eight, the four above and four times "more", and puts "..." for the rest.
    for (int i = 0; i < 8; ++i) rules.check(false, "more");
    EXPECT_EQ(rules.violations(), 12);
    EXPECT_EQ(rules.summary(), "tail, rescan, flush, edit, more, more, more, more, ...");
}

}  // namespace
}  // namespace fenmoor::host
