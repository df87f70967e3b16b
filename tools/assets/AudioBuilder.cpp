/*
 * Turns two text sources into Ogg Vorbis files: a list of layered sound effects, each rendered to
 * its own mono file and indexed in sounds.json, and a music score rendered to one stereo file that
 * loops without a seam. Both parsers read lines through the AssetText helpers and share
 * applyVoiceParameter to fill a Voice from key=value words. Voice_render supplies the samples,
 * which are summed into a buffer, scaled to a peak and written with Synth_writeOggVorbis under a
 * serial number hashed from the file name. For music, readScore fills a Score,
 * AudioBuilder_buildMusic places every note into the Mixer's circular dry, delay and reverb buses,
 * and applyDelay and applyReverb must then run before the final peak scan and interleaving. The
 * music file is written only after the whole score has been read and rendered, whereas sound files
 * are written one by one as each sound is finished.
 */
#include "AudioBuilder.h"

#include "AssetText.h"
#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace {

// ---------------------------------------------------------------------------------------------
// Voice parameters as "key=value" words, shared by the sound patches and the music's instruments.

bool applyVoiceParameter(Voice& v, const std::string& key, const std::string& value, std::string& error) {
    double x = 0;
    // Sets an error that names the key, so callers only have to print it; used by the plain
    // numeric fields in the table below.
    auto number = [&](double& out) {
        if (!parseDouble(value, out)) {
            error = "bad number for " + key;
            return false;
        }
        return true;
    };
    // The wave name goes to Synth_parseWave, and any name it does not accept fails.
    if (key == "wave") {
        if (!Synth_parseWave(value, v.wave)) {
            error = "unknown wave " + value;
            return false;
        }
        return true;
    }
    if (key == "freq") {
        // freq=A or freq=A:B; with no colon both ends take A, so the pitch glides only when two
        // different values are given, as in freq=c4:c5.
        size_t colon = value.find(':');
        std::string a = value.substr(0, colon), b = colon == std::string::npos ? a : value.substr(colon + 1);
        if (!Synth_parseFrequency(a, v.freqStart) || !Synth_parseFrequency(b, v.freqEnd)) {
            error = "bad frequency " + value;
            return false;
        }
        return true;
    }
    if (key == "curve") {
        // Only the two spellings are accepted; expGlide is true just for exp, so lin gives a
        // straight glide.
        if (value != "exp" && value != "lin") {
            error = "curve is exp or lin";
            return false;
        }
        v.expGlide = value == "exp";
        return true;
    }
    if (key == "vibrato") {
        // rate:depth[:delay] in hertz, semitones and seconds
        double parts[3] = {0, 0, 0};
        size_t start = 0;
        // The start <= size test lets an empty value, or a trailing colon, still give one empty
        // part instead of ending the loop early.
        for (int i = 0; i < 3 && start <= value.size(); i++) {
            size_t colon = value.find(':', start);
            std::string part =
                value.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            if (!part.empty() && !parseDouble(part, parts[i])) {
                error = "bad vibrato " + value;
                return false;
            }
            if (colon == std::string::npos) {
                break;
            }
            start = colon + 1;
        }
        // All three fields are overwritten on every vibrato word, so a later vibrato word fully
        // replaces an earlier one.
        v.vibratoRate = parts[0];
        v.vibratoDepth = parts[1];
        v.vibratoDelay = parts[2];
        return true;
    }
    // Pairs each parameter name with a pointer to its Voice member, so every plain number shares
    // one parse path; note that dur sets length.
    struct Field {
        const char* name;
        double Voice::*field;
    };
    static const Field fields[] = {
        {"duty", &Voice::duty},         {"ratio", &Voice::fmRatio},   {"index", &Voice::fmIndex},
        {"density", &Voice::density},   {"detune", &Voice::detune},   {"lowpass", &Voice::lowpass},
        {"highpass", &Voice::highpass}, {"attack", &Voice::attack},   {"decay", &Voice::decay},
        {"sustain", &Voice::sustain},   {"release", &Voice::release}, {"dur", &Voice::length},
        {"glide", &Voice::glide},       {"gain", &Voice::gain}};
    for (const Field& f : fields) {
        if (key == f.name) {
            if (!number(x)) {
                return false;
            }
            v.*(f.field) = x;
            return true;
        }
    }
    // The seed is parsed as an int and converted to uint32_t, so a negative value wraps, for
    // example -1 becomes 4294967295.
    if (key == "seed") {
        int seed = 0;
        if (!parseInt(value, seed)) {
            error = "bad seed";
            return false;
        }
        v.seed = uint32_t(seed);
        return true;
    }
    // Keys the callers handle themselves (at, step, notes, pan, delay, reverb) never reach this
    // point.
    error = "unknown parameter " + key;
    return false;
}

