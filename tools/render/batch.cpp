/*
 * Renders a list of inputs into one folder with a pool of worker threads while the calling thread
 * draws progress. The plan and the file list are made before any worker starts; workers then claim
 * list indexes from a shared counter, and each writes only to the entries it claimed. The finished
 * count, guarded by a mutex, tells the calling thread when to stop waiting, and outcomes are read
 * only after the workers are joined. Warnings, then errors, then the summary table therefore come
 * out in input order, whatever order the files finished in.
 */
#include "batch.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "render.h"
#include "render_file.h"

namespace fenmoor::render {
namespace {

// Held through unique_ptr because the atomic makes it immovable, and so that pointers to an entry
// stay valid while the list grows. The progress line reads done during a render, hence the atomic;
// outcome needs none, as it is read only after the join.
struct BatchFile {
    std::string input;
    std::string output;
    uint64_t inputFrames = 0;
    std::atomic<uint64_t> done{0};  // frames rendered so far, all passes
    FileOutcome outcome;
};

std::string nameOf(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// The batch's one progress line on a terminal: files finished and the share of frames done.
class BatchProgress {
public:
    BatchProgress(bool enabled, const std::vector<std::unique_ptr<BatchFile>>& files)
        : enabled_(enabled && isatty(STDERR_FILENO)), files_(files)
    {
        for (const auto& file : files_) total_ += file->inputFrames;
    }

    void draw(size_t finished)
    {
        if (!enabled_) return;
        uint64_t done = 0;
        // done counts all passes and can run past the input's length; the cap keeps one file from
        // counting for more than its share. With two inputs of 1000 frames at 1500 and 500 done,
        // the line shows 75%.
        for (const auto& file : files_) done += std::min(file->done.load(), file->inputFrames);
        char line[96];
        std::snprintf(line, sizeof line, "%zu of %zu files  %3.0f%%", finished, files_.size(),
                      total_ ? 100.0 * static_cast<double>(done) / total_ : 0.0);
        // The padding covers what is left of a longer earlier line.
        std::fprintf(stderr, "\r%-60s", line);
        std::fflush(stderr);
        shown_ = true;
    }

    void finish()
    {
        if (shown_) std::fprintf(stderr, "\r%-60s\r", "");
        std::fflush(stderr);
    }

private:
    bool enabled_;
    bool shown_ = false;
    const std::vector<std::unique_ptr<BatchFile>>& files_;
    uint64_t total_ = 0;
};

void printSummary(const std::vector<std::unique_ptr<BatchFile>>& files)
{
    // Rows of outputs that share a name (inputs of one name from different folders) name
    // their input too.
    std::map<std::string, int> uses;
    for (const auto& file : files) ++uses[nameOf(file->output)];
    auto rowName = [&](const BatchFile& file) {
        const std::string name = nameOf(file.output);
        return uses[name] > 1 ? name + " (from " + file.input + ")" : name;
    };
    size_t width = 4;
    for (const auto& file : files) width = std::max(width, rowName(*file).size());
    const int w = static_cast<int>(width);
    // Samples above full scale: clipped in an integer file, kept in a float one.
    std::printf("%-*s  %10s  %10s  %9s  %11s\n", w, "file", "length", "tail added", "peak",
                "over 0 dBFS");
    size_t failed = 0;
    for (const auto& file : files) {
        const FileOutcome& o = file->outcome;
        const std::string name = rowName(*file);
        if (!o.ok) {
            std::printf("%-*s  failed\n", w, name.c_str());
            ++failed;
            continue;
        }
        const double rate = o.sampleRate;
        char peak[32];
        // Zero has no finite logarithm, so it gets a word instead; a peak of 0.5 prints as -6.0
        // dB.
        if (o.peak > 0.0f)
            std::snprintf(peak, sizeof peak, "%.1f dB", 20.0 * std::log10(o.peak));
        else
            std::snprintf(peak, sizeof peak, "silent");
        std::printf(
            "%-*s  %8.3f s  %8.3f s  %9s  %11s\n", w, name.c_str(), o.frames / rate,
            o.tailFrames / rate, peak,
            (std::to_string(o.overFullScale) + (o.clips && o.overFullScale ? " clipped" : ""))
                .c_str());
    }
    std::printf("%zu of %zu files rendered\n", files.size() - failed, files.size());
}

std::vector<std::unique_ptr<BatchFile>> listFiles(const Options& options)
{
    std::vector<std::unique_ptr<BatchFile>> files;
    std::map<std::string, const BatchFile*> byOutput;
    for (const std::string& input : options.inputs) {
        auto file = std::make_unique<BatchFile>();
        file->input = input;
        file->output = (std::filesystem::path(options.outputFolder) / nameOf(input)).string();
        file->inputFrames = soundShape(input).frames;
        // The first input to claim an output path keeps it; a later one gets its error here, which
        // makes the workers skip it. With a/x.wav and b/x.wav, only the first is rendered.
        const auto [where, added] = byOutput.emplace(file->output, file.get());
        if (!added)
            file->outcome.error = "'" + input + "' and '" + where->second->input +
                                  "' would both be written to '" + file->output + "'";
        files.push_back(std::move(file));
    }
    return files;
}

}  // namespace

int runBatch(const Options& options)
{
    RenderPlan plan;
    std::string error;
    if (!planRender(options, plan, error)) {
        std::fprintf(stderr, "fenmoor-render: %s\n", error.c_str());
        return exitFailure;
    }
    std::error_code made;
    std::filesystem::create_directories(options.outputFolder, made);
    // An existing folder is no error to create_directories, so a second batch into the same folder
    // gets past this point.
    if (made || !std::filesystem::is_directory(options.outputFolder)) {
        std::fprintf(stderr, "fenmoor-render: cannot use output folder '%s'%s%s\n",
                     options.outputFolder.c_str(), made ? ": " : "",
                     made ? made.message().c_str() : "");
        return exitFailure;
    }

    std::vector<std::unique_ptr<BatchFile>> files = listFiles(options);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // There are never more workers than files: with no job count given, 8 cores and 3 files make 3
    // threads.
    const size_t jobs = std::min<size_t>(options.jobs ? options.jobs : cores, files.size());
    std::atomic<size_t> next{0};
    std::mutex lock;
    std::condition_variable changed;
    size_t finished = 0;

    auto work = [&]() {
        // fetch_add gives each index to one worker, and a worker stops at its first index past the
        // end.
        for (size_t i; (i = next.fetch_add(1)) < files.size();) {
            BatchFile& file = *files[i];
            if (file.outcome.error.empty())
                file.outcome = renderFile(options, plan, file.input, file.output,
                                          [&file](uint64_t done) { file.done.store(done); });
            const std::lock_guard<std::mutex> guard(lock);
            ++finished;
            changed.notify_all();
        }
    };
    std::vector<std::thread> workers;
    for (size_t j = 0; j < jobs; ++j) workers.emplace_back(work);

    BatchProgress progress(!options.quiet, files);
    {
        std::unique_lock<std::mutex> guard(lock);
        // finished is tested under the lock, so a worker that ends before the wait begins is not
        // missed; the 200 ms limit keeps the line moving while no file finishes.
        while (finished < files.size()) {
            changed.wait_for(guard, std::chrono::milliseconds(200));
            progress.draw(finished);
        }
    }
    for (std::thread& worker : workers) worker.join();
    progress.finish();

    bool anyFailed = false;
    for (const auto& file : files)
        for (const std::string& warning : file->outcome.warnings)
            std::fprintf(stderr, "fenmoor-render: %s: %s\n", file->input.c_str(), warning.c_str());
    for (const auto& file : files) {
        if (file->outcome.ok) continue;
        std::fprintf(stderr, "fenmoor-render: %s\n", file->outcome.error.c_str());
        anyFailed = true;
    }
    if (!options.quiet) printSummary(files);
    return anyFailed ? exitFailure : exitSuccess;
}

}  // namespace fenmoor::render
