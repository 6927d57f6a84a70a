// A whole process that renders N voices of one kind through the public API
// in non-real-time mode and writes the frames as a 16-bit stereo WAV file:
// the engine's side of bench/peers.py, which times it (user and system CPU
// of the process) beside a peer engine rendering the same voices.
//
//   zorv_voice_render <voice> <N> <seconds> <output.wav> [voices per circuit (1)]
//
// Voice k of N plays at f_k = 100 + 7k Hz with a level of scale/N *
// (1 - 0.5k/N) and, where it has a pan, at -0.8 + 1.6k/(N-1). Each voice is
// built as users build one: its units created in signal order (oscillator,
// envelope, filter, pan, output), wired, made the members of a circuit, their
// own tokens deleted (the circuit keeps them). A circuit holds one voice, or
// as many as the last argument says, listed voice after voice. The voices
// (bench/README.md has the table):
//   p1          WaveSine -> BusWriter, one bus read into the line output
//   p2          WaveSawtooth -> FilterBiquad (2 kHz lowpass) -> BusWriter
//   subtractive WaveBandSawtooth, its amplitude from a PlayerEnvelope ->
//               FilterStateVariable (Lowpass) -> MixPan -> LineOut
//   fm          WaveSine (2 f_k, deviation f_k Hz) -> MathAdd (+ f_k) ->
//               WaveSine's Frequency -> MixPan -> LineOut
//   square, pulse, impulse, triangle
//               WaveBand<kind> -> FilterStateVariable (Lowpass) -> MixPan -> LineOut
//   noise       NoiseWhite -> FilterOnePole -> MixPan -> LineOut
//   sample      PlayerSampleVarRate (a looped 1 s tone at rate 1 + k/N) -> MixPan -> LineOut
//   echo        WaveBandSawtooth, amplitude from a looped PlayerEnvelope ->
//               MathMultiplyAdd (feedback) -> DelayFixed -> MathMultiplyAdd (wet
//               + dry) -> MixPan -> LineOut
//   demo        the demo piece's voices: two leads of every three (envelope ->
//               WaveBandSawtooth -> FilterStateVariable swept by one LagLinear)
//               and a bass (envelope -> WaveBandTriangle), each -> MixPan -> two
//               BusWriters; the buses' readers -> an echo a side -> LineOut
//   additive    four WaveSine partials (f, 2f, 3f, 4f at 1, 1/2, 1/3, 1/4),
//               summed by a chain of MathAdds as a loop adds them -> MixPan -> LineOut
//   pad         a PlayerEnvelope (slow attack) on the amplitudes of three
//               WaveBandSawtooths detuned by -5, 0 and +5 cents -> two MathAdds ->
//               FilterBiquad (1200 Hz lowpass) -> MixPan -> LineOut
//   ringmod     WaveSine at f times WaveSine at 2f (MathMultiply) -> MixPan -> LineOut
//   tremolo     WaveSine at 5 Hz -> MathAdd (its depth about the level) ->
//               WaveTriangle's Amplitude -> MixPan -> LineOut
//   percussion  a short looped PlayerEnvelope (a hit every 0.25 s) on NoiseWhite's
//               amplitude -> FilterStateVariable (Bandpass, 1500 Hz) -> MixPan -> LineOut
//   pluck       PlayerSampleMono (a looped 0.5 s plucked 100 Hz tone) ->
//               FilterOneZero (its defaults) -> MixPan -> LineOut
//   chorus      WaveBandSawtooth -> DelayVariable (8 ms swept +-2 ms by a 0.3 Hz
//               WaveSine through a MathAdd) -> MathAdd (wet + dry) -> MixPan -> LineOut
//   glide       a 2 Hz WaveSquare -> MathAdd (a trill between f and 1.12 f) ->
//               LagExponential (10 ms) -> WaveBandSawtooth's Frequency ->
//               FilterStateVariable (Lowpass) -> MixPan -> LineOut
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "zorv.h"

