// Synthesizes the shipped dry example sound, examples/dry.wav: a drum-like hit, a snare-like
// noise burst, four plucked strings and a short tone sequence, each followed by a gap in which
// a reverb is clearly heard. Mono, 44100 Hz, 16-bit PCM, 3.6 s.
//
// The sound is made from nothing but arithmetic (a sine polynomial, a linear congruential
// noise source, a plucked-string loop), so the same program writes the same bytes on every
// machine; the tests rebuild the file and compare it with the one shipped.
//
//   synth_dry OUTPUT.wav
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int sampleRate = 44100;
constexpr double lengthSeconds = 3.6;
constexpr double peakLevel = 0.5;  // -6 dBFS, headroom for the reverb's sum
constexpr double pi = 3.14159265358979323846;

// sin(2 pi phase) by an odd Taylor polynomial on [-pi, pi]: the same bits everywhere.
double sine(double phase)
{
    phase -= std::floor(phase);
    const double x = 2.0 * pi * (phase - 0.5);
    const double x2 = x * x;
    double term = x, sum = x;
    for (int n = 3; n <= 25; n += 2) {
        term *= -x2 / ((n - 1) * n);
        sum += term;
    }
    return -sum;  // sin(x + pi) = -sin(x)
}

// Linear congruential noise, uniform in [-1, 1).
struct Noise {
    uint32_t state = 22222u;
    double next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }
};

struct Signal {
    std::vector<double> samples;
    void add(double seconds, const std::vector<double>& sound)
    {
        const size_t start = static_cast<size_t>(seconds * sampleRate);
        for (size_t i = 0; i < sound.size() && start + i < samples.size(); ++i)
            samples[start + i] += sound[i];
    }
};

// Pitch falling from 150 to 48 Hz under a fast decay, with a short click of noise.
std::vector<double> drumHit(Noise& noise)
{
    std::vector<double> sound(static_cast<size_t>(0.5 * sampleRate));
    double phase = 0.0, level = 1.0, click = 0.6;
    for (double& s : sound) {
        const double pitch = 48.0 + 102.0 * level * level;
        phase += pitch / sampleRate;
        s = level * sine(phase) + click * noise.next();
        level *= 1.0 - 1.0 / (0.12 * sampleRate);
        click *= 1.0 - 1.0 / (0.004 * sampleRate);
    }
    return sound;
}

// Noise burst over a 190 Hz body.
std::vector<double> snareHit(Noise& noise)
{
    std::vector<double> sound(static_cast<size_t>(0.3 * sampleRate));
    double phase = 0.0, level = 1.0, body = 0.5;
    for (double& s : sound) {
        phase += 190.0 / sampleRate;
        s = 0.7 * level * noise.next() + body * sine(phase);
        level *= 1.0 - 1.0 / (0.05 * sampleRate);
        body *= 1.0 - 1.0 / (0.03 * sampleRate);
    }
    return sound;
}

// A plucked string: a loop of noise, averaged and slightly damped on every pass.
std::vector<double> pluck(Noise& noise, double frequency)
{
    std::vector<double> loop(static_cast<size_t>(std::floor(sampleRate / frequency + 0.5)));
    for (double& s : loop) s = noise.next();
    std::vector<double> sound(static_cast<size_t>(0.45 * sampleRate));
    size_t at = 0;
    for (size_t i = 0; i < sound.size(); ++i) {
        const size_t following = at + 1 == loop.size() ? 0 : at + 1;
        const double out = loop[at];
        loop[at] = 0.996 * 0.5 * (loop[at] + loop[following]);
        at = following;
        const double fadeOut = std::fmin(1.0, static_cast<double>(sound.size() - i) / 441.0);
        sound[i] = 0.8 * out * fadeOut;
    }
    return sound;
}

// A short tone with 5 ms ramps and a little second harmonic.
std::vector<double> tone(double frequency, double seconds)
{
    std::vector<double> sound(static_cast<size_t>(seconds * sampleRate));
    const double ramp = 0.005 * sampleRate;
    for (size_t i = 0; i < sound.size(); ++i) {
        const double phase = frequency * static_cast<double>(i) / sampleRate;
        const double edge =
            std::fmin(static_cast<double>(i), static_cast<double>(sound.size() - i));
        sound[i] = std::fmin(1.0, edge / ramp) * (0.5 * sine(phase) + 0.1 * sine(2.0 * phase));
    }
    return sound;
}

void putLittle(std::FILE* file, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), file);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: synth_dry OUTPUT.wav\n");
        return 1;
    }
    Noise noise;
    Signal signal;
    signal.samples.assign(static_cast<size_t>(lengthSeconds * sampleRate), 0.0);
    signal.add(0.0, drumHit(noise));
    signal.add(0.6, snareHit(noise));
    const double notes[] = {220.0, 277.18, 329.63, 440.0};
    for (int i = 0; i < 4; ++i) signal.add(1.1 + 0.3 * i, pluck(noise, notes[i]));
    const double tones[] = {660.0, 880.0, 990.0};
    for (int i = 0; i < 3; ++i) signal.add(2.75 + 0.25 * i, tone(tones[i], 0.12));

    double peak = 0.0;
    for (double s : signal.samples) peak = std::fmax(peak, std::fabs(s));
    std::vector<int16_t> pcm;
    for (double s : signal.samples)
        pcm.push_back(static_cast<int16_t>(std::floor(s * peakLevel / peak * 32767.0 + 0.5)));

    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file) {
        std::fprintf(stderr, "synth_dry: cannot create '%s'\n", argv[1]);
        return 1;
    }
    const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
    std::fputs("RIFF", file);
    putLittle(file, 36 + dataBytes, 4);
    std::fputs("WAVEfmt ", file);
    putLittle(file, 16, 4);  // fmt chunk size
    putLittle(file, 1, 2);   // integer PCM
    putLittle(file, 1, 2);   // one channel
    putLittle(file, sampleRate, 4);
    putLittle(file, sampleRate * 2, 4);  // bytes per second
    putLittle(file, 2, 2);               // bytes per frame
    putLittle(file, 16, 2);              // bits per sample
    std::fputs("data", file);
    putLittle(file, dataBytes, 4);
    for (int16_t s : pcm) putLittle(file, static_cast<uint16_t>(s), 2);
    if (std::fclose(file) != 0) {
        std::fprintf(stderr, "synth_dry: cannot write '%s'\n", argv[1]);
        return 1;
    }
    return 0;
}
