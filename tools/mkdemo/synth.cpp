/*
 * Builds the demo's music and sound effects as arithmetic on sample buffers, with no recorded
 * input. Synthesize picks a generator by the item's kind; each one fills floating-point samples at
 * kRate and hands them to Finish, which sets the final loudness. Music and chimes go through
 * AddNote, which evaluates Instrument sample by sample and sums the result into a LoopBuffer,
 * while clicks, ticks and train clacks share Knock. Random choices come from generators with seeds
 * taken from the item or fixed in the code, so an unchanged item gives the same sound again.
 */
#include "tools/mkdemo/synth.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "tools/mkdemo/canvas.h"

namespace nesu::mkdemo {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Frames per second. Times in seconds are turned into buffer positions with it, and it limits
// usable frequencies to below 11025 Hz.
constexpr int kRate = 22050;

// Reproducible white noise in -1..1.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    float Next() {
        // The unsigned multiplication wraps at 32 bits, which is part of the generator and not an
        // overflow to guard against.
        state_ = state_ * 1664525u + 1013904223u;
        // Drops the 8 lowest bits, the least random ones of this kind of generator. The 24 bits
        // left fit a float exactly: 0 gives -1, 8388608 gives 0, and the largest value stays just
        // below 1.
        return static_cast<float>(state_ >> 8) / 8388608.0f - 1.0f;
    }

private:
    uint32_t state_;
};

// The finished sound: normalised to its peak, with the item's Vorbis quality.
Audio Finish(std::vector<float> samples, int channels, float peak, const Item& item, float quality) {
    // Takes over the samples, finds the largest absolute value and scales everything so that it
    // becomes peak. With a maximum of 2.8 and a peak of 0.7, each sample is multiplied by 0.25.
    // The gains inside a generator therefore set just the balance of its parts, not the final
    // volume. The quality argument is the default when the item names none.
    Audio a;
    a.channels = channels;
    a.samples = std::move(samples);
    float m = 0;
    for (float v : a.samples) m = std::max(m, std::fabs(v));
    // Complete silence is left as it is; scaling it would divide by zero.
    if (m > 0)
        for (float& v : a.samples) v *= peak / m;
    a.quality = item.GetFloat("quality", quality);
    return a;
}

// Equal temperament with note 69 at 440 Hz; 12 notes more double the frequency, so 81 is 880 Hz
// and 60 about 261.6 Hz.
double MidiHz(double m) { return 440.0 * std::pow(2.0, (m - 69.0) / 12.0); }

// "C4", "F#5", "Bb3".
int ParseNote(const std::string& text, const Item& item) {
    // Reads a capital letter, an optional sharp or flat, and an octave digit. C4 is 60, F#5 is 12
    // * 6 + 6 = 78, and Bb3 is 12 * 4 + 10 = 58.
    static const std::map<char, int> kSteps = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
    // The length is tested first, which makes reading the second character below valid.
    if (text.size() < 2 || !kSteps.count(text[0])) item.Fail("'" + text + "' is not a note such as C4 or F#5");
    int n = kSteps.at(text[0]);
    size_t at = 1;
    if (text[at] == '#') ++n, ++at;
    else if (text[at] == 'b') --n, ++at;
    // The position has moved past a sharp or flat by now, so "C#" without an octave ends up here
    // and fails.
    if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at])))
        item.Fail("'" + text + "' is not a note such as C4 or F#5");
    return 12 * (text[at] - '0' + 1) + n;
}

struct Chord {
    int root;                // MIDI, octave 4
    std::vector<int> tones;  // intervals from the root
};

Chord ParseChord(const std::string& text, const Item& item) {
    // Splits the text into a root and a quality. The root lies in the octave from 60, and a "b"
    // right after the letter is taken as a flat, so "Bb" is a major chord on 70. "F#m7" gives root
    // 66 with the tones 0, 3, 7 and 10.
    static const std::map<char, int> kSteps = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
    if (text.empty() || !kSteps.count(text[0])) item.Fail("'" + text + "' is not a chord such as Am, F, G7, Cmaj7");
    int root = 60 + kSteps.at(text[0]);
    size_t at = 1;
    if (at < text.size() && text[at] == '#') ++root, ++at;
    else if (at < text.size() && text[at] == 'b') --root, ++at;
    const std::string q = text.substr(at);
    // The rest of the text must match one of these names exactly; the empty name is the plain
    // major chord. Intervals above 12, such as the 14 of add9, are brought into range later by
    // Voiced.
    static const std::map<std::string, std::vector<int>> kQualities = {
        {"", {0, 4, 7}},       {"m", {0, 3, 7}},       {"7", {0, 4, 7, 10}}, {"maj7", {0, 4, 7, 11}},
        {"m7", {0, 3, 7, 10}}, {"sus4", {0, 5, 7}},    {"add9", {0, 4, 7, 14}}, {"dim", {0, 3, 6}},
        {"6", {0, 4, 7, 9}},   {"m9", {0, 3, 7, 10, 14}}};
    auto it = kQualities.find(q);
    if (it == kQualities.end()) item.Fail("'" + text + "' is not a chord such as Am, F, G7, Cmaj7");
    return Chord{root, it->second};
}