namespace {
constexpr double kRate = 44100.0;
constexpr int32_t kTicksPerCall = 256;
constexpr int32_t kEchoFrames = 4410;  // 0.1 s
constexpr int32_t kSampleFrames = 44100;
constexpr int32_t kPluckFrames = 22050;  // 0.5 s
constexpr int32_t kChorusFrames = 2205;  // 50 ms of line

int32_t gStatus = 0;
// Calls made since the last tick. The FIFO to the ticks holds 1024 commands,
// and in non-real-time mode only a tick drains it: a call that finds it full
// fails. Each call posts at most one command, so a tick every 512 calls
// keeps room (DrainWhenNeeded).
int32_t gCallsSinceTick = 0;
constexpr int32_t kCallsPerDrain = 512;

// Remembers the first failure; every call goes through here.
int32_t Check(int32_t status, const char* what) {
    ++gCallsSinceTick;
    if (status < 0 && gStatus == 0) {
        std::fprintf(stderr, "zorv_voice_render: %s failed: %d %s\n", what, status, Zorv_ErrorCodeToText(status));
        gStatus = status;
    }
    return status;
}

int32_t Unit(int32_t kind, int32_t argument = 0) { return Check(Zorv_CreateUnit(kind, 0, argument), "create unit"); }
void Set(int32_t unit, int32_t port, double value, int32_t part = 0) {
    Check(Zorv_SetPort(unit, port, part, value), "set port");
}
void Connect(int32_t from, int32_t fromPort, int32_t to, int32_t toPort, int32_t fromPart = 0, int32_t toPart = 0) {
    Check(Zorv_ConnectUnits(from, fromPort, fromPart, to, toPort, toPart), "connect");
}

struct Voices {
    int n;
    double seconds;
    double Frequency(int k) const { return 100.0 + 7.0 * k; }
    double Level(double scale, int k) const { return scale / n * (1.0 - 0.5 * k / n); }
    double Pan(int k) const { return n > 1 ? -0.8 + 1.6 * k / (n - 1) : 0.0; }
};

// What the voices share, made before them.
struct Shared {
    int32_t reader = 0;      // p1, p2: the bus the writers add into
    int32_t envelope = 0;    // subtractive, echo: the envelope every player plays
    int32_t bassEnvelope = 0;
    int32_t sample = 0;      // sample: the tone
    int32_t sweep = 0;       // demo: the filters' frequency
    int32_t buses[2] = {0, 0};
    std::vector<int32_t> first;  // started before the voices, in this order
    std::vector<int32_t> after;  // started after the voices, in this order
    std::function<void(int32_t tick)> atStart = [](int32_t) {};  // timed changes from the start on
};

using Build = std::function<void(const Voices&, Shared&, int k, std::vector<int32_t>* units)>;

// The voice's sound -> MixPan -> LineOut.
void PanToLineOut(const Voices& v, int k, int32_t sound, int32_t soundPort, std::vector<int32_t>* units) {
    const int32_t pan = Unit(ZORV_UNIT_MIX_PAN);
    const int32_t out = Unit(ZORV_UNIT_LINE_OUT);
    Set(pan, ZORV_PORT_PAN, v.Pan(k));
    Connect(sound, soundPort, pan, ZORV_PORT_INPUT);
    for (int32_t side = 0; side < 2; ++side) Connect(pan, ZORV_PORT_OUTPUT, out, ZORV_PORT_INPUT, side, side);
    units->insert(units->end(), {pan, out});
}

int32_t Lowpass(int32_t source, double hz, double damping, std::vector<int32_t>* units) {
    const int32_t filter = Unit(ZORV_UNIT_FILTER_STATE_VARIABLE);
    Set(filter, ZORV_PORT_FREQUENCY, hz);
    Set(filter, ZORV_PORT_DAMPING, damping);
    Connect(source, ZORV_PORT_OUTPUT, filter, ZORV_PORT_INPUT);
    units->push_back(filter);
    return filter;
}

int32_t Oscillator(int32_t kind, double hz, double level, std::vector<int32_t>* units) {
    const int32_t osc = Unit(kind);
    Set(osc, ZORV_PORT_FREQUENCY, hz);
    Set(osc, ZORV_PORT_AMPLITUDE, level);
    units->push_back(osc);
    return osc;
}

// An envelope player at `level` shaping `target`'s amplitude, playing
// `envelope` (looped or not).
int32_t Envelope(int32_t envelope, int32_t frames, bool loop, double level, int32_t target,
                 std::vector<int32_t>* units) {
    const int32_t player = Unit(ZORV_UNIT_PLAYER_ENVELOPE);
    Set(player, ZORV_PORT_AMPLITUDE, level);
    Check(Zorv_QueueData(player, ZORV_PORT_DATA_QUEUE, envelope, 0, frames, loop ? ZORV_QUEUE_LOOP : 0), "queue");
    Connect(player, ZORV_PORT_OUTPUT, target, ZORV_PORT_AMPLITUDE);
    units->push_back(player);
    return player;
}

// A bilinear-transform lowpass at `hz`, Q = 1/sqrt(2), normalised by a0 and halved (the
// filter doubles its coefficients).
int32_t BiquadLowpass(int32_t source, double hz, std::vector<int32_t>* units) {
    const double w = 2.0 * 3.141592653589793 * hz / kRate;
    const double alpha = std::sin(w) / (2.0 * (1.0 / std::sqrt(2.0)));
    const double c = std::cos(w);
    const double a0 = 1.0 + alpha;
    const int32_t filter = Unit(ZORV_UNIT_FILTER_BIQUAD);
    Set(filter, ZORV_PORT_A0, (1.0 - c) / 2.0 / a0 / 2);
    Set(filter, ZORV_PORT_A1, (1.0 - c) / a0 / 2);
    Set(filter, ZORV_PORT_A2, (1.0 - c) / 2.0 / a0 / 2);
    Set(filter, ZORV_PORT_B1, -2.0 * c / a0 / 2);
    Set(filter, ZORV_PORT_B2, (1.0 - alpha) / a0 / 2);
    Connect(source, ZORV_PORT_OUTPUT, filter, ZORV_PORT_INPUT);
    units->push_back(filter);
    return filter;
}

// The reference voices: oscillator (-> biquad) -> bus writer.
void ReferenceVoice(bool filtered, const Voices& v, Shared& s, int k, std::vector<int32_t>* units) {
    int32_t last = Oscillator(filtered ? ZORV_UNIT_WAVE_SAWTOOTH : ZORV_UNIT_WAVE_SINE, v.Frequency(k),
                              v.Level(filtered ? 0.3 : 0.9, k), units);
    if (filtered) {
        last = BiquadLowpass(last, 2000.0, units);
    }
    const int32_t writer = Unit(ZORV_UNIT_BUS_WRITER);
    Connect(last, ZORV_PORT_OUTPUT, writer, ZORV_PORT_INPUT);
    Connect(writer, ZORV_PORT_BUS_OUT, s.reader, ZORV_PORT_BUS_IN);
    units->push_back(writer);
}

void ReferenceShared(const Voices&, Shared& s) {
    s.reader = Unit(ZORV_UNIT_BUS_READER);
    const int32_t out = Unit(ZORV_UNIT_LINE_OUT);
    for (int32_t side = 0; side < 2; ++side) Connect(s.reader, ZORV_PORT_OUTPUT, out, ZORV_PORT_INPUT, 0, side);
    s.after = {s.reader, out};
}

// Envelope frames: (duration in seconds, level) pairs.
int32_t MakeEnvelope(const std::vector<double>& frames) {
    const auto count = static_cast<int32_t>(frames.size() / 2);
    const int32_t envelope = Check(Zorv_CreateEnvelope(count), "create envelope");
    Check(Zorv_WriteEnvelope(envelope, 0, frames.data(), count), "write envelope");
    return envelope;
}

// A note held for the whole render: attack, decay, sustain, release.
std::vector<double> SustainedNote(double seconds) { return {0.01, 1.0, 0.2, 0.6, seconds, 0.6, 0.3, 0.0}; }
// A plucked note every half second, looped.
const std::vector<double> kPluck = {0.005, 1.0, 0.2, 0.0, 0.295, 0.0};
// The demo's notes, one a second, looped: lead and bass.
const std::vector<double> kLeadNote = {0.01, 0.5, 0.2, 0.3, 0.25, 0.3, 0.3, 0.0, 0.24, 0.0};
const std::vector<double> kBassNote = {0.05, 0.45, 0.3, 0.35, 0.25, 0.35, 0.4, 0.0};

void SubtractiveVoice(const Voices& v, Shared& s, int k, std::vector<int32_t>* units) {
    const int32_t saw = Oscillator(ZORV_UNIT_WAVE_BAND_SAWTOOTH, v.Frequency(k), 0.0, units);
    Envelope(s.envelope, 4, false, v.Level(0.9, k), saw, units);
    const int32_t filter = Lowpass(saw, 1500.0, 0.3, units);
    PanToLineOut(v, k, filter, ZORV_PORT_LOWPASS, units);
}

void FmVoice(const Voices& v, Shared&, int k, std::vector<int32_t>* units) {
    const double hz = v.Frequency(k);
    const int32_t modulator = Oscillator(ZORV_UNIT_WAVE_SINE, 2.0 * hz, hz, units);  // deviation in Hz
    const int32_t add = Unit(ZORV_UNIT_MATH_ADD);
    Connect(modulator, ZORV_PORT_OUTPUT, add, ZORV_PORT_INPUT_A);
    Set(add, ZORV_PORT_INPUT_B, hz);
    units->push_back(add);
    const int32_t carrier = Oscillator(ZORV_UNIT_WAVE_SINE, hz, v.Level(0.9, k), units);
    Connect(add, ZORV_PORT_OUTPUT, carrier, ZORV_PORT_FREQUENCY);
    PanToLineOut(v, k, carrier, ZORV_PORT_OUTPUT, units);
}

Build BandVoice(int32_t kind) {
    return [kind](const Voices& v, Shared&, int k, std::vector<int32_t>* units) {
        const int32_t osc = Oscillator(kind, v.Frequency(k), v.Level(0.5, k), units);
        if (kind == ZORV_UNIT_WAVE_BAND_PULSE) Set(osc, ZORV_PORT_WIDTH, 0.5);
        PanToLineOut(v, k, Lowpass(osc, 1500.0, 0.3, units), ZORV_PORT_LOWPASS, units);
    };
}

void NoiseVoice(const Voices& v, Shared&, int k, std::vector<int32_t>* units) {
    const int32_t noise = Unit(ZORV_UNIT_NOISE_WHITE);
    Set(noise, ZORV_PORT_AMPLITUDE, v.Level(0.9, k));
    const int32_t filter = Unit(ZORV_UNIT_FILTER_ONE_POLE);  // y = 0.1 x + 0.9 y1
    Set(filter, ZORV_PORT_A0, 0.1);
    Set(filter, ZORV_PORT_B1, -0.9);
    Connect(noise, ZORV_PORT_OUTPUT, filter, ZORV_PORT_INPUT);
    units->insert(units->end(), {noise, filter});
    PanToLineOut(v, k, filter, ZORV_PORT_OUTPUT, units);
}

// One second of a 100 Hz tone (harmonics 1, 1/2, 1/3), peak 1, as 16 bits.
void SampleShared(const Voices&, Shared& s) {
    std::vector<double> tone(kSampleFrames);
    double peak = 0.0;
    for (int j = 0; j < kSampleFrames; ++j) {
        double x = 0.0;
        for (int p = 1; p <= 3; ++p) x += std::sin(2.0 * 3.141592653589793 * 100.0 * p * j / kSampleFrames) / p;
        tone[j] = x;
        peak = std::max(peak, std::fabs(x));
    }
    std::vector<int16_t> frames(kSampleFrames);
    for (int j = 0; j < kSampleFrames; ++j) frames[j] = static_cast<int16_t>(std::lround(tone[j] / peak * 32767.0));
    s.sample = Check(Zorv_CreateSample(kSampleFrames, 1), "create sample");
    Check(Zorv_WriteSample(s.sample, 0, frames.data(), kSampleFrames), "write sample");
}

void SampleVoice(const Voices& v, Shared& s, int k, std::vector<int32_t>* units) {
    const int32_t player = Unit(ZORV_UNIT_PLAYER_SAMPLE_VAR_RATE);
    Set(player, ZORV_PORT_RATE, kRate * (1.0 + static_cast<double>(k) / v.n));
    Set(player, ZORV_PORT_AMPLITUDE, v.Level(0.9, k));
    Check(Zorv_QueueData(player, ZORV_PORT_DATA_QUEUE, s.sample, 0, kSampleFrames, ZORV_QUEUE_LOOP), "queue");
    units->push_back(player);
    PanToLineOut(v, k, player, ZORV_PORT_OUTPUT, units);
}

// feedback = delay * 0.4 + dry into the delay; out = delay * 0.45 + dry.
void EchoVoice(const Voices& v, Shared& s, int k, std::vector<int32_t>* units) {
    const int32_t saw = Oscillator(ZORV_UNIT_WAVE_BAND_SAWTOOTH, v.Frequency(k), 0.0, units);
    Envelope(s.envelope, 3, true, v.Level(0.5, k), saw, units);
    const int32_t feedback = Unit(ZORV_UNIT_MATH_MULTIPLY_ADD);
    const int32_t delay = Unit(ZORV_UNIT_DELAY_FIXED, kEchoFrames);
    const int32_t mix = Unit(ZORV_UNIT_MATH_MULTIPLY_ADD);
    Connect(delay, ZORV_PORT_OUTPUT, feedback, ZORV_PORT_INPUT_A);
    Set(feedback, ZORV_PORT_INPUT_B, 0.4);
    Connect(saw, ZORV_PORT_OUTPUT, feedback, ZORV_PORT_INPUT_C);
    Connect(feedback, ZORV_PORT_OUTPUT, delay, ZORV_PORT_INPUT);
    Connect(delay, ZORV_PORT_OUTPUT, mix, ZORV_PORT_INPUT_A);
    Set(mix, ZORV_PORT_INPUT_B, 0.45);
    Connect(saw, ZORV_PORT_OUTPUT, mix, ZORV_PORT_INPUT_C);
    units->insert(units->end(), {feedback, delay, mix});
    PanToLineOut(v, k, mix, ZORV_PORT_OUTPUT, units);
}

// The demo's shared part: the sweep (a coefficient F = 2 sin(pi f / rate)
// from about 280 Hz to 3550 Hz over the render), two buses and an echo a side.
void DemoShared(const Voices& v, Shared& s) {
    s.envelope = MakeEnvelope(kLeadNote);
    s.bassEnvelope = MakeEnvelope(kBassNote);
    s.sweep = Unit(ZORV_UNIT_LAG_LINEAR);
    Set(s.sweep, ZORV_PORT_RAMP_TIME, 0.01);
    Set(s.sweep, ZORV_PORT_INPUT, 0.04);
    Check(Zorv_SetPriority(s.sweep, 2), "priority");
    s.first = {s.sweep};
    s.atStart = [&v, &s](int32_t tick) {
        const auto up = tick + static_cast<int32_t>(std::lround(0.02 * kRate / ZORV_FRAMES_PER_TICK));
        Check(Zorv_SetPortAt(up, s.sweep, ZORV_PORT_RAMP_TIME, 0, v.seconds), "set ramp");
        Check(Zorv_SetPortAt(up, s.sweep, ZORV_PORT_INPUT, 0, 0.5), "set sweep");
    };
    const int32_t lineOut = Unit(ZORV_UNIT_LINE_OUT);
    const int32_t echoFrames[2] = {16538, 22050};
    std::vector<int32_t> order;
    for (int32_t side = 0; side < 2; ++side) {
        s.buses[side] = Unit(ZORV_UNIT_BUS_READER);
        Set(s.buses[side], ZORV_PORT_AMPLITUDE, 0.776);
        Check(Zorv_SetPriority(s.buses[side], 1), "priority");
        const int32_t feedback = Unit(ZORV_UNIT_MATH_MULTIPLY_ADD);
        const int32_t delay = Unit(ZORV_UNIT_DELAY_FIXED, echoFrames[side]);
        const int32_t out = Unit(ZORV_UNIT_MATH_MULTIPLY_ADD);
        Connect(delay, ZORV_PORT_OUTPUT, feedback, ZORV_PORT_INPUT_A);
        Set(feedback, ZORV_PORT_INPUT_B, 0.4);
        Connect(s.buses[side], ZORV_PORT_OUTPUT, feedback, ZORV_PORT_INPUT_C);
        Connect(feedback, ZORV_PORT_OUTPUT, delay, ZORV_PORT_INPUT);
        Connect(delay, ZORV_PORT_OUTPUT, out, ZORV_PORT_INPUT_A);
        Set(out, ZORV_PORT_INPUT_B, 0.45);
        Connect(s.buses[side], ZORV_PORT_OUTPUT, out, ZORV_PORT_INPUT_C);
        Connect(out, ZORV_PORT_OUTPUT, lineOut, ZORV_PORT_INPUT, 0, side);
        order.insert(order.end(), {feedback, delay, out});
    }
    order.push_back(lineOut);
    s.after = {s.buses[0], s.buses[1]};
    s.after.insert(s.after.end(), order.begin(), order.end());
}

// The demo's own order: envelope, oscillator, filter, pan, writers.
void DemoVoice(const Voices& v, Shared& s, int k, std::vector<int32_t>* units) {
    const bool lead = k % 3 != 2;
    const int32_t player = Unit(ZORV_UNIT_PLAYER_ENVELOPE);
    Set(player, ZORV_PORT_AMPLITUDE, v.Level(0.9, k));
    const int32_t envelope = lead ? s.envelope : s.bassEnvelope;
    Check(Zorv_QueueData(player, ZORV_PORT_DATA_QUEUE, envelope, 0, lead ? 5 : 4, ZORV_QUEUE_LOOP), "queue");
    units->push_back(player);
    const int32_t osc = Unit(lead ? ZORV_UNIT_WAVE_BAND_SAWTOOTH : ZORV_UNIT_WAVE_BAND_TRIANGLE);
    Set(osc, ZORV_PORT_FREQUENCY, v.Frequency(k));
    Connect(player, ZORV_PORT_OUTPUT, osc, ZORV_PORT_AMPLITUDE);
    units->push_back(osc);
    int32_t sound = osc;
    if (lead) {
        const int32_t filter = Unit(ZORV_UNIT_FILTER_STATE_VARIABLE);
        Set(filter, ZORV_PORT_DAMPING, 0.25);
        Connect(osc, ZORV_PORT_OUTPUT, filter, ZORV_PORT_INPUT);
        Connect(s.sweep, ZORV_PORT_OUTPUT, filter, ZORV_PORT_FREQUENCY);
        units->push_back(filter);
        sound = filter;
    }
    const int32_t pan = Unit(ZORV_UNIT_MIX_PAN);
    Set(pan, ZORV_PORT_PAN, v.Pan(k));
    Connect(sound, ZORV_PORT_OUTPUT, pan, ZORV_PORT_INPUT);
    units->push_back(pan);
    for (int32_t side = 0; side < 2; ++side) {
        const int32_t writer = Unit(ZORV_UNIT_BUS_WRITER);
        Connect(pan, ZORV_PORT_OUTPUT, writer, ZORV_PORT_INPUT, side, 0);
        Connect(writer, ZORV_PORT_BUS_OUT, s.buses[side], ZORV_PORT_BUS_IN);
        units->push_back(writer);
    }
}


// A MathAdd of a's and b's outputs.
int32_t Add(int32_t a, int32_t b, std::vector<int32_t>* units) {
    const int32_t add = Unit(ZORV_UNIT_MATH_ADD);
    Connect(a, ZORV_PORT_OUTPUT, add, ZORV_PORT_INPUT_A);
    Connect(b, ZORV_PORT_OUTPUT, add, ZORV_PORT_INPUT_B);
    units->push_back(add);
    return add;
}

// A MathAdd of source's output and a constant.
int32_t Offset(int32_t source, double constant, std::vector<int32_t>* units) {
    const int32_t add = Unit(ZORV_UNIT_MATH_ADD);
    Connect(source, ZORV_PORT_OUTPUT, add, ZORV_PORT_INPUT_A);
    Set(add, ZORV_PORT_INPUT_B, constant);
    units->push_back(add);
    return add;
}

// Partials added one by one, as a loop over them builds the voice.
void AdditiveVoice(const Voices& v, Shared&, int k, std::vector<int32_t>* units) {
    int32_t sum = 0;
    for (int p = 1; p <= 4; ++p) {
        const int32_t partial = Oscillator(ZORV_UNIT_WAVE_SINE, p * v.Frequency(k), v.Level(0.45, k) / p, units);
        sum = p == 1 ? partial : Add(sum, partial, units);
    }
    PanToLineOut(v, k, sum, ZORV_PORT_OUTPUT, units);
}

// A slow attack, a held note, a release at the end.
std::vector<double> PadNote(double seconds) { return {0.3, 1.0, 0.5, 0.7, seconds, 0.7, 0.3, 0.0}; }
constexpr double kPadDetune[3] = {0.99712, 1.0, 1.00289};  // -5, 0, +5 cents

void PadVoice(const Voices& v, Shared& s, int k, std::vector<int32_t>* units) {
    const int32_t player = Unit(ZORV_UNIT_PLAYER_ENVELOPE);
    Set(player, ZORV_PORT_AMPLITUDE, v.Level(0.25, k));
    Check(Zorv_QueueData(player, ZORV_PORT_DATA_QUEUE, s.envelope, 0, 4, 0), "queue");
    units->push_back(player);
    int32_t sum = 0;
    for (int i = 0; i < 3; ++i) {
        const int32_t saw = Oscillator(ZORV_UNIT_WAVE_BAND_SAWTOOTH, v.Frequency(k) * kPadDetune[i], 0.0, units);
        Connect(player, ZORV_PORT_OUTPUT, saw, ZORV_PORT_AMPLITUDE);
        sum = i == 0 ? saw : Add(sum, saw, units);
    }
    PanToLineOut(v, k, BiquadLowpass(sum, 1200.0, units), ZORV_PORT_OUTPUT, units);
}

void RingModVoice(const Voices& v, Shared&, int k, std::vector<int32_t>* units) {
    const int32_t carrier = Oscillator(ZORV_UNIT_WAVE_SINE, v.Frequency(k), v.Level(0.9, k), units);
    const int32_t modulator = Unit(ZORV_UNIT_WAVE_SINE);
    Set(modulator, ZORV_PORT_FREQUENCY, 2.0 * v.Frequency(k));
    units->push_back(modulator);
    const int32_t ring = Unit(ZORV_UNIT_MATH_MULTIPLY);
    Connect(carrier, ZORV_PORT_OUTPUT, ring, ZORV_PORT_INPUT_A);
    Connect(modulator, ZORV_PORT_OUTPUT, ring, ZORV_PORT_INPUT_B);
    units->push_back(ring);
    PanToLineOut(v, k, ring, ZORV_PORT_OUTPUT, units);
}

// The amplitude swings between 0.4 and 1 of the level, five times a second.
void TremoloVoice(const Voices& v, Shared&, int k, std::vector<int32_t>* units) {
    const int32_t lfo = Oscillator(ZORV_UNIT_WAVE_SINE, 5.0, v.Level(0.3 * 0.9, k), units);
    const int32_t depth = Offset(lfo, v.Level(0.7 * 0.9, k), units);
    const int32_t tri = Unit(ZORV_UNIT_WAVE_TRIANGLE);
    Set(tri, ZORV_PORT_FREQUENCY, v.Frequency(k));
    Connect(depth, ZORV_PORT_OUTPUT, tri, ZORV_PORT_AMPLITUDE);
    units->push_back(tri);
    PanToLineOut(v, k, tri, ZORV_PORT_OUTPUT, units);
}

// A hit every quarter second: 2 ms up, 100 ms down, silence.
const std::vector<double> kHit = {0.002, 1.0, 0.1, 0.0, 0.148, 0.0};

void PercussionVoice(const Voices& v, Shared& s, int k, std::vector<int32_t>* units) {
    const int32_t noise = Unit(ZORV_UNIT_NOISE_WHITE);
    units->push_back(noise);
    Envelope(s.envelope, 3, true, v.Level(0.5, k), noise, units);
    const int32_t filter = Unit(ZORV_UNIT_FILTER_STATE_VARIABLE);
    Set(filter, ZORV_PORT_FREQUENCY, 1500.0);
    Set(filter, ZORV_PORT_DAMPING, 0.5);
    Connect(noise, ZORV_PORT_OUTPUT, filter, ZORV_PORT_INPUT);
    units->push_back(filter);
    PanToLineOut(v, k, filter, ZORV_PORT_BANDPASS, units);
}

// A plucked 100 Hz tone of half a second: six harmonics at 1/p, each
// decaying faster than the one below, peak 1, as 16 bits (the peer loads the
// same frames from a WAV file its score writes).
std::vector<int16_t> PluckFrames() {
    std::vector<double> tone(kPluckFrames);
    double peak = 0.0;
    for (int j = 0; j < kPluckFrames; ++j) {
        const double t = j / kRate;
        double x = 0.0;
        for (int p = 1; p <= 6; ++p) {
            x += std::exp(-4.0 * p * t) * std::sin(2.0 * 3.141592653589793 * 100.0 * p * t) / p;
        }
        tone[j] = x;
        peak = std::max(peak, std::fabs(x));
    }
    std::vector<int16_t> frames(kPluckFrames);
    for (int j = 0; j < kPluckFrames; ++j) frames[j] = static_cast<int16_t>(std::lround(tone[j] / peak * 32767.0));
    return frames;
}

void PluckShared(const Voices&, Shared& s) {
    const std::vector<int16_t> frames = PluckFrames();
    s.sample = Check(Zorv_CreateSample(kPluckFrames, 1), "create sample");
    Check(Zorv_WriteSample(s.sample, 0, frames.data(), kPluckFrames), "write sample");
}

void PluckVoice(const Voices& v, Shared& s, int k, std::vector<int32_t>* units) {
    const int32_t player = Unit(ZORV_UNIT_PLAYER_SAMPLE_MONO);
    Set(player, ZORV_PORT_AMPLITUDE, v.Level(0.9, k));
    Check(Zorv_QueueData(player, ZORV_PORT_DATA_QUEUE, s.sample, 0, kPluckFrames, ZORV_QUEUE_LOOP), "queue");
    units->push_back(player);
    const int32_t filter = Unit(ZORV_UNIT_FILTER_ONE_ZERO);
    Connect(player, ZORV_PORT_OUTPUT, filter, ZORV_PORT_INPUT);
    units->push_back(filter);
    PanToLineOut(v, k, filter, ZORV_PORT_OUTPUT, units);
}

void ChorusVoice(const Voices& v, Shared&, int k, std::vector<int32_t>* units) {
    const int32_t saw = Oscillator(ZORV_UNIT_WAVE_BAND_SAWTOOTH, v.Frequency(k), v.Level(0.4, k), units);
    const int32_t lfo = Oscillator(ZORV_UNIT_WAVE_SINE, 0.3, 0.002, units);
    const int32_t time = Offset(lfo, 0.008, units);
    const int32_t delay = Unit(ZORV_UNIT_DELAY_VARIABLE, kChorusFrames);
    Connect(saw, ZORV_PORT_OUTPUT, delay, ZORV_PORT_INPUT);
    Connect(time, ZORV_PORT_OUTPUT, delay, ZORV_PORT_DELAY_TIME);
    units->push_back(delay);
    PanToLineOut(v, k, Add(delay, saw, units), ZORV_PORT_OUTPUT, units);
}

void GlideVoice(const Voices& v, Shared&, int k, std::vector<int32_t>* units) {
    const double hz = v.Frequency(k);
    const int32_t trill = Oscillator(ZORV_UNIT_WAVE_SQUARE, 2.0, 0.06 * hz, units);
    const int32_t target = Offset(trill, 1.06 * hz, units);
    const int32_t lag = Unit(ZORV_UNIT_LAG_EXPONENTIAL);
    Set(lag, ZORV_PORT_HALF_LIFE, 0.01);
    Connect(target, ZORV_PORT_OUTPUT, lag, ZORV_PORT_INPUT);
    units->push_back(lag);
    const int32_t saw = Oscillator(ZORV_UNIT_WAVE_BAND_SAWTOOTH, hz, v.Level(0.5, k), units);
    Connect(lag, ZORV_PORT_OUTPUT, saw, ZORV_PORT_FREQUENCY);
    PanToLineOut(v, k, Lowpass(saw, 1500.0, 0.3, units), ZORV_PORT_LOWPASS, units);
}

struct VoiceKind {
    std::function<void(const Voices&, Shared&)> shared;
    Build build;
    int32_t priority;
};

std::map<std::string, VoiceKind> Kinds() {
    using namespace std::placeholders;
    const auto none = [](const Voices&, Shared&) {};
    const auto sustained = [](const Voices& v, Shared& s) { s.envelope = MakeEnvelope(SustainedNote(v.seconds)); };
    const auto pluck = [](const Voices&, Shared& s) { s.envelope = MakeEnvelope(kPluck); };
    return {
        {"p1", {ReferenceShared, std::bind(ReferenceVoice, false, _1, _2, _3, _4), 0}},
        {"p2", {ReferenceShared, std::bind(ReferenceVoice, true, _1, _2, _3, _4), 0}},
        {"subtractive", {sustained, SubtractiveVoice, 0}},
        {"fm", {none, FmVoice, 0}},
        {"square", {none, BandVoice(ZORV_UNIT_WAVE_BAND_SQUARE), 0}},
        {"pulse", {none, BandVoice(ZORV_UNIT_WAVE_BAND_PULSE), 0}},
        {"impulse", {none, BandVoice(ZORV_UNIT_WAVE_BAND_IMPULSE), 0}},
        {"triangle", {none, BandVoice(ZORV_UNIT_WAVE_BAND_TRIANGLE), 0}},
        {"noise", {none, NoiseVoice, 0}},
        {"sample", {SampleShared, SampleVoice, 0}},
        {"echo", {pluck, EchoVoice, 0}},
        {"demo", {DemoShared, DemoVoice, 2}},
        {"additive", {none, AdditiveVoice, 0}},
        {"pad", {[](const Voices& v, Shared& s) { s.envelope = MakeEnvelope(PadNote(v.seconds)); }, PadVoice, 0}},
        {"ringmod", {none, RingModVoice, 0}},
        {"tremolo", {none, TremoloVoice, 0}},
        {"percussion", {[](const Voices&, Shared& s) { s.envelope = MakeEnvelope(kHit); }, PercussionVoice, 0}},
        {"pluck", {PluckShared, PluckVoice, 0}},
        {"chorus", {none, ChorusVoice, 0}},
        {"glide", {none, GlideVoice, 0}},
    };
}

// One tick, its frames dropped, when the FIFO may be half full (nothing of
// the voices runs yet).
void DrainWhenNeeded() {
    if (gCallsSinceTick < kCallsPerDrain) return;
    int16_t frames[2 * ZORV_FRAMES_PER_TICK];
    Check(Zorv_RenderTicks(1, nullptr, frames), "render");
    gCallsSinceTick = 0;
}

// Builds the voices, then starts everything at one tick, so that they all
// begin together; returns that tick, or a negative status.
int32_t BuildVoices(const VoiceKind& kind, const Voices& v, int perCircuit) {
    Shared s;
    kind.shared(v, s);
    std::vector<int32_t> circuits;
    for (int first = 0; first < v.n && gStatus == 0; first += perCircuit) {
        std::vector<int32_t> units;
        for (int k = first; k < v.n && k < first + perCircuit; ++k) {
            DrainWhenNeeded();
            kind.build(v, s, k, &units);
        }
        DrainWhenNeeded();
        if (gStatus != 0) break;
        const int32_t circuit =
            Check(Zorv_CreateCircuit(units.data(), static_cast<uint32_t>(units.size()), 0), "create circuit");
        for (int32_t unit : units) {
            DrainWhenNeeded();
            Check(Zorv_Delete(unit), "delete");
        }
        if (kind.priority != 0) Check(Zorv_SetPriority(circuit, kind.priority), "priority");
        circuits.push_back(circuit);
    }
    // Far enough ahead for the drains that the starts themselves need.
    const int32_t tick = Zorv_GetTickCount() + 4 + static_cast<int32_t>(circuits.size()) / kCallsPerDrain;
    s.atStart(tick);
    std::vector<int32_t> starts = s.first;
    starts.insert(starts.end(), circuits.begin(), circuits.end());
    starts.insert(starts.end(), s.after.begin(), s.after.end());
    for (int32_t unit : starts) {
        DrainWhenNeeded();
        Check(Zorv_StartUnitAt(tick, unit), "start");
    }
    for (int32_t data : {s.envelope, s.bassEnvelope, s.sample}) {
        if (data > 0) Check(Zorv_Delete(data), "delete data");  // the queues keep what they play
    }
    return gStatus == 0 ? tick : gStatus;
}

void PutLittleEndian(std::FILE* file, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((value >> (8 * i)) & 0xff), file);
}