// Splits at the first '=', so a=b=c gives key a and value b=c; a word with no '=' or an empty key
// such as =5 fails, but an empty value such as gain= passes.
bool splitKeyValue(const std::string& word, std::string& key, std::string& value) {
    size_t eq = word.find('=');
    if (eq == std::string::npos || eq == 0) {
        return false;
    }
    key = word.substr(0, eq);
    value = word.substr(eq + 1);
    return true;
}

int serialFor(const std::string& name) {
    // A fixed Ogg serial number per file, derived from its name (FNV-1a).
    uint32_t h = 2166136261u;
    for (char c : name) {
        h = (h ^ uint8_t(c)) * 16777619u;
    }
    // Masking to 31 bits keeps the result a non-negative int.
    return int(h & 0x7fffffff);
}

// Scales to the given peak and fades the last few milliseconds, so no effect ends on a click.
void normalise(std::vector<double>& samples, double peak) {
    // Starting just above zero avoids a division by zero, and an all-silent buffer stays silent.
    double maximum = 1e-9;
    for (double s : samples) {
        maximum = std::max(maximum, std::fabs(s));
    }
    // The fade covers a two-hundredth of a second, capped at the buffer length for very short
    // sounds.
    size_t fade = std::min<size_t>(samples.size(), SYNTH_RATE / 200);
    for (size_t i = 0; i < samples.size(); i++) {
        samples[i] *= peak / maximum;
        // With a fade of F frames the last sample is multiplied by 0 and the sample F-1 before the
        // end by (F-1)/F; earlier samples are only scaled.
        size_t fromEnd = samples.size() - 1 - i;
        if (fromEnd < fade) {
            samples[i] *= double(fromEnd) / double(fade);
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Sound effects: "sound NAME [peak=P]" followed by layer lines of key=value words. A layer sounds from
// at= (seconds) with its voice parameters; notes=N1,N2,... with step=S makes one layer per note, each
// S seconds after the previous one.

bool AudioBuilder_buildSounds(const std::string& soundsPath, const std::string& outDir) {
    SourceFile file;
    if (!SourceFile_read(soundsPath, file)) {
        return false;
    }
    // A layer is one rendered voice and its start time, in seconds, within its sound.
    struct Layer {
        Voice voice;
        double at;
    };
    struct Sound {
        std::string name;
        // Used when the header carries no peak= word.
        double peak = 0.7;
        std::vector<Layer> layers;
    };
    std::vector<Sound> sounds;
    for (const SourceLine& line : file.lines) {
        if (isBlankOrComment(line.text)) {
            continue;
        }
        std::vector<std::string> words = splitWords(line.text);
        std::string key, value, error;
        // A header starts a new sound; every following non-header line is a layer of the latest
        // sound.
        if (words[0] == "sound") {
            if (words.size() < 2) {
                SourceFile_error(file, line.number, "sound needs a name");
                return false;
            }
            Sound sound;
            sound.name = words[1];
            // Only peak= may follow the name; if it appears twice, the last one wins.
            for (size_t i = 2; i < words.size(); i++) {
                if (!splitKeyValue(words[i], key, value) || key != "peak" ||
                    !parseDouble(value, sound.peak)) {
                    SourceFile_error(file, line.number, "expected peak=VALUE");
                    return false;
                }
            }
            sounds.push_back(sound);
            continue;
        }
        // A layer line with no sound above it has nowhere to go.
        if (sounds.empty()) {
            SourceFile_error(file, line.number, "layer before the first sound");
            return false;
        }
        Voice voice;
        // Default seed from the layer's position: the first layer of the second sound gets 0 + 1 +
        // 97 * 2 = 195. A seed= word on the line overrides it, because words are applied
        // afterwards.
        voice.seed = uint32_t(sounds.back().layers.size() + 1 + 97 * sounds.size());
        // at and step are in seconds; step matters only when notes= is given.
        double at = 0, step = 0.1;
        std::vector<std::string> notes;
        // Every word, including the first, must be key=value; at, step and notes take effect after
        // the loop, so their position on the line does not matter.
        for (const std::string& word : words) {
            if (!splitKeyValue(word, key, value)) {
                SourceFile_error(file, line.number, "expected key=value: " + word);
                return false;
            }
            if (key == "at" || key == "step") {
                if (!parseDouble(value, key == "at" ? at : step)) {
                    SourceFile_error(file, line.number, "bad number for " + key);
                    return false;
                }
            } else if (key == "notes") {
                // notes=c4,e4,g4 gives three entries; each is checked only when its layer is built
                // below.
                size_t start = 0;
                while (start <= value.size()) {
                    size_t comma = value.find(',', start);
                    notes.push_back(
                        value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
                    if (comma == std::string::npos) {
                        break;
                    }
                    start = comma + 1;
                }
            } else if (!applyVoiceParameter(voice, key, value, error)) {
                SourceFile_error(file, line.number, error);
                return false;
            }
        }
        // Without notes the line is a single layer using the voice's own frequency.
        if (notes.empty()) {
            sounds.back().layers.push_back({voice, at});
        }
        // Each note copies the voice, pins start and end to the note so nothing glides, shifts the
        // seed by 31 per note and starts step seconds after the previous one: at=0.2 step=0.1 with
        // three notes starts at 0.2, 0.3 and 0.4.
        for (size_t i = 0; i < notes.size(); i++) {
            Voice note = voice;
            if (!Synth_parseFrequency(notes[i], note.freqStart)) {
                SourceFile_error(file, line.number, "bad note " + notes[i]);
                return false;
            }
            note.freqEnd = note.freqStart;
            note.seed += uint32_t(i) * 31u;
            sounds.back().layers.push_back({note, at + step * double(i)});
        }
    }
    // The index is built by hand, with a comma after every entry but the last.
    std::string json = "{\n";
    for (size_t n = 0; n < sounds.size(); n++) {
        const Sound& sound = sounds[n];
        // A header with no layer lines fails here, after the files of the sounds before it have
        // already been written.
        if (sound.layers.empty()) {
            std::fprintf(stderr, "Error: %s: sound %s has no layers\n", soundsPath.c_str(),
                         sound.name.c_str());
            return false;
        }
        // The buffer has to reach the end of the layer that finishes last, start time included.
        double seconds = 0;
        for (const Layer& layer : sound.layers) {
            seconds = std::max(seconds, layer.at + Voice_totalSeconds(layer.voice));
        }
        // The extra frame gives room for the rounding of layer offsets; the copy loop below still
        // drops any samples past the end.
        std::vector<double> mix(size_t(std::ceil(seconds * SYNTH_RATE)) + 1, 0.0);
        for (const Layer& layer : sound.layers) {
            std::vector<double> samples = Voice_render(layer.voice);
            // Start times are rounded to the nearest frame.
            size_t offset = size_t(std::llround(layer.at * SYNTH_RATE));
            for (size_t i = 0; i < samples.size() && offset + i < mix.size(); i++) {
                mix[offset + i] += samples[i];
            }
        }
        // Normalising after the mix makes peak apply to the sum of all layers rather than to each
        // one.
        normalise(mix, sound.peak);
        std::vector<float> pcm(mix.begin(), mix.end());
        std::string fileName = sound.name + ".ogg";
        // One channel; the serial comes from the file name, so every rebuild writes the same
        // stream serial.
        if (!Synth_writeOggVorbis(outDir + "/" + fileName, pcm, 1, 0.5f, serialFor(fileName))) {
            return false;
        }
        json += "    " + jsonString(sound.name) + ": " + jsonString(fileName) +
                (n + 1 < sounds.size() ? ",\n" : "\n");
    }
    json += "}\n";
    return writeTextFile(outDir + "/sounds.json", json);
}

// ---------------------------------------------------------------------------------------------
// Music: a score of sections (chords per bar, drum grooves per bar, a melody of sixteenth-note steps) and
// the song order. Bass, arpeggio and pad parts follow the chords. Every note is mixed into a circular
// buffer one loop long, and the delay and reverb run round the loop twice, so tails that ring past the
// end come back in at the start: the file loops without a seam.

namespace {

// pan and the two sends are applied by Mixer::add; the voice's pitch, length and seed are replaced
// for every note played.
struct Instrument {
    Voice voice;
    double pan = 0, delaySend = 0, reverbSend = 0;
};

struct Chord {
    // Pitch class with C = 0, so the default 9 is A.
    int root = 9; // pitch class, C = 0
    std::vector<int> intervals;
};

// The number of bars is the number of chord entries; grooves and melodies must match it once the
// section is closed.
struct Section {
    std::string name;
    std::vector<std::vector<Chord>> chords; // per bar: one chord, or two for the two halves
    std::vector<std::string> grooves;       // per bar
    std::string bass = "none", arp = "none";
    bool pad = false;
    struct Melody {
        std::string instrument;
        std::vector<std::string> tokens; // 16 per bar
    };
    std::vector<Melody> melodies;
};

// Defaults hold for any setting the score leaves out; song lists section names in play order and
// may repeat them.
struct Score {
    double tempo = 120;
    std::map<std::string, Instrument> instruments;
    std::map<std::string, std::string> grooves;
    std::map<char, std::vector<Instrument>> drums; // the layers of each drum sound
    std::map<std::string, Section> sections;
    std::vector<std::string> song;
    // Delay time measured in sixteenth-note steps.
    int delaySteps = 3;
    double delayFeedback = 0.3, delayLevel = 0.5, reverbLevel = 0.3, drumLevel = 1.0, peak = 0.6;
};

bool parseChord(const std::string& text, Chord& chord) {
    double hz = 0;
    // The lowercased first letter must parse as a note in octave 4 before it is used to index the
    // letter table.
    if (text.empty() || !Synth_parseFrequency(std::string(1, char(std::tolower(text[0]))) + "4", hz)) {
        return false;
    }
    // Pitch classes for the letters a to g.
    static const int classes[7] = {9, 11, 0, 2, 4, 5, 7};
    chord.root = classes[std::tolower(text[0]) - 'a'];
    size_t i = 1;
    if (i < text.size() && (text[i] == '#' || text[i] == 'b')) {
        // A sharp adds one semitone and a flat adds eleven, which is one down modulo 12: Bb gives
        // (11 + 11) % 12 = 10. F#m7 gives root 6 with intervals 0, 3, 7, 10.
        chord.root = (chord.root + (text[i] == '#' ? 1 : 11)) % 12;
        i++;
    }
    std::string quality = text.substr(i);
    static const std::map<std::string, std::vector<int>> qualities = {
        {"", {0, 4, 7}},       {"m", {0, 3, 7}},        {"dim", {0, 3, 6}}, {"7", {0, 4, 7, 10}},
        {"m7", {0, 3, 7, 10}}, {"maj7", {0, 4, 7, 11}}, {"sus4", {0, 5, 7}}};
    // Whatever follows the root and accidental must be one of these qualities exactly, so Cmaj is
    // rejected.
    auto found = qualities.find(quality);
    if (found == qualities.end()) {
        return false;
    }
    chord.intervals = found->second;
    return true;
}

double midiToHertz(int midi) {
    // Equal temperament with MIDI 69 at 440 Hz; MIDI 57 gives 220 Hz.
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Reads the score line by line, keeping two pieces of state: the open section, between section
// NAME and end, and the open melody, whose following lines of exactly 16 words are its notes.
bool readScore(const std::string& path, Score& score) {
    SourceFile file;
    if (!SourceFile_read(path, file)) {
        return false;
    }
    // Pointers into score.sections stay valid as more sections are added, because a std::map does
    // not move its elements on insert.
    Section* section = nullptr;
    Section::Melody* melody = nullptr;
    for (const SourceLine& line : file.lines) {
        if (isBlankOrComment(line.text)) {
            continue;
        }
        std::vector<std::string> w = splitWords(line.text);
        // Prints the message with the line number and yields false, so each branch can simply
        // return fail(...).
        auto fail = [&](const std::string& message) {
            SourceFile_error(file, line.number, message);
            return false;
        };
        const std::string& op = w[0];
        // A 16-word line continues the open melody unless it starts with chords or drums; any
        // other line closes the melody.
        if (melody != nullptr && w.size() == 16 && op != "chords" && op != "drums") {
            melody->tokens.insert(melody->tokens.end(), w.begin(), w.end());
            continue;
        }
        melody = nullptr;
        if (op == "tempo" && w.size() == 2) {
            // Tempo must lie between 30 and 300.
            if (!parseDouble(w[1], score.tempo) || score.tempo < 30 || score.tempo > 300) {
                return fail("bad tempo");
            }
        } else if (op == "delay" && w.size() == 4) {
            if (!parseInt(w[1], score.delaySteps) || !parseDouble(w[2], score.delayFeedback) ||
                !parseDouble(w[3], score.delayLevel) || score.delaySteps < 1 || score.delayFeedback >= 0.95) {
                return fail("delay STEPS FEEDBACK LEVEL");
            }
        } else if (op == "reverb" && w.size() == 2) {
            if (!parseDouble(w[1], score.reverbLevel)) {
                return fail("reverb LEVEL");
            }
        } else if (op == "peak" && w.size() == 2) {
            // Peak must lie in (0, 1].
            if (!parseDouble(w[1], score.peak) || score.peak <= 0 || score.peak > 1) {
                return fail("peak LEVEL (0 to 1)");
            }
        } else if (op == "drums_level" && w.size() == 2) {
            if (!parseDouble(w[1], score.drumLevel)) {
                return fail("drums_level LEVEL");
            }
        } else if ((op == "instrument" && w.size() >= 2) ||
                   (op == "drum" && w.size() >= 2 && w[1].size() == 1)) {
            Instrument instrument;
            for (size_t i = 2; i < w.size(); i++) {
                std::string key, value, error;
                if (!splitKeyValue(w[i], key, value)) {
                    return fail("expected key=value: " + w[i]);
                }
                // pan, delay and reverb belong to the Instrument; every other key goes to its
                // voice.
                if (key == "pan" || key == "delay" || key == "reverb") {
                    double& target = key == "pan"     ? instrument.pan
                                     : key == "delay" ? instrument.delaySend
                                                      : instrument.reverbSend;
                    if (!parseDouble(value, target)) {
                        return fail("bad number for " + key);
                    }
                } else if (!applyVoiceParameter(instrument.voice, key, value, error)) {
                    return fail(error);
                }
            }
            if (op == "drum") {
                score.drums[w[1][0]].push_back(instrument);
            } else {
                score.instruments[w[1]] = instrument;
            }
        } else if (op == "groove" && w.size() >= 3) {
            // The words after the name are joined, so a groove may be written in spaced groups as
            // long as they total 16 steps.
            std::string pattern;
            for (size_t i = 2; i < w.size(); i++) {
                pattern += w[i];
            }
            if (pattern.size() != 16) {
                return fail("a groove has 16 steps");
            }
            for (char step : pattern) {
                // Every non-rest step must name a drum defined earlier, so drum lines have to come
                // before the grooves that use them.
                if (step != '.' && score.drums.count(step) == 0) {
                    return fail(std::string("no drum defined for '") + step + "'");
                }
            }
            score.grooves[w[1]] = pattern;
        } else if (op == "section" && w.size() == 2) {
            // operator[] creates the section if it is new; reopening an existing name appends to
            // the same section.
            section = &score.sections[w[1]];
            section->name = w[1];
        } else if (op == "end" && section != nullptr) {
            // Closing a section checks that it has at least one bar, one groove per bar, and 16
            // melody tokens per bar for each melody.
            size_t bars = section->chords.size();
            if (bars == 0 || section->grooves.size() != bars) {
                return fail("section " + section->name + " needs as many grooves as chord bars");
            }
            for (const Section::Melody& m : section->melodies) {
                if (m.tokens.size() != bars * 16) {
                    return fail("a melody of section " + section->name + " needs 16 steps per bar");
                }
            }
            section = nullptr;
        } else if (section != nullptr && op == "chords") {
            // Each word is one bar; a comma splits it into two chords for the two halves, as in
            // Am,G.
            for (size_t i = 1; i < w.size(); i++) {
                std::vector<Chord> bar;
                size_t start = 0;
                while (true) {
                    size_t comma = w[i].find(',', start);
                    Chord chord;
                    if (!parseChord(w[i].substr(start, comma == std::string::npos ? std::string::npos
                                                                                  : comma - start),
                                    chord)) {
                        return fail("bad chord " + w[i]);
                    }
                    bar.push_back(chord);
                    if (comma == std::string::npos) {
                        break;
                    }
                    start = comma + 1;
                }
                if (bar.size() > 2) {
                    return fail("at most two chords per bar");
                }
                section->chords.push_back(bar);
            }
        } else if (section != nullptr && op == "drums") {
            for (size_t i = 1; i < w.size(); i++) {
                // Grooves must be defined before a section uses them.
                if (score.grooves.count(w[i]) == 0) {
                    return fail("unknown groove " + w[i]);
                }
                section->grooves.push_back(w[i]);
            }
        } else if (section != nullptr && (op == "bass" || op == "arp") && w.size() == 2) {
            (op == "bass" ? section->bass : section->arp) = w[1];
        } else if (section != nullptr && op == "pad" && w.size() == 2) {
            // Only the word on turns the pad on; any other word turns it off.
            section->pad = w[1] == "on";
        } else if (section != nullptr && op == "melody" && w.size() == 2) {
            // The melody's instrument must already be defined.
            if (score.instruments.count(w[1]) == 0) {
                return fail("unknown instrument " + w[1]);
            }
            section->melodies.push_back({w[1], {}});
            melody = &section->melodies.back();
        } else if (op == "song" && section == nullptr) {
            for (size_t i = 1; i < w.size(); i++) {
                if (score.sections.count(w[i]) == 0) {
                    return fail("unknown section " + w[i]);
                }
                score.song.push_back(w[i]);
            }
        } else {
            return fail("unexpected line: " + line.text);
        }
    }
    // The render looks these three instruments up for every score, whether or not any section uses
    // them.
    for (const char* needed : {"bass", "arp", "pad"}) {
        if (score.instruments.count(needed) == 0) {
            std::fprintf(stderr, "Error: %s: the instrument %s is missing\n", path.c_str(), needed);
            return false;
        }
    }
    if (score.song.empty()) {
        std::fprintf(stderr, "Error: %s: no song line\n", path.c_str());
        return false;
    }
    return true;
}

// Three stereo buses of frames samples each; dry becomes the output and the other two collect the
// effect sends. frames must be set and the buffers sized before add is called.
struct Mixer {
    size_t frames = 0;
    std::vector<double> dry[2], delay[2], reverb[2];

    void add(const std::vector<double>& samples, size_t start, double pan, double delaySend,
             double reverbSend) {
        // Equal-power panning; pan -1 is left, +1 right.
        double angle = (pan + 1) * 0.7853981633974483;
        double gains[2] = {std::cos(angle), std::sin(angle)};
        for (size_t i = 0; i < samples.size(); i++) {
            // Indices wrap round the loop, so a note ringing past the end continues at the start.
            size_t at = (start + i) % frames;
            for (int c = 0; c < 2; c++) {
                double s = samples[i] * gains[c];
                dry[c][at] += s;
                // Sends take the already-panned signal, so the effects keep each instrument's
                // position.
                delay[c][at] += s * delaySend;
                reverb[c][at] += s * reverbSend;
            }
        }
    }
};

// Runs a stereo ping-pong delay round the loop twice and adds the second pass to the mix.
void applyDelay(Mixer& mixer, size_t delayFrames, double feedback, double level) {
    // Reading a slot before overwriting it delays every sample by exactly delayFrames. Each line
    // takes its own channel's send plus the other channel's output times feedback, so echoes
    // bounce between left and right.
    std::vector<double> line[2] = {std::vector<double>(delayFrames, 0.0),
                                   std::vector<double>(delayFrames, 0.0)};
    size_t pos = 0;
    for (int pass = 0; pass < 2; pass++) {
        for (size_t i = 0; i < mixer.frames; i++) {
            double outL = line[0][pos], outR = line[1][pos];
            line[0][pos] = mixer.delay[0][i] + outR * feedback;
            line[1][pos] = mixer.delay[1][i] + outL * feedback;
            // The first pass only fills the lines, including with the tail of the loop's end, so
            // the second pass hears those echoes arrive at its start.
            if (pass == 1) {
                mixer.dry[0][i] += outL * level;
                mixer.dry[1][i] += outR * level;
            }
            pos = (pos + 1) % delayFrames;
        }
    }
}

// A small Schroeder reverb (four damped combs and two all-passes per channel), also run twice round.
void applyReverb(Mixer& mixer, double level) {
    // Delay-line lengths in frames; the right channel's lines are 23 frames longer so the two
    // channels do not sound identical.
    static const size_t combs[4] = {1557, 1617, 1491, 1422};
    static const size_t allpasses[2] = {556, 441};
    for (int c = 0; c < 2; c++) {
        size_t spread = c == 0 ? 0 : 23;
        std::vector<std::vector<double>> combLines, allLines;
        std::vector<size_t> combPos(4, 0), allPos(2, 0);
        std::vector<double> damp(4, 0.0);
        for (size_t k = 0; k < 4; k++) {
            combLines.emplace_back(combs[k] + spread, 0.0);
        }
        for (size_t k = 0; k < 2; k++) {
            allLines.emplace_back(allpasses[k] + spread, 0.0);
        }
        for (int pass = 0; pass < 2; pass++) {
            for (size_t i = 0; i < mixer.frames; i++) {
                // The send is scaled down by 0.15 before it enters the combs.
                double in = mixer.reverb[c][i] * 0.15, out = 0;
                for (size_t k = 0; k < 4; k++) {
                    double y = combLines[k][combPos[k]];
                    // A one-pole low-pass inside each comb's feedback, mixing 0.7 of the new
                    // output with 0.3 of the previous value, darkens the tail; 0.84 is the
                    // feedback gain.
                    damp[k] = y * 0.7 + damp[k] * 0.3;
                    combLines[k][combPos[k]] = in + damp[k] * 0.84;
                    combPos[k] = (combPos[k] + 1) % combLines[k].size();
                    out += y;
                }
                // Two all-passes in series, each with gain 0.5, diffuse the summed comb output.
                for (size_t k = 0; k < 2; k++) {
                    double buffered = allLines[k][allPos[k]];
                    allLines[k][allPos[k]] = out + buffered * 0.5;
                    out = buffered - out;
                    allPos[k] = (allPos[k] + 1) % allLines[k].size();
                }
                // As with the delay, only the second pass is added, so the tail from the loop's
                // end wraps round to its start.
                if (pass == 1) {
                    mixer.dry[c][i] += out * level;
                }
            }
        }
    }
}

} // namespace

bool AudioBuilder_buildMusic(const std::string& scorePath, const std::string& outPath) {
    Score score;
    if (!readScore(scorePath, score)) {
        return false;
    }
    // Whole samples per sixteenth note keep every bar the same length.
    size_t stepFrames = size_t(std::llround(SYNTH_RATE * 60.0 / score.tempo / 4.0));
    // Derived from the rounded frame count, so note lengths agree with the grid: at tempo 120 a
    // sixteenth is 60 / 120 / 4 = 0.125 seconds before rounding.
    double stepSeconds = double(stepFrames) / SYNTH_RATE;
    size_t totalSteps = 0;
    // A section that appears several times in the song is counted each time.
    for (const std::string& name : score.song) {
        totalSteps += score.sections[name].chords.size() * 16;
    }
    Mixer mixer;
    mixer.frames = totalSteps * stepFrames;
    for (int c = 0; c < 2; c++) {
        mixer.dry[c].assign(mixer.frames, 0.0);
        mixer.delay[c].assign(mixer.frames, 0.0);
        mixer.reverb[c].assign(mixer.frames, 0.0);
    }
    // One counter seeds every note and drum layer in render order, so the same score always gives
    // the same noise.
    uint32_t seed = 1;
    // The note sounds for 92% of its steps, leaving a short gap before the next one; the voice's
    // own dur is replaced.
    auto play = [&](const Instrument& instrument, double hertz, size_t step, size_t steps) {
        Voice v = instrument.voice;
        v.freqStart = v.freqEnd = hertz;
        v.length = double(steps) * stepSeconds * 0.92;
        v.seed = seed++;
        mixer.add(Voice_render(v), step * stepFrames, instrument.pan, instrument.delaySend,
                  instrument.reverbSend);
    };
    // readScore has already checked that these three exist, so operator[] finds them and inserts
    // nothing.
    const Instrument& bass = score.instruments["bass"];
    const Instrument& arp = score.instruments["arp"];
    const Instrument& pad = score.instruments["pad"];
    size_t barStart = 0;
    for (const std::string& name : score.song) {
        const Section& section = score.sections[name];
        for (size_t bar = 0; bar < section.chords.size(); bar++) {
            size_t first = barStart + bar * 16;
            const std::vector<Chord>& chords = section.chords[bar];
            for (size_t s = 0; s < 16; s++) {
                // Steps 0 to 7 use the first chord and steps 8 to 15 the second when the bar has
                // two.
                const Chord& chord = chords[s < 8 || chords.size() == 1 ? 0 : 1];
                // Adding 3 makes A map to 0: root A (9) gives 33, C (0) gives 36 and G (7) gives
                // 43.
                int bassRoot = 33 + (chord.root + 3) % 12; // A1 to G#2
                bool chordStart = s == 0 || (s == 8 && chords.size() == 2);
                // octave plays eighth notes alternating the root and the octave above, pulse plays
                // eighth notes an octave up, long holds one note per chord for a half or whole
                // bar; any other style plays no bass.
                if (section.bass == "octave" && s % 2 == 0) {
                    play(bass, midiToHertz(bassRoot + (s % 4 == 2 ? 12 : 0)), first + s, 2);
                } else if (section.bass == "pulse" && s % 2 == 0) {
                    play(bass, midiToHertz(bassRoot + 12), first + s, 2);
                } else if (section.bass == "long" && chordStart) {
                    play(bass, midiToHertz(bassRoot + 12), first + s, chords.size() == 2 ? 8 : 16);
                }
                // Same mapping as the bass, three octaves higher.
                int arpBase = 57 + (chord.root + 3) % 12; // chord tones from A3 up
                std::vector<int> tones;
                for (int interval : chord.intervals) {
                    tones.push_back(arpBase + interval);
                }
                // The octave on top closes the arpeggio: a major chord gives four tones, so up
                // cycles through indices 0, 1, 2, 3.
                tones.push_back(arpBase + 12);
                size_t n = tones.size();
                if (section.arp == "up") {
                    play(arp, midiToHertz(tones[s % n]), first + s, 1);
                } else if (section.arp == "updown") {
                    // For four tones the cycle is 6 steps and visits indices 0, 1, 2, 3, 2, 1, so
                    // the top and bottom tones are not repeated.
                    size_t cycle = 2 * n - 2, k = s % cycle;
                    play(arp, midiToHertz(tones[k < n ? k : cycle - k]), first + s, 1);
                }
                // The pad sounds the whole chord an octave below the arpeggio at each chord
                // change, holding it for that chord's half or whole bar.
                if (section.pad && chordStart) {
                    for (int interval : chord.intervals) {
                        play(pad, midiToHertz(arpBase - 12 + interval), first + s,
                             chords.size() == 2 ? 8 : 16);
                    }
                }
                // Every bar has a groove, which the end check guarantees.
                char hit = score.grooves[section.grooves[bar]][s];
                if (hit != '.') {
                    for (const Instrument& layer : score.drums[hit]) {
                        // Drum layers keep their own pitch and length; only their gain is scaled
                        // by drumLevel and their seed replaced.
                        Voice v = layer.voice;
                        v.gain *= score.drumLevel;
                        v.seed = seed++;
                        mixer.add(Voice_render(v), (first + s) * stepFrames, layer.pan, layer.delaySend,
                                  layer.reverbSend);
                    }
                }
            }
        }
        // Melodies are placed after the bar loop, counting from the section's first step; a dot is
        // a rest and a dash continues the note before it.
        for (const Section::Melody& m : section.melodies) {
            const Instrument& instrument = score.instruments[m.instrument];
            for (size_t i = 0; i < m.tokens.size(); i++) {
                const std::string& token = m.tokens[i];
                if (token == "-" || token == ".") {
                    continue;
                }
                double hertz = 0;
                if (!Synth_parseFrequency(token, hertz)) {
                    std::fprintf(stderr, "Error: %s: bad note %s in section %s\n", scorePath.c_str(),
                                 token.c_str(), section.name.c_str());
                    return false;
                }
                size_t length = 1;
                // Counts the dashes that follow, so c4 - - plays c4 for three steps; a note can
                // run across bar lines within its section.
                while (i + length < m.tokens.size() && m.tokens[i + length] == "-") {
                    length++;
                }
                play(instrument, hertz, barStart + i, length);
            }
        }
        barStart += section.chords.size() * 16;
    }
    // Each effect reads only its own send bus and adds to dry, so neither feeds the other.
    applyDelay(mixer, size_t(score.delaySteps) * stepFrames, score.delayFeedback, score.delayLevel);
    applyReverb(mixer, score.reverbLevel);
    // One peak across both channels keeps the stereo balance; starting just above zero avoids
    // dividing by zero on silence.
    double peak = 1e-9;
    for (int c = 0; c < 2; c++) {
        for (double s : mixer.dry[c]) {
            peak = std::max(peak, std::fabs(s));
        }
    }
    // Samples are interleaved left then right, frame by frame.
    std::vector<float> pcm(mixer.frames * 2);
    for (size_t i = 0; i < mixer.frames; i++) {
        for (size_t c = 0; c < 2; c++) {
            pcm[i * 2 + c] = float(mixer.dry[c][i] * score.peak / peak);
        }
    }
    // Two channels; the serial is always taken from the name music.ogg, whatever the output path
    // is.
    return Synth_writeOggVorbis(outPath, pcm, 2, 0.35f, serialFor("music.ogg"));
}
