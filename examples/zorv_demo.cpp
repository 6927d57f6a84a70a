// The main job: a short piece built through the public C API, rendered in
// non-real-time mode into the program's own buffer (pull mode) and written
// as a 16-bit stereo WAV file; with --play it is then played in real time.
//
// The piece: an eight-note melody on two voices, each a band-limited
// sawtooth through a state-variable filter whose frequency one linear lag
// sweeps up over the melody and down again; a bass line on a band-limited
// triangle. Every note has its own envelope. The voices are panned onto a
// stereo pair of buses, and each side of the mix runs through an echo on a
// delay line, fed back at a little under half level, before the line output.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zorv.h"

namespace {

constexpr double kFrameRate = 44100.0;
constexpr int32_t kFramesPerTick = ZORV_FRAMES_PER_TICK;
constexpr double kBeatsPerMinute = 120.0;
constexpr double kLengthSeconds = 6.0;
constexpr int32_t kTicksPerRender = 256;  // one pull-mode call: about 0.37 s
constexpr double kMasterLevel = 0.776;    // the bus readers' level: a peak of about -1 dBFS

struct Options {
    std::string output = "demo.wav";
    bool play = false;
};

struct Note {
    double beat;    // when it starts
    double beats;   // how long it is held, before its release
    int32_t pitch;  // note number, 69 = 440 Hz
    double pan;     // -1 left .. +1 right
};

// The melody alternates between two lead voices, so that a release rings on
// under the next note; the bass has a voice of its own.
const Note kMelody[] = {
    {0.0, 0.75, 69, -0.3}, {1.0, 0.5, 72, 0.3}, {1.5, 0.5, 76, -0.2}, {2.0, 1.0, 74, 0.2},
    {3.0, 0.5, 72, -0.3},  {3.5, 0.5, 71, 0.3}, {4.0, 0.5, 67, -0.1}, {4.5, 1.5, 69, 0.0},
};
const Note kBass[] = {{0.0, 1.75, 45, 0.0}, {2.0, 1.75, 41, 0.0}, {4.0, 2.0, 45, 0.0}};

// Envelopes: (duration in seconds, level reached) pairs; the hold lasts the note.
constexpr double kLeadAttack[] = {0.01, 0.5, 0.2, 0.3};
constexpr double kLeadRelease[] = {0.3, 0.0};
constexpr double kBassAttack[] = {0.05, 0.45, 0.3, 0.35};
constexpr double kBassRelease[] = {0.4, 0.0};

// The filter sweep as state-variable coefficients F = 2 sin(pi f / rate):
// 0.04 is about 280 Hz, 0.5 about 3550 Hz, 0.06 about 420 Hz.
constexpr double kSweepStart = 0.04;
constexpr double kSweepTop = 0.5;
constexpr double kSweepEnd = 0.06;
constexpr double kDamping = 0.25;

// The echo of each side: its delay in frames, and how much of it is fed back
// and how much is heard. The feedback ends before the piece does, so that the
// echoes die away into silence.
constexpr int32_t kEchoFrames[2] = {16538, 22050};  // 0.375 s and 0.5 s
constexpr double kFeedback = 0.4;
constexpr double kWet = 0.45;
constexpr double kFeedbackEnds = 4.8;  // seconds

// The frequency ratios of the 12 semitones, 2^(k/12), each the nearest double.
constexpr double kSemitones[12] = {
    1.0, 1.0594630943592953, 1.122462048309373, 1.189207115002721,
    1.2599210498948732, 1.3348398541700344, 1.4142135623730951, 1.4983070768766815,
    1.5874010519681996, 1.681792830507429, 1.7817974362806785, 1.887748625363387,
};

int32_t gStatus = 0;

// Remembers the first failure; every call of the demo goes through here.
int32_t Check(int32_t status, const char* what) {
    if (status < 0 && gStatus == 0) {
        std::fprintf(stderr, "zorv_demo: %s failed: %d %s\n", what, status, Zorv_ErrorCodeToText(status));
        gStatus = status;
    }
    return status;
}

int32_t TickAt(double seconds) { return static_cast<int32_t>(std::lround(seconds * kFrameRate / kFramesPerTick)); }
double SecondsOf(double beats) { return beats * 60.0 / kBeatsPerMinute; }

// 440 Hz times the semitone's ratio, scaled by whole octaves (exactly).
double Hz(int32_t note) {
    const int32_t fromA = note - 69;
    const int32_t octave = fromA >= 0 ? fromA / 12 : -((11 - fromA) / 12);
    return std::ldexp(440.0 * kSemitones[fromA - 12 * octave], octave);
}

int32_t Unit(int32_t kind, const char* what, int32_t argument = 0) {
    return Check(Zorv_CreateUnit(kind, 0, argument), what);
}

void Connect(int32_t from, int32_t fromPort, int32_t fromPart, int32_t to, int32_t toPort, int32_t toPart) {
    Check(Zorv_ConnectUnits(from, fromPort, fromPart, to, toPort, toPart), "connect");
}

// A voice: an envelope player shaping an oscillator (through a filter for
// the lead), a pan and two bus writers, computed in that order as a circuit.
struct Voice {
    int32_t envelope, oscillator, pan, circuit;
};

Voice MakeVoice(int32_t wave, int32_t sweep, const int32_t buses[2]) {
    Voice v{};
    v.envelope = Unit(ZORV_UNIT_PLAYER_ENVELOPE, "create envelope player");
    v.oscillator = Unit(wave, "create oscillator");
    v.pan = Unit(ZORV_UNIT_MIX_PAN, "create pan");
    const int32_t writers[2] = {Unit(ZORV_UNIT_BUS_WRITER, "create bus writer"),
                                Unit(ZORV_UNIT_BUS_WRITER, "create bus writer")};
    Connect(v.envelope, ZORV_PORT_OUTPUT, 0, v.oscillator, ZORV_PORT_AMPLITUDE, 0);
    std::vector<int32_t> members = {v.envelope, v.oscillator};
    int32_t sound = v.oscillator;
    if (sweep != 0) {
        const int32_t filter = Unit(ZORV_UNIT_FILTER_STATE_VARIABLE, "create filter");
        Check(Zorv_SetPort(filter, ZORV_PORT_DAMPING, 0, kDamping), "set damping");
        Connect(v.oscillator, ZORV_PORT_OUTPUT, 0, filter, ZORV_PORT_INPUT, 0);
        Connect(sweep, ZORV_PORT_OUTPUT, 0, filter, ZORV_PORT_FREQUENCY, 0);
        members.push_back(filter);
        sound = filter;
    }
    Connect(sound, ZORV_PORT_OUTPUT, 0, v.pan, ZORV_PORT_INPUT, 0);
    members.push_back(v.pan);
    for (int32_t side = 0; side < 2; ++side) {
        Connect(v.pan, ZORV_PORT_OUTPUT, side, writers[side], ZORV_PORT_INPUT, 0);
        Connect(writers[side], ZORV_PORT_BUS_OUT, 0, buses[side], ZORV_PORT_BUS_IN, 0);
        members.push_back(writers[side]);
    }
    v.circuit = Check(Zorv_CreateCircuit(members.data(), static_cast<uint32_t>(members.size()), 0), "create voice");
    Check(Zorv_SetPriority(v.circuit, 2), "set voice priority");  // before the buses are read
    return v;
}

// One envelope per note: the attack pairs, a hold as long as the note, the
// release. The queue keeps the envelope until it has played.
void PlayNote(const Voice& voice, const Note& note, const double* attack, const double* release) {
    const int32_t on = TickAt(SecondsOf(note.beat));
    const double frames[] = {attack[0], attack[1], attack[2],  attack[3],
                             SecondsOf(note.beats), attack[3], release[0], release[1]};
    const int32_t envelope = Check(Zorv_CreateEnvelope(4), "create envelope");
    Check(Zorv_WriteEnvelope(envelope, 0, frames, 4), "write envelope");
    Check(Zorv_SetPortAt(on, voice.oscillator, ZORV_PORT_FREQUENCY, 0, Hz(note.pitch)), "set frequency");
    Check(Zorv_SetPortAt(on, voice.pan, ZORV_PORT_PAN, 0, note.pan), "set pan");
    Check(Zorv_QueueDataAt(on, voice.envelope, ZORV_PORT_DATA_QUEUE, envelope, 0, 4, 0), "queue envelope");
    Check(Zorv_Delete(envelope), "delete envelope");
}

// The sweep: a linear lag whose output is the filters' coefficient.
int32_t MakeSweep() {
    const int32_t sweep = Unit(ZORV_UNIT_LAG_LINEAR, "create sweep");
    Check(Zorv_SetPort(sweep, ZORV_PORT_RAMP_TIME, 0, 0.01), "set ramp");
    Check(Zorv_SetPort(sweep, ZORV_PORT_INPUT, 0, kSweepStart), "set sweep");
    const int32_t up = TickAt(0.02);
    const int32_t down = TickAt(SecondsOf(6.0));
    Check(Zorv_SetPortAt(up, sweep, ZORV_PORT_RAMP_TIME, 0, SecondsOf(6.0) - 0.02), "set ramp");
    Check(Zorv_SetPortAt(up, sweep, ZORV_PORT_INPUT, 0, kSweepTop), "set sweep");
    Check(Zorv_SetPortAt(down, sweep, ZORV_PORT_RAMP_TIME, 0, 2.0), "set ramp");
    Check(Zorv_SetPortAt(down, sweep, ZORV_PORT_INPUT, 0, kSweepEnd), "set sweep");
    Check(Zorv_SetPriority(sweep, 2), "set sweep priority");
    return sweep;
}

// One side's echo after its bus reader: feedback = delay * kFeedback + dry
// into the delay line; out = delay * kWet + dry into the line output.
void MakeEcho(int32_t bus, int32_t delayFrames, int32_t lineOut, int32_t side, std::vector<int32_t>& order) {
    const int32_t feedback = Unit(ZORV_UNIT_MATH_MULTIPLY_ADD, "create feedback");
    const int32_t delay = Unit(ZORV_UNIT_DELAY_FIXED, "create delay", delayFrames);
    const int32_t out = Unit(ZORV_UNIT_MATH_MULTIPLY_ADD, "create echo mix");
    Connect(delay, ZORV_PORT_OUTPUT, 0, feedback, ZORV_PORT_INPUT_A, 0);
    Check(Zorv_SetPort(feedback, ZORV_PORT_INPUT_B, 0, kFeedback), "set feedback");
    Connect(bus, ZORV_PORT_OUTPUT, 0, feedback, ZORV_PORT_INPUT_C, 0);
    Connect(feedback, ZORV_PORT_OUTPUT, 0, delay, ZORV_PORT_INPUT, 0);
    Connect(delay, ZORV_PORT_OUTPUT, 0, out, ZORV_PORT_INPUT_A, 0);
    Check(Zorv_SetPort(out, ZORV_PORT_INPUT_B, 0, kWet), "set echo level");
    Connect(bus, ZORV_PORT_OUTPUT, 0, out, ZORV_PORT_INPUT_C, 0);
    Connect(out, ZORV_PORT_OUTPUT, 0, lineOut, ZORV_PORT_INPUT, side);
    Check(Zorv_SetPortAt(TickAt(kFeedbackEnds), feedback, ZORV_PORT_INPUT_B, 0, 0.0), "end feedback");
    order.insert(order.end(), {feedback, delay, out});
}

// Builds the piece on a started non-real-time engine and renders it into
// the program's buffer, a batch of ticks per call.
std::vector<int16_t> Render() {
    const int32_t buses[2] = {Unit(ZORV_UNIT_BUS_READER, "create bus reader"),
                              Unit(ZORV_UNIT_BUS_READER, "create bus reader")};
    const int32_t lineOut = Unit(ZORV_UNIT_LINE_OUT, "create line out");
    std::vector<int32_t> order;  // units of priority 0, in the order they compute
    for (int32_t side = 0; side < 2; ++side) {
        Check(Zorv_SetPort(buses[side], ZORV_PORT_AMPLITUDE, 0, kMasterLevel), "set level");
        Check(Zorv_SetPriority(buses[side], 1), "set bus priority");  // after the voices, before the echoes
        MakeEcho(buses[side], kEchoFrames[side], lineOut, side, order);
    }
    order.push_back(lineOut);

    const int32_t sweep = MakeSweep();
    const Voice leads[2] = {MakeVoice(ZORV_UNIT_WAVE_BAND_SAWTOOTH, sweep, buses),
                            MakeVoice(ZORV_UNIT_WAVE_BAND_SAWTOOTH, sweep, buses)};
    const Voice bass = MakeVoice(ZORV_UNIT_WAVE_BAND_TRIANGLE, 0, buses);
    int index = 0;
    for (const Note& note : kMelody) PlayNote(leads[index++ % 2], note, kLeadAttack, kLeadRelease);
    for (const Note& note : kBass) PlayNote(bass, note, kBassAttack, kBassRelease);

    // Everything runs from tick 0: a voice whose envelope has ended is silent.
    Check(Zorv_StartUnitAt(0, sweep), "start sweep");
    for (const Voice& voice : {leads[0], leads[1], bass}) Check(Zorv_StartUnitAt(0, voice.circuit), "start voice");
    for (int32_t bus : buses) Check(Zorv_StartUnitAt(0, bus), "start bus reader");
    for (int32_t unit : order) Check(Zorv_StartUnitAt(0, unit), "start");

    const int32_t ticks = TickAt(kLengthSeconds);
    std::vector<int16_t> frames(static_cast<size_t>(ticks) * 2 * kFramesPerTick);
    for (int32_t done = 0; done < ticks && gStatus == 0;) {
        const int32_t count = std::min(kTicksPerRender, ticks - done);
        done += Check(Zorv_RenderTicks(count, nullptr, &frames[static_cast<size_t>(done) * 2 * kFramesPerTick]),
                      "render");
    }
    return frames;
}

void PutLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& frames, int32_t rate) {
    const uint32_t dataBytes = static_cast<uint32_t>(frames.size() * sizeof(int16_t));
    std::vector<uint8_t> header;
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    PutLittleEndian(header, 36 + dataBytes, 4);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLittleEndian(header, 16, 4);
    PutLittleEndian(header, 1, 2);             // PCM
    PutLittleEndian(header, 2, 2);             // stereo
    PutLittleEndian(header, static_cast<uint32_t>(rate), 4);
    PutLittleEndian(header, static_cast<uint32_t>(rate) * 4, 4);
    PutLittleEndian(header, 4, 2);             // bytes per frame
    PutLittleEndian(header, 16, 2);            // bits per sample
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    PutLittleEndian(header, dataBytes, 4);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    std::vector<uint8_t> samples;
    samples.reserve(dataBytes);
    for (int16_t s : frames) PutLittleEndian(samples, static_cast<uint16_t>(s), 2);
    const bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size() &&
                    std::fwrite(samples.data(), 1, samples.size(), file) == samples.size();
    return std::fclose(file) == 0 && ok;
}