// A buffer that wraps: what is added past the end comes back at the start.
class LoopBuffer {
public:
    // With wrap set, the length is that of a loop; without it, whatever falls beyond the end is
    // dropped.
    LoopBuffer(size_t frames, int channels, bool wrap)
        : frames_(frames), channels_(channels), wrap_(wrap), data_(frames * channels, 0.0f) {}
    // Adds to what is there, so overlapping notes mix. In a wrapping buffer the ringing end of the
    // last chord lands on the beginning, where it is heard when the loop starts over. The
    // remainder also handles a note longer than the whole loop.
    void Add(size_t frame, int channel, float v) {
        if (frame >= frames_) {
            if (!wrap_) return;
            frame %= frames_;
        }
        // Channels are interleaved: in stereo, the right sample of frame 10 is element 21.
        data_[frame * channels_ + channel] += v;
    }
    // A mono value to both channels by the pan (-1 left .. 1 right).
    void AddPanned(size_t frame, float v, float pan) {
        // Mono ignores the pan. In stereo the squares of the two factors add up to 1, so loudness
        // stays even across the field: centre gives about 0.707 on each side. The pan must stay
        // within -1 to 1, or a square root gets a negative argument.
        if (channels_ == 1) return Add(frame, 0, v);
        Add(frame, 0, v * std::sqrt((1 - pan) / 2));
        Add(frame, 1, v * std::sqrt((1 + pan) / 2));
    }
    size_t frames() const { return frames_; }
    // Gives access to the buffer itself, so callers can move the finished samples out; the buffer
    // is not used after that.
    std::vector<float>& data() { return data_; }

private:
    size_t frames_;
    int channels_;
    bool wrap_;
    std::vector<float> data_;
};

enum class Voice { kPad, kPluck, kBell, kBass, kFlute, kDrum };

// One note of an instrument: its value at time t (seconds from its start)
// for a note held `held` seconds; 0 once it has died away.
float Instrument(Voice voice, double t, double held, double hz, Noise& noise) {
    // Full level while the note is held, then a straight fall to zero over r seconds: with held =
    // 3 and r = 0.7, it is at 0.5 at 3.35 seconds.
    auto release = [&](double r) { return t < held ? 1.0 : std::max(0.0, 1.0 - (t - held) / r); };
    auto white = [&] { return noise.Next(); };
    switch (voice) {
        case Voice::kPad: {
            // A slow rise of 0.35 seconds. Each of the four harmonics is sounded twice, 0.15 per
            // cent up and down, which makes the tone shimmer: at 440 Hz the pair beats about 1.3
            // times a second.
            const double env = std::min(1.0, t / 0.35) * release(0.7);
            double v = 0;
            for (int k = 1; k <= 4; ++k)
                v += (std::sin(kTwoPi * hz * k * t * 1.0015) + std::sin(kTwoPi * hz * k * t * 0.9985)) / std::pow(k, 1.6);
            return static_cast<float>(v * 0.5 * env);
        }
        case Voice::kPluck: {
            // The 4 ms rise avoids a click at the start. After that the tone dies away by itself,
            // and it is cut within 0.08 seconds once the note is no longer held.
            const double env = std::min(1.0, t / 0.004) * std::exp(-t * 4.5) * release(0.08);
            return static_cast<float>(env * (std::sin(kTwoPi * hz * t) + 0.35 * std::sin(kTwoPi * 2 * hz * t) +
                                             0.12 * std::sin(kTwoPi * 3 * hz * t)));
        }
        case Voice::kBell: {
            // Ignores held and rings out freely. Higher partials fade faster, and the factor 3.01
            // puts the last one slightly out of tune for a metallic colour.
            const double a = std::min(1.0, t / 0.003);
            return static_cast<float>(a * (std::sin(kTwoPi * hz * t) * std::exp(-t * 2.5) +
                                           0.4 * std::sin(kTwoPi * 2.0 * hz * t) * std::exp(-t * 4.0) +
                                           0.18 * std::sin(kTwoPi * 3.01 * hz * t) * std::exp(-t * 6.5)));
        }
        case Voice::kBass: {
            const double env = std::min(1.0, t / 0.01) * std::exp(-t * 1.8) * release(0.1);
            return static_cast<float>(env * (std::sin(kTwoPi * hz * t) + 0.3 * std::sin(kTwoPi * 2 * hz * t)));
        }
        case Voice::kFlute: {
            const double env = std::min(1.0, t / 0.05) * release(0.12);
            const double vib = 1 + 0.004 * std::sin(kTwoPi * 5.2 * t) * std::min(1.0, t / 0.3);
            return static_cast<float>(env * (std::sin(kTwoPi * hz * vib * t) + 0.12 * std::sin(kTwoPi * 2 * hz * vib * t) +
                                             0.02 * white()));
        }
        case Voice::kDrum: {
            // Ignores hz, so callers may pass 0. The frequency value starts at 108 and sinks
            // towards 48, while the noise is gone much sooner and forms the attack.
            const double f = 48 + 60 * std::exp(-t * 30);
            return static_cast<float>(std::sin(kTwoPi * f * t) * std::exp(-t * 9) + 0.25 * white() * std::exp(-t * 40));
        }
    }
    return 0;
}

