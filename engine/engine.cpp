/*
 * Runs the reverb frame by frame over a caller's buffers and picks the arithmetic it runs with.
 * Each process overload hands the engine's state and stored path to dispatch, which selects a lane
 * type by fused form, path and channel count. That type is then compiled into one shared loop,
 * runFrames, which carries the state from frame to frame, so calls must follow in stream order.
 */
#include "engine.h"

#include "frame.h"

namespace fenmoor {

namespace {

template <class L, int N, class Sample>
inline void runFrames(EngineState<N>& st, const BlockSettings& s, const Sample* const* in,
                      Sample* const* out, uint32_t frames, uint32_t stride)
{
    // Formed once before the loop, so the settings hold for the whole call.
    const frame::FrameValues f = frame::frameValues(s);
    // Local cursors, because the caller's pointer arrays are const and must stay unchanged. With
    // stride 2, a channel starting at b reads b[0], b[2], b[4].
    const Sample* src[N];
    Sample* dst[N];
    for (int ch = 0; ch < N; ++ch) {
        src[ch] = in[ch];
        dst[ch] = out[ch];
    }
    for (uint32_t i = 0; i < frames; ++i) {
        // All inputs of a frame are read before any output is written (in-place buffers).
        alignas(8) float x[N];
        for (int ch = 0; ch < N; ++ch) x[ch] = static_cast<float>(src[ch][0]);
        alignas(8) float y[N];
        frame::run<L>(st, s, f, x, y);
        for (int ch = 0; ch < N; ++ch) {
            dst[ch][0] = static_cast<Sample>(y[ch]);
            src[ch] += stride;
            dst[ch] += stride;
        }
    }
}

// The frame loop compiled with the fused instruction inlined: both channels of a stereo state
// in one SSE register, a single channel in scalar form.
template <int N, class Sample>
__attribute__((target("fma"), flatten)) void runHardware(EngineState<N>& st,
                                                         const BlockSettings& s,
                                                         const Sample* const* in,
                                                         Sample* const* out, uint32_t frames,
                                                         uint32_t stride)
{
#ifdef FENMOOR_HAVE_STEREO_LANES
    // Decided at compile time, so a single-channel state never instantiates the two-lane type.
    if constexpr (N == 2) {
        runFrames<frame::StereoLanes>(st, s, in, out, frames, stride);
        return;
    }
#endif
    runFrames<frame::PortableLanes<N, frame::HardwareFused>>(st, s, in, out, frames, stride);
}

// Has no fma target, unlike runHardware, so this path does not itself require that instruction.
template <class Fused, int N, class Sample>
__attribute__((flatten)) void runPortable(EngineState<N>& st, const BlockSettings& s,
                                          const Sample* const* in, Sample* const* out,
                                          uint32_t frames, uint32_t stride)
{
    runFrames<frame::PortableLanes<N, Fused>>(st, s, in, out, frames, stride);
}

// The form is fixed at compile time, the path is tested once per call, outside the sample loop.
// Hardware must arrive only on a CPU with the instruction; any other value takes the software
// form.
template <int N, FusedForm Form, class Sample>
void dispatch(EngineState<N>& st, FusedPath path, const BlockSettings& s, const Sample* const* in,
              Sample* const* out, uint32_t frames, uint32_t stride)
{
    if constexpr (Form == FusedForm::DoubleRounded) {
        (void)path;
        runPortable<frame::DoubleFused>(st, s, in, out, frames, stride);
    } else {
        if (path == FusedPath::Hardware)
            runHardware(st, s, in, out, frames, stride);
        else
            runPortable<frame::SoftwareFused>(st, s, in, out, frames, stride);
    }
}

}  // namespace

template <int Channels, FusedForm Form>
void Engine<Channels, Form>::process(const BlockSettings& settings, const float* const* in,
                                     float* const* out, uint32_t frames, uint32_t stride)
{
    dispatch<Channels, Form>(state_, path_, settings, in, out, frames, stride);
}

template <int Channels, FusedForm Form>
void Engine<Channels, Form>::process(const BlockSettings& settings, const double* const* in,
                                     double* const* out, uint32_t frames, uint32_t stride)
{
    dispatch<Channels, Form>(state_, path_, settings, in, out, frames, stride);
}

// The member templates are defined in this file, so a further channel and form pair needs its own
// line here to link.
template class Engine<2, FusedForm::Single>;
template class Engine<1, FusedForm::DoubleRounded>;
template class Engine<1, FusedForm::Single>;
template class Engine<2, FusedForm::DoubleRounded>;

}  // namespace fenmoor
