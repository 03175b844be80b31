// The processing calls of the engine, for the translation units that instantiate its forms
// (engine_stereo.cpp, engine_kernel.cpp, and, for the tests only,
// tests/support/engine_test_forms.cpp). Internal to the engine.
#pragma once

#include <cmath>
#include <cstddef>
#include <type_traits>

#include "engine.h"

#include "distance_chain.h"
#include "frame.h"

namespace fenmoor {

namespace {

// Blocks without whole smoothing stages: each cycle's result is formed at once. The noise
// starts from the state, or from `noise` where the lanes take it from elsewhere.
template <class L, int N, class Sample, class... Noise>
inline void runDirect(EngineState<N>& st, const frame::FrameValues<L>& f, const Sample* const* src,
                      Sample* const* dst, uint32_t frames, uint32_t stride, Noise... noise)
{
    using V = typename L::V;
    const Sample* from[N];
    Sample* to[N];
    for (int ch = 0; ch < N; ++ch) {
        from[ch] = src[ch];
        to[ch] = dst[ch];
    }
    frame::FrameClock<L, N> clock(st, noise...);
    V prev = L::load(st.prevCycleOut);
    V last = L::load(st.lastCycleOut);
    const auto one = [&](auto prime) {
        // All inputs of a frame are read before any output is written (in-place buffers).
        frame::run<L, decltype(prime)::value>(
            st, f, clock, prev, last, [&] { return L::gather(from); },
            [&](V y) { L::scatter(to, y); });
        for (int ch = 0; ch < N; ++ch) {
            from[ch] += stride;
            to[ch] += stride;
        }
    };
    // The frames up to the first cycle that primes (after a reset or a longer count: rare), then
    // the rest with no priming test.
    uint32_t i = 0;
    if (__builtin_expect(frame::primeDue(st, f.distanceCount), 0))
        for (; i < frames && frame::primeDue(st, f.distanceCount); ++i) one(std::true_type{});
    for (; i < frames; ++i) one(std::false_type{});
    clock.storeTo(st);
    L::store(st.prevCycleOut, prev);
    L::store(st.lastCycleOut, last);
}

// Blocks with whole smoothing stages, in chunks: the network for every frame of the chunk, then
// the distance chain for all of the chunk's cycles together, then the interpolated outputs.
template <class L, int N, class Sample, class... Noise>
inline void runChunked(EngineState<N>& st, ChunkScratch<N>& scratch, const frame::FrameValues<L>& f,
                       const Sample* const* src, Sample* const* dst, uint32_t frames,
                       uint32_t stride, Noise... noise)
{
    using V = typename L::V;
    constexpr uint32_t chunk = ChunkScratch<N>::frames;
    frame::FrameClock<L, N> clock(st, noise...);
    for (uint32_t start = 0; start < frames; start += chunk) {
        const uint32_t n = frames - start < chunk ? frames - start : chunk;
        int cycles = 0;
        for (uint32_t i = 0; i < n; ++i) {
            // Every input of the chunk is read before any of its outputs is written.
            clock.accum = clock.accum + f.cycleStep;
            if (clock.accum > frame::cycleThreshold) {
                const Sample* at[N];
                for (int ch = 0; ch < N; ++ch) at[ch] = src[ch] + size_t(start + i) * stride;
                L::store(scratch.chainInput[cycles],
                         frame::cycleNetwork<L>(st, f, clock,
                                                frame::guarded<L, N>(clock.noise, L::gather(at))));
                ++cycles;
                clock.accum = 0.0f;
            }
            scratch.weight[i] = clock.accum;
            scratch.cyclesSoFar[i] = cycles;
            clock.noise = L::advancedNoise(clock.noise);
        }

        L::store(scratch.results[0], L::load(st.prevCycleOut));
        L::store(scratch.results[1], L::load(st.lastCycleOut));
        if (cycles > 0) {
            frame::prime<L>(st, f.distanceCount, L::load(scratch.chainInput[0]));
            frame::distanceChains<L, N>(st.distanceTaps, f.distanceCount, scratch.chainInput,
                                        scratch.results + 2, cycles);
            L::store(st.prevCycleOut, L::load(scratch.results[cycles]));
            L::store(st.lastCycleOut, L::load(scratch.results[cycles + 1]));
        }

        for (uint32_t i = 0; i < n; ++i) {
            const int c = scratch.cyclesSoFar[i];
            const V prev = L::load(scratch.results[c]);
            const V out = L::add(prev, L::mul(L::sub(L::load(scratch.results[c + 1]), prev),
                                              L::broadcast(scratch.weight[i])));
            Sample* at[N];
            for (int ch = 0; ch < N; ++ch) at[ch] = dst[ch] + size_t(start + i) * stride;
            L::scatter(at, out);
        }
    }
    clock.storeTo(st);
}

// The input guard keeps every signal of the network far above the subnormal range, but in a
// block without a dry share (Dry/Wet 1) the mix is exactly zero while the matrix (or, below
// Damping step 1, the early stage) is still empty: after a reset, after the unheard matrix was
// cleared, or when Dry/Wet reaches 1 before the tail does. The distance smoother then halves
// what it held on every cycle, down through the subnormal range. After such a block the
// smoother's state and the block's output samples are settled: a subnormal value becomes zero,
// every other value (signed zeros included) stays as it is. Other blocks need nothing: their mix
// holds the guarded input, never below about 1e-31 in magnitude.
constexpr float smallestNormal = 0x1p-126f;

template <class T>
inline void settle(T& v)
{
    if (v != T(0) && std::fabs(v) < T(smallestNormal)) v = T(0);
}

template <int N, class Sample>
void settleSilentMix(EngineState<N>& st, Sample* const* out, uint32_t frames, uint32_t stride)
{
    for (int ch = 0; ch < N; ++ch) {
        settle(st.distanceLead[ch]);
        settle(st.prevCycleOut[ch]);
        settle(st.lastCycleOut[ch]);
        for (auto& tap : st.distanceTaps) settle(tap[ch]);
        for (uint32_t i = 0; i < frames; ++i) settle(out[ch][size_t(i) * stride]);
    }
}

// Whether a block uses whole smoothing stages, and so runs in chunks.
inline bool chunked(const BlockSettings& s)
{
    return s.distanceCount >= 1 && s.distanceCount <= distanceStages;
}

template <class L, bool Chunked, int N, class Sample, class... Noise>
inline void runFrames(EngineState<N>& st, ChunkScratch<N>& scratch, const BlockSettings& s,
                      const Sample* const* in, Sample* const* out, uint32_t frames, uint32_t stride,
                      Noise... noise)
{
    const frame::FrameValues<L> f = frame::frameValues<L>(s);
    if constexpr (Chunked)
        runChunked<L>(st, scratch, f, in, out, frames, stride, noise...);
    else
        runDirect<L>(st, f, in, out, frames, stride, noise...);
}

#ifdef FENMOOR_HAVE_STEREO_LANES
// The stereo loop for blocks whose cycles are frames apart, with the noise step on its shorter
// chain (out of line: its registers its own).
template <bool Chunked, int N, class Sample>
FENMOOR_FMA_TARGET __attribute__((flatten, noinline)) void runStereoGaps(
    EngineState<N>& st, ChunkScratch<N>& scratch, const BlockSettings& s, const Sample* const* in,
    Sample* const* out, uint32_t frames, uint32_t stride)
{
    runFrames<frame::StereoGapLanes, Chunked>(st, scratch, s, in, out, frames, stride);
}

#ifdef FENMOOR_HAVE_STEREO_NOISE_AHEAD
// The stereo loop with the noise's orbits formed ahead of each part of the block in a loop of
// their own; the frames choose the right state's place on its orbit, a short chain. A part
// shorter than `least` runs the loop above.
template <bool Chunked, int N, class Sample>
FENMOOR_FMA_TARGET __attribute__((flatten, noinline)) void runStereoAhead(
    EngineState<N>& st, ChunkScratch<N>& scratch, const BlockSettings& s, const Sample* const* in,
    Sample* const* out, uint32_t frames, uint32_t stride, uint32_t least)
{
    using L = frame::StereoAheadLanes;
    constexpr uint32_t part = frame::noiseAheadFrames;
    frame::NoiseAhead noise;
    for (uint32_t start = 0; start < frames; start += part) {
        const uint32_t n = frames - start < part ? frames - start : part;
        const Sample* from[N];
        Sample* to[N];
        for (int ch = 0; ch < N; ++ch) {
            from[ch] = in[ch] + size_t(start) * stride;
            to[ch] = out[ch] + size_t(start) * stride;
        }
        if (n < least) {
            runStereoGaps<Chunked>(st, scratch, s, from, to, n, stride);
            continue;
        }
        frame::stereoNoiseOrbits(st.noiseState, noise);
        runFrames<L, Chunked>(st, scratch, s, from, to, n, stride, L::start(noise));
    }
}
#endif

// Cycles frames apart: the noise's orbits formed ahead in a block long enough for them to pay,
// else the noise stepped in the frame loop (the choice out of line, so that the loop for a
// cycle on every frame keeps its registers).
template <bool Chunked, int N, class Sample>
__attribute__((noinline)) void runStereoApart(EngineState<N>& st, ChunkScratch<N>& scratch,
                                              const BlockSettings& s, const Sample* const* in,
                                              Sample* const* out, uint32_t frames, uint32_t stride)
{
#ifdef FENMOOR_HAVE_STEREO_NOISE_AHEAD
    // Two frames a cycle: whole parts only, and not in chunks (the chain of the distance
    // stages there leaves the frames less to gain than the orbits cost).
    const bool threeOrMore = s.cycleStep + s.cycleStep <= frame::cycleThreshold;
    const uint32_t least = threeOrMore ? frame::noiseAheadLeast : frame::noiseAheadFrames;
    if ((threeOrMore || !Chunked) && frames >= least) {
        runStereoAhead<Chunked>(st, scratch, s, in, out, frames, stride, least);
        return;
    }
#endif
    runStereoGaps<Chunked>(st, scratch, s, in, out, frames, stride);
}
#endif

// The frame loop compiled with the fused instruction inlined: both channels of a stereo state
// in one SSE register, a single channel in scalar form. One function per loop form keeps each
// loop's registers its own.
template <bool Chunked, int N, class Sample>
FENMOOR_FMA_TARGET __attribute__((flatten)) void runHardware(
    EngineState<N>& st, ChunkScratch<N>& scratch, const BlockSettings& s, const Sample* const* in,
    Sample* const* out, uint32_t frames, uint32_t stride)
{
#ifdef FENMOOR_HAVE_STEREO_LANES
    if constexpr (N == 2) {
        // Cycles on every frame here; frames apart in loops of their own.
        if (s.cycleStep > frame::cycleThreshold)
            runFrames<frame::StereoLanes, Chunked>(st, scratch, s, in, out, frames, stride);
        else
            runStereoApart<Chunked>(st, scratch, s, in, out, frames, stride);
        return;
    }
#endif
    runFrames<frame::PortableLanes<N, frame::HardwareFused>, Chunked>(st, scratch, s, in, out,
                                                                      frames, stride);
}

template <class Fused, bool Chunked, int N, class Sample>
__attribute__((flatten)) void runPortable(EngineState<N>& st, ChunkScratch<N>& scratch,
                                          const BlockSettings& s, const Sample* const* in,
                                          Sample* const* out, uint32_t frames, uint32_t stride)
{
    runFrames<frame::PortableLanes<N, Fused>, Chunked>(st, scratch, s, in, out, frames, stride);
}

// Audio Unit kernels: one alone in scalar form, or two side by side in one SSE register; the
// portable loops elsewhere. Either way each channel steps only its own noise state.
template <bool Chunked, int N, class Sample>
inline void runKernelLoops(EngineState<N>& st, ChunkScratch<N>& scratch, const BlockSettings& s,
                           const Sample* const* in, Sample* const* out, uint32_t frames,
                           uint32_t stride)
{
#ifdef FENMOOR_HAVE_STEREO_LANES
    if constexpr (N == 2) {
        runFrames<frame::KernelPairLanes, Chunked>(st, scratch, s, in, out, frames, stride);
        return;
    }
#endif
    runFrames<frame::PortableLanes<N, frame::DoubleFused, false>, Chunked>(st, scratch, s, in, out,
                                                                           frames, stride);
}

template <bool Chunked, int N, class Sample>
__attribute__((flatten)) void runKernels(EngineState<N>& st, ChunkScratch<N>& scratch,
                                         const BlockSettings& s, const Sample* const* in,
                                         Sample* const* out, uint32_t frames, uint32_t stride)
{
    runKernelLoops<Chunked>(st, scratch, s, in, out, frames, stride);
}

#if defined(__x86_64__) || defined(__i386__)
// The same loops in the encoding of CPUs with the fused instruction (three-operand VEX forms,
// fewer register copies). The operations are the same SSE2 ones (contraction is off, so no
// product and sum are fused): the same bits.
template <bool Chunked, int N, class Sample>
FENMOOR_FMA_TARGET __attribute__((flatten)) void runKernelsVex(
    EngineState<N>& st, ChunkScratch<N>& scratch, const BlockSettings& s, const Sample* const* in,
    Sample* const* out, uint32_t frames, uint32_t stride)
{
    runKernelLoops<Chunked>(st, scratch, s, in, out, frames, stride);
}
#endif

template <bool Chunked, int N, FusedForm Form, class Sample>
void dispatchForm(EngineState<N>& st, ChunkScratch<N>& scratch, FusedPath path,
                  const BlockSettings& s, const Sample* const* in, Sample* const* out,
                  uint32_t frames, uint32_t stride)
{
    if constexpr (Form == FusedForm::DoubleRounded) {
#if defined(__x86_64__) || defined(__i386__)
        if (path == FusedPath::Hardware) {
            runKernelsVex<Chunked>(st, scratch, s, in, out, frames, stride);
            return;
        }
#endif
        (void)path;
        runKernels<Chunked>(st, scratch, s, in, out, frames, stride);
    } else {
        if (path == FusedPath::Hardware)
            runHardware<Chunked>(st, scratch, s, in, out, frames, stride);
        else
            runPortable<frame::SoftwareFused, Chunked>(st, scratch, s, in, out, frames, stride);
    }
}

template <int N, FusedForm Form, class Sample>
void dispatch(EngineState<N>& st, ChunkScratch<N>& scratch, FusedPath path, const BlockSettings& s,
              const Sample* const* in, Sample* const* out, uint32_t frames, uint32_t stride)
{
    if (chunked(s))
        dispatchForm<true, N, Form>(st, scratch, path, s, in, out, frames, stride);
    else
        dispatchForm<false, N, Form>(st, scratch, path, s, in, out, frames, stride);
}

// A block without a dry share: its frames, then the settling (out of line, so that every other
// block's call ends with its frame loop and keeps no registers for after it).
template <int N, FusedForm Form, class Sample>
__attribute__((noinline)) void dispatchSettled(EngineState<N>& st, ChunkScratch<N>& scratch,
                                               FusedPath path, const BlockSettings& s,
                                               const Sample* const* in, Sample* const* out,
                                               uint32_t frames, uint32_t stride)
{
    dispatch<N, Form>(st, scratch, path, s, in, out, frames, stride);
    settleSilentMix(st, out, frames, stride);
}

}  // namespace

template <int Channels, FusedForm Form>
void Engine<Channels, Form>::process(const BlockSettings& settings, const float* const* in,
                                     float* const* out, uint32_t frames, uint32_t stride)
{
    if (settings.wetAmount == 1.0f)
        dispatchSettled<Channels, Form>(state_, scratch_, path_, settings, in, out, frames, stride);
    else
        dispatch<Channels, Form>(state_, scratch_, path_, settings, in, out, frames, stride);
}

template <int Channels, FusedForm Form>
void Engine<Channels, Form>::process(const BlockSettings& settings, const double* const* in,
                                     double* const* out, uint32_t frames, uint32_t stride)
{
    if (settings.wetAmount == 1.0f)
        dispatchSettled<Channels, Form>(state_, scratch_, path_, settings, in, out, frames, stride);
    else
        dispatch<Channels, Form>(state_, scratch_, path_, settings, in, out, frames, stride);
}

}  // namespace fenmoor