void WriteWavHeader(std::FILE* file, uint32_t frames) {
    const uint32_t dataBytes = frames * 4;
    std::fputs("RIFF", file);
    PutLittleEndian(file, 36 + dataBytes, 4);
    std::fputs("WAVEfmt ", file);
    PutLittleEndian(file, 16, 4);
    PutLittleEndian(file, 1, 2);  // PCM
    PutLittleEndian(file, 2, 2);  // stereo
    PutLittleEndian(file, static_cast<uint32_t>(kRate), 4);
    PutLittleEndian(file, static_cast<uint32_t>(kRate) * 4, 4);
    PutLittleEndian(file, 4, 2);
    PutLittleEndian(file, 16, 2);
    std::fputs("data", file);
    PutLittleEndian(file, dataBytes, 4);
}

bool Skip(int32_t ticks) {
    std::vector<int16_t> frames(2 * ZORV_FRAMES_PER_TICK);
    for (int32_t t = 0; t < ticks; ++t) {
        if (Check(Zorv_RenderTicks(1, nullptr, frames.data()), "render") != 1) return false;
    }
    return true;
}

// Renders `ticks` ticks a batch at a time into the file.
bool Render(std::FILE* file, int32_t ticks) {
    static_assert(std::endian::native == std::endian::little, "the WAV frames are written as the engine gives them");
    std::vector<int16_t> frames(static_cast<size_t>(kTicksPerCall) * 2 * ZORV_FRAMES_PER_TICK);
    for (int32_t done = 0; done < ticks;) {
        const int32_t count = std::min(kTicksPerCall, ticks - done);
        if (Check(Zorv_RenderTicks(count, nullptr, frames.data()), "render") != count) return false;
        const size_t values = static_cast<size_t>(count) * 2 * ZORV_FRAMES_PER_TICK;
        if (std::fwrite(frames.data(), sizeof(int16_t), values, file) != values) return false;
        done += count;
    }
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    const std::map<std::string, VoiceKind> kinds = Kinds();
    if (argc < 5 || kinds.count(argv[1]) == 0 || std::atoi(argv[2]) < 1 || std::atof(argv[3]) <= 0.0) {
        std::fprintf(stderr, "usage: zorv_voice_render <voice> <N> <seconds> <output.wav> [voices per circuit]\n"
                             "voices:");
        for (const auto& kind : kinds) std::fprintf(stderr, " %s", kind.first.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    const Voices voices{std::atoi(argv[2]), std::atof(argv[3])};
    const int perCircuit = argc > 5 ? std::max(1, std::atoi(argv[5])) : 1;
    const auto ticks = static_cast<int32_t>(std::lround(voices.seconds * kRate / ZORV_FRAMES_PER_TICK));
    std::FILE* file = std::fopen(argv[4], "wb");
    if (file == nullptr) {
        std::perror(argv[4]);
        return 1;
    }
    WriteWavHeader(file, static_cast<uint32_t>(ticks) * ZORV_FRAMES_PER_TICK);
    Zorv_SetTrace(0);
    bool ok = Check(Zorv_StartEngine(ZORV_START_NON_REAL_TIME, kRate), "start") >= 0;
    const int32_t start = ok ? BuildVoices(kinds.at(argv[1]), voices, perCircuit) : -1;
    // The ticks before the start, dropped; then the render from the start on.
    ok = ok && start >= 0 && Skip(start - Zorv_GetTickCount()) && Render(file, ticks);
    ok = Check(Zorv_CheckEngineErrors(), "engine") >= 0 && ok;
    const int32_t live = Zorv_StopEngine();
    if (live != 0) std::fprintf(stderr, "zorv_voice_render: %d allocations left live\n", live);
    ok = std::fclose(file) == 0 && ok;
    return ok && live == 0 ? 0 : 1;
}
