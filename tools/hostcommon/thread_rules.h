// The threads a test host promises a plug-in, and a record of the host calls a plug-in made on
// the wrong one. The main thread is the one that made the record, for its whole life. The audio
// side is whichever thread is inside an audio call (the host marks each with AudioCall); when
// the host lends its main thread to an audio call, that thread counts as the audio thread only
// until the call returns. Checking and recording allocate nothing and lock nothing.
//
// Threads: [thread-safe].
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace fenmoor::host {

class ThreadRules {
public:
    ThreadRules();
    ThreadRules(const ThreadRules&) = delete;
    ThreadRules& operator=(const ThreadRules&) = delete;

    // The main thread, outside any audio call.
    bool onMainThread() const;
    // Inside an audio call on this thread.
    bool onAudioThread() const;

    // Records `call` (a string that outlives the record) as made on the wrong thread unless
    // `allowed`, and hands it to the reporter, if one is set. Returns `allowed`.
    bool check(bool allowed, const char* call);
    bool needMain(const char* call) { return check(onMainThread(), call); }
    bool needAudio(const char* call) { return check(onAudioThread(), call); }
    bool needNotAudio(const char* call) { return check(!onAudioThread(), call); }

    // Called at each violation, on the thread that made it.
    void setReporter(void (*reporter)(const char* call)) { reporter_ = reporter; }
    int violations() const { return count_.load(); }
    // The calls recorded, in order, joined by ", " (the first few only).
    std::string summary() const;

    // Marks the calling thread as the audio thread for its lifetime.
    class AudioCall {
    public:
        explicit AudioCall(ThreadRules& rules);
        ~AudioCall();
        AudioCall(const AudioCall&) = delete;
        AudioCall& operator=(const AudioCall&) = delete;

    private:
        ThreadRules& rules_;
        std::thread::id previous_;
    };

private:
    static constexpr int kKept = 8;
    const std::thread::id main_;
    std::atomic<std::thread::id> audio_{};
    std::atomic<int> count_{0};
    std::atomic<const char*> calls_[kKept] = {};
    void (*reporter_)(const char*) = nullptr;
};

}  // namespace fenmoor::host