// How many seconds AddNote keeps computing beyond the held time, or in total for pluck, bell and
// drum. It must cover the release in Instrument, as 0.7 does for the pad and 0.12 for the flute,
// or the note would stop with a click. A bell has fallen below one per cent after its 2 seconds.
double Tail(Voice voice) {
    switch (voice) {
        case Voice::kPad: return 0.7;
        case Voice::kPluck: return 1.2;
        case Voice::kBell: return 2.0;
        case Voice::kBass: return 1.5;
        case Voice::kFlute: return 0.12;
        case Voice::kDrum: return 0.7;
    }
    return 0;
}

void AddNote(LoopBuffer& out, double start, double held, double hz, Voice voice, float gain, float pan, uint32_t seed) {
    // For voices that die away by themselves the held time doesn't extend the computation; a pad
    // held for 3 seconds is computed for 3.7.
    const double length = (voice == Voice::kPluck || voice == Voice::kBell || voice == Voice::kDrum ? 0.0 : held) + Tail(voice);
    const size_t first = static_cast<size_t>(std::llround(start * kRate));
    const size_t count = static_cast<size_t>(length * kRate);
    // Each note starts its own noise from the seed, so adding or removing a note leaves the noise
    // of the others unchanged.
    Noise noise(seed);
    for (size_t i = 0; i < count; ++i) {
        const float v = Instrument(voice, static_cast<double>(i) / kRate, held, hz, noise) * gain;
        out.AddPanned(first + i, v, pan);
    }
}

// Close to a voice's pitch: voicing the chord tones between lo and lo + 12.
std::vector<int> Voiced(const Chord& c, int lo) {
    // Moves each tone by whole octaves into the 12 notes from lo and sorts them. C major at 55 has
    // 60, 64 and 67; 67 is too high and becomes 55, giving 55, 60, 64. Successive chords thus stay
    // in one register instead of jumping with their roots.
    std::vector<int> notes;
    for (int i : c.tones) {
        int n = c.root + i;
        while (n < lo) n += 12;
        while (n >= lo + 12) n -= 12;
        notes.push_back(n);
    }
    std::sort(notes.begin(), notes.end());
    return notes;
}

