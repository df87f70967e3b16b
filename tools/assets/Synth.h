// Small deterministic synthesis toolkit for the sound effects and the music: band-limited oscillators,
// biquad filters, noise from a fixed generator and envelopes. Everything is computed in double precision
// from the parameters alone, so equal sources give equal samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int SYNTH_RATE = 44100;

enum SynthWave { WAVE_SINE, WAVE_SQUARE, WAVE_SAW, WAVE_TRIANGLE, WAVE_NOISE, WAVE_FM, WAVE_CRACKLE };

bool Synth_parseWave(const std::string& name, SynthWave& out);
// Note names like "a4", "c#5", "eb3" (A4 = 440 Hz), or a plain frequency in hertz.
bool Synth_parseFrequency(const std::string& text, double& hertz);

struct SynthRandom {
    uint32_t state;
    explicit SynthRandom(uint32_t seed) : state(seed * 2654435761u + 12345u) {}
    // Uniform in [-1, 1).
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return double(state) / 2147483648.0 - 1.0;
    }
};

struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    void setLowpass(double cutoff, double q = 0.7071);
    void setHighpass(double cutoff, double q = 0.7071);
    double process(double x) {
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// One voice: an oscillator with a pitch glide and vibrato, an envelope and optional filters.
struct Voice {
    SynthWave wave = WAVE_SINE;
    double freqStart = 440, freqEnd = 440;
    bool expGlide = true;
    double duty = 0.5;
    double vibratoRate = 0, vibratoDepth = 0, vibratoDelay = 0; // depth in semitones
    double fmRatio = 2, fmIndex = 1;
    double density = 200; // crackle impulses per second
    double detune = 0;    // saw: a second oscillator this many semitones up
    double lowpass = 0, highpass = 0;
    // Envelope: linear attack, exponential fall (time constant decay) towards sustain, and a linear
    // release after the note's length.
    double attack = 0.002, decay = 0, sustain = 0, release = 0.01;
    double length = 0.1; // seconds until the release starts
    double glide = 0;    // seconds of the pitch glide; 0 glides over the whole length
    double gain = 1;
    uint32_t seed = 1;
};

// Renders the voice, release included, into a new buffer.
std::vector<double> Voice_render(const Voice& voice);
double Voice_totalSeconds(const Voice& voice);

// Encodes interleaved float samples (-1..1) as Ogg Vorbis at 44100 Hz with a fixed stream serial number,
// so equal input gives equal bytes. Prints an error and answers false on failure.
bool Synth_writeOggVorbis(const std::string& path, const std::vector<float>& interleaved, int channels,
                          float quality, int serial);
