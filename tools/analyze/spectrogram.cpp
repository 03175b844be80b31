/*
 * Cuts a signal into overlapping windowed frames, transforms each with one reused FFTW plan and
 * stores the power of each bin. Levels are worked out in a second pass, because they are relative
 * to the loudest cell of the whole signal. Cells lie frame by frame, at frame * bins + bin.
 */
#include "spectrogram.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace fenmoor::analyze {
namespace {

constexpr double pi = 3.14159265358979323846;
// Stands in for the level of cells with zero power, whose logarithm would be minus infinity.
constexpr double silentDb = -400.0;

// FFTW's planner is not thread-safe; every plan is made and destroyed under this lock.
std::mutex fftwPlanning;

// Memory from fftw_alloc_* has to go back through fftw_free, not delete.
struct FftwFree {
    void operator()(void* p) const { fftw_free(p); }
};

}  // namespace

Spectrogram spectrogramOf(const std::vector<double>& signal, double sampleRate)
{
    Spectrogram s;
    s.sampleRate = sampleRate;
    s.bins = spectrogramWindow / 2 + 1;
    const size_t n = signal.size();
    // Rounds up so the tail is covered: 1000 samples at a hop of 256 give 4 frames.
    s.frames = n == 0 ? 0 : static_cast<int>((n + spectrogramHop - 1) / spectrogramHop);
    s.levelDb.assign(size_t(s.frames) * s.bins, silentDb);
    if (s.frames == 0) return s;

    std::unique_ptr<double, FftwFree> in(fftw_alloc_real(spectrogramWindow));
    std::unique_ptr<fftw_complex, FftwFree> out(fftw_alloc_complex(s.bins));
    fftw_plan plan;
    {
        const std::lock_guard<std::mutex> lock(fftwPlanning);
        // The plan is tied to these two buffers, so they must outlive it and each frame is copied
        // into `in`.
        plan = fftw_plan_dft_r2c_1d(spectrogramWindow, in.get(), out.get(), FFTW_ESTIMATE);
    }
    double loudest = 0.0;
    std::vector<double> power(s.levelDb.size(), 0.0);
    for (int frame = 0; frame < s.frames; ++frame) {
        // Frames are centred on their hop position: frame 0 starts at -1024, and positions outside
        // the signal read as zero.
        const long start = long(frame) * spectrogramHop - spectrogramWindow / 2;
        for (int i = 0; i < spectrogramWindow; ++i) {
            const long at = start + i;
            // Divides by the window length, not length - 1, which is the periodic form of the Hann
            // window.
            const double window = 0.5 - 0.5 * std::cos(2.0 * pi * i / spectrogramWindow);
            in.get()[i] = at >= 0 && size_t(at) < n ? signal[size_t(at)] * window : 0.0;
        }
        fftw_execute(plan);
        for (int b = 0; b < s.bins; ++b) {
            const double re = out.get()[b][0], im = out.get()[b][1];
            const double p = re * re + im * im;
            power[size_t(frame) * s.bins + b] = p;
            loudest = std::max(loudest, p);
        }
    }
    {
        const std::lock_guard<std::mutex> lock(fftwPlanning);
        fftw_destroy_plan(plan);
    }
    // A silent signal skips the loop and keeps silentDb throughout, which also avoids dividing by
    // zero.
    for (size_t i = 0; i < power.size() && loudest > 0.0; ++i)
        if (power[i] > 0.0) s.levelDb[i] = 10.0 * std::log10(power[i] / loudest);
    return s;
}

}  // namespace fenmoor::analyze