void Report(const std::string& path, const std::vector<int16_t>& frames) {
    int32_t peak = 0;
    double sumSquares = 0.0;
    for (int16_t s : frames) {
        peak = std::max(peak, std::abs(static_cast<int32_t>(s)));
        sumSquares += static_cast<double>(s) * s;
    }
    const double rms = std::sqrt(sumSquares / static_cast<double>(frames.size())) / 32768.0;
    const double seconds = static_cast<double>(frames.size() / 2) / kFrameRate;
    std::printf("Wrote %s: %.2f s of 16-bit stereo at %.0f Hz, peak %.1f dBFS, RMS %.1f dBFS.\n", path.c_str(),
                seconds, kFrameRate, 20.0 * std::log10(std::max(peak, 1) / 32768.0),
                20.0 * std::log10(std::max(rms, 1e-9)));
}

bool ParseArguments(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--play") == 0) {
            options.play = true;
        } else if (std::strcmp(argv[i], "--output") == 0 && i + 1 < argc && argv[i + 1][0] != '\0') {
            options.output = argv[++i];
        } else {
            return false;
        }
    }
    return true;
}

// Plays rendered frames in real time: a stereo sample player into the line
// output on the default sound device. False when no stream can be opened.
bool Play(const std::vector<int16_t>& frames) {
    // Asked first, quietly, so that a machine without a sound card hears
    // about it in the demo's words only. On a JACK server the demo's client
    // goes by the demo's name.
    Zorv_SetAudioClientName("zorv_demo");
    const bool devices = Zorv_Initialize() >= 0 && Zorv_HasAudioDevices(0) == 1;
    Zorv_Terminate();
    if (!devices || Zorv_StartEngine(0, kFrameRate) < 0) {
        Zorv_StopEngine();
        return false;
    }
    std::printf("Playing in real time...\n");
    std::fflush(stdout);
    const auto count = static_cast<int32_t>(frames.size() / 2);
    const int32_t sample = Check(Zorv_CreateSample(count, 2), "create playback sample");
    Check(Zorv_WriteSample(sample, 0, frames.data(), count), "write playback sample");
    const int32_t player = Unit(ZORV_UNIT_PLAYER_SAMPLE_STEREO, "create player");
    const int32_t lineOut = Unit(ZORV_UNIT_LINE_OUT, "create line out");
    Check(Zorv_SetPort(player, ZORV_PORT_AMPLITUDE, 0, 1.0), "set level");
    for (int32_t part = 0; part < 2; ++part) {
        Connect(player, ZORV_PORT_OUTPUT, part, lineOut, ZORV_PORT_INPUT, part);
    }
    const int32_t start = Zorv_GetTickCount() + TickAt(0.05);
    Check(Zorv_QueueDataAt(start, player, ZORV_PORT_DATA_QUEUE, sample, 0, count, ZORV_QUEUE_AUTO_STOP), "queue");
    Check(Zorv_StartUnitAt(start, player), "start player");
    Check(Zorv_StartUnitAt(start, lineOut), "start line out");
    Check(Zorv_SleepUntilTick(start + TickAt(static_cast<double>(count) / kFrameRate + 0.2)), "play");
    Zorv_StopEngine();
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseArguments(argc, argv, options)) {
        std::fprintf(stderr, "usage: zorv_demo [--output FILE.wav] [--play]\n");
        return 2;
    }
    if (Check(Zorv_StartEngine(ZORV_START_NON_REAL_TIME, kFrameRate), "start the engine") < 0) return 1;
    const std::vector<int16_t> frames = Render();
    const int32_t leaked = Zorv_StopEngine();
    if (gStatus != 0) return 1;
    if (leaked != 0) {
        std::fprintf(stderr, "zorv_demo: %d allocations left live\n", leaked);
        return 1;
    }
    if (!WriteWav(options.output, frames, static_cast<int32_t>(kFrameRate))) {
        std::fprintf(stderr, "zorv_demo: cannot write %s\n", options.output.c_str());
        return 1;
    }
    Report(options.output, frames);
    if (options.play && !Play(frames)) {
        std::printf("No audio device could be opened: start JACK or PulseAudio/PipeWire, or run without --play.\n");
    }
    return gStatus == 0 ? 0 : 1;
}
