// fenmoor-bench: time per frame of the engine, one benchmark per render case (bench_cases.h).
//
// Each iteration renders 512 frames, in processing calls of the case's block size. The counter
// per_frame is the wall time per sample frame (all channels of the frame together).
#include <benchmark/benchmark.h>

#include "bench_cases.h"
#include "case_runner.h"

namespace {

using fenmoor::bench::BenchCase;

void renderCase(benchmark::State& state, const BenchCase& c)
{
    if (c.engine == fenmoor::bench::EngineKind::Stereo && c.path == fenmoor::FusedPath::Hardware &&
        fenmoor::resolveFusedPath(c.path) != fenmoor::FusedPath::Hardware) {
        state.SkipWithError("this CPU has no fused multiply-add instruction");
        return;
    }
    fenmoor::bench::CaseRunner runner(c);
    for (auto _ : state) {
        runner.renderBlock();
        benchmark::ClobberMemory();
    }
    const double frames = static_cast<double>(state.iterations()) * fenmoor::bench::blockFrames;
    state.SetItemsProcessed(static_cast<int64_t>(frames));
    state.counters["per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(runner.lastOutput());
}

}  // namespace

int main(int argc, char** argv)
{
    for (const BenchCase& c : fenmoor::bench::benchCases())
        benchmark::RegisterBenchmark(c.name.c_str(), renderCase, c);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