// Gives each chord one bar, adds the accompaniment of the chosen style and, if asked for, a melody
// on top. The notes go into a wrapping stereo buffer whose length is exactly the bars, so the
// result can be repeated.
Audio Music(const Item& item) {
    const double bpm = item.GetFloat("bpm", 80);
    const int beats = item.GetInt("beats", 4);
    const std::string style = item.Get("style", "pad");
    const bool melody = item.Get("melody", "no") == "yes";
    const uint32_t seed = static_cast<uint32_t>(item.GetInt("seed", 1));
    std::vector<Chord> chords;
    for (const std::string& c : item.GetWords("chords")) chords.push_back(ParseChord(c, item));
    // These limits are checked before the tempo is used as a divisor and before the buffer is
    // sized.
    if (chords.empty() || bpm < 30 || bpm > 240 || beats < 2 || beats > 8) item.Fail("needs chords, bpm 30-240 and beats 2-8");
    // At 80 bpm with 4 beats, a beat is 0.75 and a bar 3 seconds; four chords make 12 seconds, or
    // 264600 frames.
    const double beat = 60.0 / bpm;
    const double bar = beat * beats;
    LoopBuffer out(static_cast<size_t>(std::llround(bar * chords.size() * kRate)), 2, true);
    Rng rng(seed);
    // Kept across the bars, so the melody goes on from its last note when the chord changes.
    int last_melody = 72;
    for (size_t ci = 0; ci < chords.size(); ++ci) {
        const Chord& chord = chords[ci];
        const double t0 = bar * ci;
        const std::vector<int> pad = Voiced(chord, 55);
        // The root alone, placed in the octave from 36 to 47.
        const int bass = Voiced(Chord{chord.root, {0}}, 36)[0];
        const uint32_t s = seed * 977 + static_cast<uint32_t>(ci);
        if (style == "pad" || style == "arp") {
            // Spreads the tones from -0.4 to 0.4 across the stereo field. The lower limit of 1 on
            // the divisor prevents a division by zero for a single tone. Under an arpeggio the pad
            // is half as loud.
            for (size_t i = 0; i < pad.size(); ++i)
                AddNote(out, t0, bar, MidiHz(pad[i]), Voice::kPad, style == "pad" ? 0.10f : 0.05f,
                        -0.4f + 0.8f * i / std::max<size_t>(1, pad.size() - 1), s);
            AddNote(out, t0, bar, MidiHz(bass), Voice::kBass, 0.30f, 0, s);
            // A second, softer bass note on the third beat, in bars long enough to hold its two
            // beats.
            if (beats >= 4) AddNote(out, t0 + beat * 2, beat * 2, MidiHz(bass), Voice::kBass, 0.22f, 0, s);
        }
        if (style == "arp") {
            // Two notes a beat, going up and down the chord in a pattern of eight. A chord of
            // three tones has no index 3 and uses its lowest tone an octave higher instead.
            static const int kOrder[] = {0, 1, 2, 3, 2, 1, 0, 2};
            const std::vector<int> arp = Voiced(chord, 67);
            for (int k = 0; k < beats * 2; ++k) {
                const int idx = kOrder[k % 8];
                const int note = idx < static_cast<int>(arp.size()) ? arp[idx] : arp[0] + 12;
                AddNote(out, t0 + k * beat / 2, beat / 2, MidiHz(note), Voice::kPluck, 0.16f, (k % 2) ? 0.35f : -0.35f, s + k);
            }
        }
        if (style == "piano" || style == "waltz") {
            // Bass on the first beat, and the chord an octave higher on each of the others.
            AddNote(out, t0, beat, MidiHz(bass), Voice::kBass, 0.32f, 0, s);
            for (int k = 1; k < beats; ++k)
                for (size_t i = 0; i < pad.size(); ++i)
                    AddNote(out, t0 + k * beat, beat, MidiHz(pad[i] + 12), style == "waltz" ? Voice::kPluck : Voice::kBell,
                            0.07f, -0.3f + 0.2f * static_cast<float>(i), s + k);
            // Piano adds the chord on the first beat too, rolled: its tones start 0.06 seconds
            // apart.
            if (style == "piano")
                for (size_t i = 0; i < pad.size(); ++i)
                    AddNote(out, t0 + i * 0.06, bar, MidiHz(pad[i]), Voice::kBell, 0.08f, 0.2f, s);
        }
        if (style == "festival") {
            for (int k = 0; k < beats; ++k) {
                // A drum on each beat, stronger on the first, with a pluck between beats that
                // steps through the chord's tones.
                AddNote(out, t0 + k * beat, beat, 0, Voice::kDrum, k == 0 ? 0.55f : 0.3f, 0, s + k * 31);
                AddNote(out, t0 + k * beat + beat / 2, beat / 2, MidiHz(pad[static_cast<size_t>(k) % pad.size()] + 12),
                        Voice::kPluck, 0.12f, 0.3f, s + k);
            }
            AddNote(out, t0, bar, MidiHz(bass), Voice::kBass, 0.28f, 0, s);
            AddNote(out, t0 + beat * 2, beat * 2, MidiHz(bass + 7), Voice::kBass, 0.2f, 0, s);
        }
        if (melody) {
            // A walk over the chord's tones and their neighbours, two notes a beat at most.
            for (double t = 0; t < bar - 1e-6;) {
                // Half a beat in 35 per cent of cases, one beat in 52 and two in 13. The small
                // margin in the loop condition keeps a rounding remainder from producing an extra,
                // inaudibly short note at the bar's end.
                const double len = beat * (rng.Unit() < 0.35 ? 0.5 : (rng.Unit() < 0.8 ? 1.0 : 2.0));
                std::vector<int> choices;
                // Collects the chord tones, in whatever octave, that lie within 5 semitones of the
                // last note and between 67 and 86. The last note itself may be among them. If
                // nothing fits, it is repeated.
                for (int n = last_melody - 5; n <= last_melody + 5; ++n)
                    for (int tone : chord.tones)
                        if ((n - chord.root - tone) % 12 == 0 && n >= 67 && n <= 86) choices.push_back(n);
                if (!choices.empty()) last_melody = choices[static_cast<size_t>(rng.Int(0, static_cast<int>(choices.size()) - 1))];
                // A note that would cross the bar line is cut at it, because the next bar has
                // another chord. The factor 0.92 leaves a short gap between notes.
                AddNote(out, t0 + t, std::min(len, bar - t) * 0.92, MidiHz(last_melody), Voice::kFlute, 0.12f, 0.1f, s);
                t += len;
            }
        }
    }
    return Finish(std::move(out.data()), 2, 0.7f, item, 0.0f);
}

