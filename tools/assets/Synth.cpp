/*
 * Implements the synthesis helpers: wave and pitch name parsing, cookbook low- and high-pass
 * biquad coefficients, sample-by-sample voice rendering and the Ogg Vorbis writer. Voice_render
 * builds each sample from four stages in order. These are the glided, vibrato-shaped frequency,
 * one oscillator, optional doubled filters and the envelope. The result derives only from the
 * voice fields and its seed.
 */
#include "Synth.h"

#include "AssetText.h"
#include "OggVorbisEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const double TWO_PI = 6.283185307179586;

// PolyBLEP correction that removes most of the aliasing of the naive saw and square.
double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

double wrap01(double x) {
    return x - std::floor(x);
}

} // namespace

bool Synth_parseWave(const std::string& name, SynthWave& out) {
    static const struct {
        const char* name;
        SynthWave wave;
    } waves[] = {{"sine", WAVE_SINE}, {"square", WAVE_SQUARE},     {"pulse", WAVE_SQUARE},
                 {"saw", WAVE_SAW},   {"triangle", WAVE_TRIANGLE}, {"noise", WAVE_NOISE},
                 {"fm", WAVE_FM},     {"crackle", WAVE_CRACKLE}};
    for (const auto& w : waves) {
        if (name == w.name) {
            out = w.wave;
            return true;
        }
    }
    return false;
}

bool Synth_parseFrequency(const std::string& text, double& hertz) {
    // Plain numbers are tried first and must be positive; zero or less fails without trying note
    // names.
    if (parseDouble(text, hertz)) {
        return hertz > 0;
    }
    if (text.size() < 2) {
        return false;
    }
    static const int classes[7] = {9, 11, 0, 2, 4, 5, 7}; // a b c d e f g
    char letter = text[0];
    if (letter < 'a' || letter > 'g') {
        return false;
    }
    // Semitones above C; e.g. "c#5" gives pitch 1, MIDI 12*6+1 = 73, 440*2^(4/12) ≈ 554.4 Hz, and
    // "a4" gives MIDI 69 = 440 Hz.
    int pitch = classes[letter - 'a'];
    size_t i = 1;
    if (text[i] == '#') {
        pitch++;
        i++;
    } else if (text[i] == 'b' && i + 1 < text.size()) {
        pitch--;
        i++;
    }
    int octave = 0;
    if (!parseInt(text.substr(i), octave)) {
        return false;
    }
    int midi = 12 * (octave + 1) + pitch;
    hertz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    return true;
}

void Biquad::setLowpass(double cutoff, double q) {
    double w = TWO_PI * cutoff / SYNTH_RATE, c = std::cos(w), alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    b0 = (1 - c) / 2 / a0;
    b1 = (1 - c) / a0;
    b2 = b0;
    a1 = -2 * c / a0;
    a2 = (1 - alpha) / a0;
}

void Biquad::setHighpass(double cutoff, double q) {
    double w = TWO_PI * cutoff / SYNTH_RATE, c = std::cos(w), alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    b0 = (1 + c) / 2 / a0;
    b1 = -(1 + c) / a0;
    b2 = b0;
    a1 = -2 * c / a0;
    a2 = (1 - alpha) / a0;
}

double Voice_totalSeconds(const Voice& voice) {
    return voice.length + voice.release;
}

