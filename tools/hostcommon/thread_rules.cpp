/*
 * Judges a host call by comparing the calling thread's id with the constructing thread's and with
 * the one an AudioCall put in audio_, and records refusals in a fixed array of atomics.
 */
#include "thread_rules.h"

namespace fenmoor::host {

ThreadRules::ThreadRules() : main_(std::this_thread::get_id()) {}

bool ThreadRules::onMainThread() const
{
    const std::thread::id self = std::this_thread::get_id();
    return self == main_ && audio_.load() != self;
}

bool ThreadRules::onAudioThread() const { return audio_.load() == std::this_thread::get_id(); }

bool ThreadRules::check(bool allowed, const char* call)
{
    if (allowed) return true;
    const int index = count_.fetch_add(1);
    if (index < kKept) calls_[index].store(call);
    if (reporter_) reporter_(call);
    return false;
}

std::string ThreadRules::summary() const
{
    std::string text;
    const int count = count_.load();
    for (int i = 0; i < count && i < kKept; ++i) {
        // A slot is counted before it is filled, so a concurrent reader can find it null.
        const char* call = calls_[i].load();
        if (!text.empty()) text += ", ";
        text += call ? call : "?";
    }
    if (count > kKept) text += ", ...";
    return text;
}

ThreadRules::AudioCall::AudioCall(ThreadRules& rules)
    : rules_(rules), previous_(rules.audio_.exchange(std::this_thread::get_id()))
{
}

// Nested calls unwind in reverse, each restoring the id it replaced.
ThreadRules::AudioCall::~AudioCall() { rules_.audio_.store(previous_); }

}  // namespace fenmoor::host