// Imitates speech without words: each syllable is a stack of harmonics of one pitch, shaped by a
// random vowel, with some noise bursts before syllables and pauses between groups of them.
Audio VoicePhrase(const Item& item) {
    // Centre frequencies in Hz of the three resonances that give a vowel its colour.
    struct Formants {
        float f1, f2, f3;
    };
    static const Formants kVowels[] = {{800, 1200, 2500}, {300, 2300, 3000}, {350, 1300, 2400}, {450, 1900, 2600}, {500, 850, 2400}};
    const double pitch = item.GetFloat("pitch", 220);
    const int syllables = item.GetInt("syllables");
    const std::string contour = item.Get("contour", "fall");
    const double speed = item.GetFloat("speed", 7.0f);
    // Unless the item sets it, pitches above 200 get resonances 15 per cent higher, which suits a
    // smaller voice.
    const float formant_scale = item.GetFloat("formants", pitch > 200 ? 1.15f : 1.0f);
    Rng rng(static_cast<uint32_t>(item.GetInt("seed", 1)) * 7919u + static_cast<uint32_t>(syllables));
    if (syllables < 1 || syllables > 60 || pitch < 60 || pitch > 600) item.Fail("needs syllables 1-60 and pitch 60-600");
    if (contour != "fall" && contour != "rise" && contour != "flat") item.Fail("contour should be fall, rise or flat");

    std::vector<float> s(static_cast<size_t>(0.15 * kRate), 0.0f);
    // One running phase per harmonic, indexed 1 to 47. It is kept from syllable to syllable, and
    // its size must match the limit of the harmonic loop.
    double phase[48] = {};
    Noise noise(static_cast<uint32_t>(item.GetInt("seed", 1)) * 2654435761u);
    int in_word = 0;
    for (int k = 0; k < syllables; ++k) {
        // Runs from 0 at the first syllable to 1 at the last; a single syllable stays at 0 and
        // avoids the division by zero.
        const double progress = syllables > 1 ? static_cast<double>(k) / (syllables - 1) : 0;
        double shape = 1.0;
        // With pitch 220, "fall" goes from about 238 to 198 Hz. "rise" stays at 0.96 for the first
        // 70 per cent and then climbs to 1.14. "flat" sinks gently from 1.02 to 0.97.
        if (contour == "fall") shape = 1.08 - 0.18 * progress;
        if (contour == "rise") shape = 0.96 + (progress > 0.7 ? 0.6 * (progress - 0.7) : 0.0);
        if (contour == "flat") shape = 1.02 - 0.05 * progress;
        const double f0 = pitch * shape * (1 + rng.Range(-0.04f, 0.04f));
        const Formants vowel = kVowels[rng.Int(0, 4)];
        // At speed 7 a syllable lasts about 0.11 to 0.18 seconds; the last one is drawn out by 1.6
        // to close the phrase.
        const double dur = (1.0 / speed) * rng.Range(0.8f, 1.25f) * (k == syllables - 1 ? 1.6 : 1.0);
        // A breathy consonant in front of most syllables.
        if (rng.Unit() < 0.6f) {
            // A burst of 15 to 30 ms. Taking the difference between neighbouring noise values
            // removes the low part, leaving a hiss, and the half sine starts and ends it near
            // silence.
            const size_t n = static_cast<size_t>(rng.Range(0.015f, 0.03f) * kRate);
            float prev = 0;
            for (size_t i = 0; i < n; ++i) {
                const float w = noise.Next();
                const float env = std::sin(static_cast<float>(kTwoPi / 2) * i / n);
                s.push_back((w - prev) * 0.08f * env);
                prev = w;
            }
        }
        const size_t n = static_cast<size_t>(dur * kRate);
        for (size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / kRate;
            // Rises in 12 ms and falls over the last 30 ms, so syllables join without clicks.
            const double env = std::min(1.0, t / 0.012) * std::min(1.0, (dur - t) / 0.03);
            // Adds a vibrato of 2.5 per cent and lets the pitch slip by 4 per cent over the
            // syllable.
            const double f = f0 * (1 + 0.025 * std::sin(kTwoPi * 5.5 * t)) * (1 - 0.04 * t / dur);
            double v = 0;
            // Harmonics are taken up to 4200 Hz, which at 220 Hz means 19 of them.
            for (int h = 1; h < 48 && h * f < 4200; ++h) {
                const double hf = h * f;
                // A bell curve around a resonance: 1 at its centre, less the further the harmonic
                // lies from it. The 0.03 added below keeps harmonics between the resonances
                // faintly present.
                auto peak = [&](double centre, double bw) { return std::exp(-(hf - centre) * (hf - centre) / (2 * bw * bw)); };
                const double amp = (peak(vowel.f1 * formant_scale, 110) + 0.7 * peak(vowel.f2 * formant_scale, 150) +
                                    0.35 * peak(vowel.f3 * formant_scale, 200) + 0.03) / h;
                // The phase is summed step by step because the pitch changes from sample to
                // sample; computing it from the time and the current frequency would make it jump.
                phase[h] += kTwoPi * hf / kRate;
                v += amp * std::sin(phase[h]);
            }
            s.push_back(static_cast<float>(v * env));
        }
        // The limit is drawn anew after each syllable, so a group has at least 2 and at most 5. No
        // pause follows the last syllable.
        if (++in_word >= rng.Int(2, 5) && k + 1 < syllables) {
            s.insert(s.end(), static_cast<size_t>(rng.Range(0.06f, 0.11f) * kRate), 0.0f);
            in_word = 0;
        }
    }
    s.insert(s.end(), static_cast<size_t>(0.2 * kRate), 0.0f);
    return Finish(std::move(s), 1, 0.6f, item, -0.1f);
}