std::vector<double> Voice_render(const Voice& v) {
    // Covers length plus release, rounded up; the defaults give 0.11 s * 44100 = 4851 samples.
    size_t count = size_t(std::ceil(Voice_totalSeconds(v) * SYNTH_RATE));
    std::vector<double> out(count, 0.0);
    SynthRandom random(v.seed);
    Biquad low, high, low2, high2;
    if (v.lowpass > 0) {
        // Keeps the cutoff below Nyquist; the copy runs two identical sections in series for a
        // steeper slope.
        low.setLowpass(std::min(v.lowpass, SYNTH_RATE * 0.45));
        low2 = low;
    }
    if (v.highpass > 0) {
        high.setHighpass(v.highpass);
        high2 = high;
    }
    double phase = 0, phase2 = 0, modPhase = 0, lastEnv = 0, envAtRelease = 0;
    for (size_t i = 0; i < count; i++) {
        double t = double(i) / SYNTH_RATE;
        // k goes from 0 to 1 over the glide time, or over the whole length when glide is 0, then
        // holds. For example, an exponential glide from 220 to 880 Hz passes 440 Hz halfway.
        double k = std::min(1.0, t / std::max(v.glide > 0 ? v.glide : v.length, 1e-9));
        double f = v.expGlide ? v.freqStart * std::pow(v.freqEnd / v.freqStart, k)
                              : v.freqStart + (v.freqEnd - v.freqStart) * k;
        if (v.vibratoRate > 0 && t > v.vibratoDelay) {
            // Vibrato fades in over 0.1 s after its delay.
            double fadeIn = std::min(1.0, (t - v.vibratoDelay) / 0.1);
            f *= std::pow(2.0, fadeIn * v.vibratoDepth / 12.0 * std::sin(TWO_PI * v.vibratoRate * t));
        }
        double dt = f / SYNTH_RATE;
        double s = 0;
        switch (v.wave) {
        case WAVE_SINE:
            s = std::sin(TWO_PI * phase);
            break;
        case WAVE_SQUARE:
            // High while phase is below duty; the corrections smooth the rising edge at phase 0
            // and the falling edge at duty.
            s = (phase < v.duty ? 1.0 : -1.0) + polyBlep(phase, dt) - polyBlep(wrap01(phase - v.duty), dt);
            break;
        case WAVE_SAW:
            s = 2 * phase - 1 - polyBlep(phase, dt);
            if (v.detune != 0) {
                double dt2 = dt * std::pow(2.0, v.detune / 12.0);
                s = 0.5 * (s + 2 * phase2 - 1 - polyBlep(phase2, dt2));
                phase2 = wrap01(phase2 + dt2);
            }
            break;
        case WAVE_TRIANGLE:
            s = 4 * std::fabs(phase - 0.5) - 1;
            break;
        case WAVE_NOISE:
            s = random.next();
            break;
        case WAVE_FM: {
            // The modulation index follows the envelope, so bright attacks soften as they ring.
            s = std::sin(TWO_PI * phase + v.fmIndex * lastEnv * std::sin(TWO_PI * modPhase));
            modPhase = wrap01(modPhase + dt * v.fmRatio);
            break;
        }
        case WAVE_CRACKLE:
            // Fires with probability density / rate per sample, e.g. 200/44100 ≈ 0.45%, with a
            // second draw for amplitude.
            s = (random.next() + 1) * 0.5 < v.density / SYNTH_RATE ? random.next() * 2 : 0.0;
            break;
        }
        phase = wrap01(phase + dt);
        if (v.lowpass > 0) {
            s = low2.process(low.process(s));
        }
        if (v.highpass > 0) {
            s = high2.process(high.process(s));
        }
        double env;
        if (t <= v.length) {
            if (t < v.attack) {
                env = t / v.attack;
            } else if (v.decay > 0) {
                env = v.sustain + (1 - v.sustain) * std::exp(-(t - v.attack) / v.decay);
            } else {
                env = 1;
            }
            envAtRelease = env;
        } else {
            // Falls linearly to zero from the level held at the note's end, even if the attack had
            // not finished.
            env = envAtRelease * std::max(0.0, 1.0 - (t - v.length) / std::max(v.release, 1e-9));
        }
        // The FM case reads this on the next sample, one sample behind.
        lastEnv = env;
        out[i] = s * env * v.gain;
    }
    return out;
}

bool Synth_writeOggVorbis(const std::string& path, const std::vector<float>& interleaved, int channels,
                          float quality, int serial) {
    const std::optional<std::vector<unsigned char>> bytes =
        OggVorbis_encode(interleaved, channels, SYNTH_RATE, quality, serial, "Floodspire Classic");
    if (!bytes) {
        std::fprintf(stderr, "Error: vorbis_encode_init_vbr failed for %s\n", path.c_str());
        return false;
    }
    return writeBinaryFile(path, *bytes);
}