Audio Bell(const Item& item) {
    const double hz = item.GetFloat("pitch", 165);
    const double length = item.GetFloat("length", 5);
    // Three parallel tables, one entry per partial: frequency relative to the pitch, strength and
    // relative decay. They must keep the same length as the loop over p. The lowest partial rings
    // longest.
    static const double kRatios[] = {0.5, 1.0, 1.183, 1.506, 2.0, 2.514, 2.662, 3.011, 4.166};
    static const double kAmps[] = {0.55, 1.0, 0.7, 0.45, 0.55, 0.3, 0.22, 0.18, 0.08};
    static const double kDecay[] = {1.0, 0.75, 0.55, 0.45, 0.35, 0.25, 0.22, 0.18, 0.12};
    const size_t n = static_cast<size_t>(length * kRate);
    std::vector<float> s(n, 0.0f);
    Noise noise(12345);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0;
        for (int p = 0; p < 9; ++p) {
            const double f = hz * kRatios[p];
            // The decay scales with the length: for 5 seconds, the first partial falls to about 37
            // per cent in 1.75 seconds and the last in 0.21.
            const double env = std::exp(-t / (length * kDecay[p] * 0.35));
            // The second sine is 0.7 Hz higher, so each partial swells and fades about every 1.4
            // seconds.
            v += kAmps[p] * env * (std::sin(kTwoPi * f * t) + 0.6 * std::sin(kTwoPi * (f + 0.7) * t));
        }
        // A very short noise for the strike; the next line adds a 2 ms rise and brings the last
        // 0.3 seconds down to zero.
        v += noise.Next() * std::exp(-t * 80) * 0.6;
        s[i] = static_cast<float>(v * std::min(1.0, t / 0.002) * std::min(1.0, (length - t) / 0.3));
    }
    return Finish(std::move(s), 1, 0.8f, item, -0.1f);
}

Audio Chime(const Item& item) {
    const double spacing = item.GetFloat("spacing", 0.4f);
    const double ring = item.GetFloat("ring", 1.2f);
    std::vector<int> notes;
    for (const std::string& w : item.GetWords("notes")) notes.push_back(ParseNote(w, item));
    if (notes.empty()) item.Fail("needs notes");
    // Three notes at the default values take 3 * 0.4 + 1.2 = 2.4 seconds. The buffer doesn't wrap,
    // so any ringing beyond that is cut off.
    LoopBuffer out(static_cast<size_t>((spacing * notes.size() + ring) * kRate), 1, false);
    for (size_t i = 0; i < notes.size(); ++i) AddNote(out, spacing * i, 0.1, MidiHz(notes[i]), Voice::kBell, 0.5f, 0, 7);
    std::vector<float> s = std::move(out.data());
    // Because of that cut, the last 0.2 seconds are faded. i counts back from the end, so the
    // final sample becomes 0; a shorter sound is faded over its whole length.
    const size_t fade = std::min(s.size(), static_cast<size_t>(0.2 * kRate));
    for (size_t i = 0; i < fade; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / fade;
    return Finish(std::move(s), 1, 0.7f, item, -0.1f);
}

// A knock, a click or a footstep: a short pitched thump with a noise edge.
void Knock(std::vector<float>& s, size_t at, double hz, double decay, double noise_amount, uint32_t seed) {
    // After 6 / decay seconds the envelope is down to about 0.25 per cent, so the thump can stop
    // there, and after half a second at the latest. A decay of 60 gives 0.1 seconds.
    const size_t n = static_cast<size_t>(kRate * std::min(0.5, 6.0 / decay));
    // The buffer grows when needed and samples are added, so thumps may overlap and come in any
    // order.
    if (s.size() < at + n) s.resize(at + n, 0.0f);
    Noise noise(seed);
    float lp = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        lp += (noise.Next() - lp) * 0.3f;
        const double env = std::exp(-t * decay) * std::min(1.0, t / 0.001);
        // The pitch starts at about one and a half times hz and settles quickly, which gives the
        // knock its impact.
        s[at + i] += static_cast<float>(env * (std::sin(kTwoPi * hz * t * (1 + 0.5 * std::exp(-t * 60))) + noise_amount * lp));
    }
}

Audio Click(const Item& item) {
    const double hz = item.GetFloat("pitch", 1200);
    const double decay = item.GetFloat("decay", 60);
    const double noise = item.GetFloat("noise", 0.5f);
    const int count = item.GetInt("count", 1);
    const double interval = item.GetFloat("interval", 0.08f);
    const double drop = item.GetFloat("drop", 1.0f);
    std::vector<float> s;
    // Each repeat multiplies the pitch by drop: 1200 Hz with 0.5 gives 1200, 600, 300. The seed
    // changes too, so the noise edges differ.
    for (int i = 0; i < count; ++i)
        Knock(s, static_cast<size_t>(i * interval * kRate), hz * std::pow(drop, i), decay, noise, 99u + static_cast<uint32_t>(i));
    s.insert(s.end(), static_cast<size_t>(0.05 * kRate), 0.0f);
    return Finish(std::move(s), 1, 0.7f, item, -0.1f);
}

// Noise and pulses made seamless by folding the run-out back over the start.
Audio Ambience(const Item& item) {
    const std::string type = item.Get("type");
    const double length = item.GetFloat("length", 6);
    // The sound is made half a second longer than wanted; that extra part is the run-out used at
    // the end.
    const size_t n = static_cast<size_t>(length * kRate);
    const size_t fade = static_cast<size_t>(0.5 * kRate);
    std::vector<float> x(n + fade, 0.0f);
    Noise noise(static_cast<uint32_t>(item.GetInt("seed", 3)) * 747796405u + 1);
    auto white = [&] { return noise.Next(); };
    float lp1 = 0, lp2 = 0, brown = 0;
    Rng rng(static_cast<uint32_t>(item.GetInt("seed", 3)));
    if (type == "rain") {
        for (size_t i = 0; i < x.size(); ++i) {
            const float w = white();
            // A running average splits the noise into a high and a low part; rain is mostly the
            // high one.
            lp1 += (w - lp1) * 0.5f;
            x[i] = (w - lp1) * 0.25f + lp1 * 0.1f;
        }
        // Adds 40 drops per second of length. Their start stays 600 samples before the end, so the
        // 500 samples of a drop fit.
        for (int d = 0; d < static_cast<int>(length * 40); ++d) {
            const size_t at = static_cast<size_t>(rng.Range(0, static_cast<float>(x.size() - 600)));
            const double hz = rng.Range(1500, 4500);
            for (size_t i = 0; i < 500; ++i)
                x[at + i] += static_cast<float>(0.12 * std::exp(-static_cast<double>(i) / 60) * std::sin(kTwoPi * hz * i / kRate));
        }
    } else if (type == "waves" || type == "wind") {
        for (size_t i = 0; i < x.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            // A random walk gives a deep rumble. The clamp bounds it, and the factor just below 1
            // draws it back to zero.
            brown = std::clamp(brown + white() * 0.02f, -1.0f, 1.0f) * 0.999f;
            const float w = white();
            if (type == "waves") {
                lp1 += (w - lp1) * 0.08f;
                // Squaring halves the period of the sine, so a loop holds six swells, one a second
                // for 6 seconds. Being a whole number, they line up where the loop joins. The
                // level moves between 0.35 and 1.
                const double swell = 0.35 + 0.65 * std::pow(std::sin(kTwoPi * t / (length / 3) + 0.5), 2.0);
                x[i] = static_cast<float>((lp1 * 0.8 + brown * 0.5) * swell);
            } else {
                // The filter coefficient drifts between 0.03 and 0.08 in two cycles per loop. The
                // difference of the two filter stages keeps a band of the noise, whose pitch rises
                // and falls with it.
                const double centre = 0.03 + 0.05 * (0.5 + 0.5 * std::sin(kTwoPi * t / (length / 2)));
                lp1 += (w - lp1) * static_cast<float>(centre);
                lp2 += (lp1 - lp2) * static_cast<float>(centre);
                x[i] = (lp1 - lp2) * 6.0f + brown * 0.2f;
            }
        }
    } else if (type == "train") {
        for (size_t i = 0; i < x.size(); ++i) {
            brown = std::clamp(brown + white() * 0.03f, -1.0f, 1.0f) * 0.998f;
            lp1 += (brown - lp1) * 0.05f;
            x[i] = lp1 * 1.2f;
        }
        std::vector<float> clacks;
        // Pairs of clacks 0.16 seconds apart, repeated every 0.95 seconds. They run on through the
        // extra half second so that the run-out contains them as well.
        for (double t = 0.1; t < length + 0.5; t += 0.95) {
            Knock(clacks, static_cast<size_t>(t * kRate), 90, 25, 0.6, 5);
            Knock(clacks, static_cast<size_t>((t + 0.16) * kRate), 80, 25, 0.6, 6);
        }
        for (size_t i = 0; i < x.size() && i < clacks.size(); ++i) x[i] += clacks[i] * 0.5f;
    } else {
        item.Fail("type should be rain, waves, wind or train");
    }
    std::vector<float> s(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
    // At i = 0 the loop starts with the sample that follows its own last one, so the repeat has no
    // jump; then the run-out gives way to the real beginning. Square-root weights keep the
    // loudness of unrelated noise steady through the blend.
    for (size_t i = 0; i < fade; ++i) {
        const float w = static_cast<float>(i) / fade;
        s[i] = x[i] * std::sqrt(w) + x[n + i] * std::sqrt(1 - w);
    }
    return Finish(std::move(s), 1, item.GetFloat("level", 0.6f), item, -0.1f);
}

Audio Ticking(const Item& item) {
    const double interval = item.GetFloat("interval", 0.5f);
    const int ticks = item.GetInt("ticks", 4);
    // The length is a whole number of ticks, so the rhythm carries on when the loop repeats.
    std::vector<float> s(static_cast<size_t>(interval * ticks * kRate), 0.0f);
    for (int k = 0; k < ticks; ++k) {
        std::vector<float> one;
        // Even ticks are higher than odd ones, for a tick and a tock. Each is made in a buffer of
        // its own, since Knock would lengthen the loop.
        Knock(one, 0, k % 2 ? 1700 : 2300, 90, 0.8, 11u + static_cast<uint32_t>(k));
        const size_t at = static_cast<size_t>(k * interval * kRate);
        // The end of the last tick wraps round to the start of the loop.
        for (size_t i = 0; i < one.size(); ++i) s[(at + i) % s.size()] += one[i] * 0.6f;
    }
    // A low hum of the gears, in whole cycles over the loop.
    const double cycles = std::round(60 * interval * ticks);
    // About 60 Hz, rounded to whole cycles: 2 seconds hold 120, and 0.99 seconds hold 59 instead
    // of 59.4. The phase is taken from the position in the buffer, so the wave meets itself at the
    // join.
    for (size_t i = 0; i < s.size(); ++i)
        s[i] += static_cast<float>(0.05 * std::sin(kTwoPi * cycles * i / s.size()));
    return Finish(std::move(s), 1, 0.6f, item, -0.1f);
}

}  // namespace

// The kind must be one of the names below. An unknown one ends in Fail, which has to leave the
// function, as no value is returned after it.
Audio Synthesize(const Item& item) {
    const std::string kind = item.Get("kind");
    if (kind == "music") return Music(item);
    if (kind == "voice") return VoicePhrase(item);
    if (kind == "bell") return Bell(item);
    if (kind == "chime") return Chime(item);
    if (kind == "click") return Click(item);
    if (kind == "ambience") return Ambience(item);
    if (kind == "ticking") return Ticking(item);
    item.Fail("kind should be music, voice, bell, chime, click, ambience or ticking");
}

}  // namespace nesu::mkdemo
