// The main job: a short demo piece built through the public C API, rendered
// in non-real-time mode and written as a 16-bit stereo WAV file.
//
// Four voices, each a circuit of an envelope player shaping an oscillator,
// a pan, and two bus writers into a stereo pair of buses. The bus readers
// feed the line output and, with the very same signal, a stereo recorder
// that writes into a sample queued in segments. Notes start and stop at
// exact ticks. The recorded sample is read back and written to the file.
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

struct Options {
    std::string output = "demo.wav";
    bool play = false;
};

struct Note {
    double start;     // seconds
    double length;    // seconds, until the release begins
    double frequency; // Hz
    double pan;       // -1 left .. +1 right
    int voice;        // which voice plays it
};

// A voice: its units, in the order they compute inside its circuit.
struct Voice {
    int32_t envelope = 0;
    int32_t oscillator = 0;
    int32_t pan = 0;
    int32_t left = 0;
    int32_t right = 0;
    int32_t circuit = 0;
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

Voice MakeVoice(int32_t wave, int32_t busLeft, int32_t busRight) {
    Voice v;
    v.envelope = Check(Zorv_CreateUnit(ZORV_UNIT_PLAYER_ENVELOPE, 0, 0), "create envelope player");
    v.oscillator = Check(Zorv_CreateUnit(wave, 0, 0), "create oscillator");
    v.pan = Check(Zorv_CreateUnit(ZORV_UNIT_MIX_PAN, 0, 0), "create pan");
    v.left = Check(Zorv_CreateUnit(ZORV_UNIT_BUS_WRITER, 0, 0), "create bus writer");
    v.right = Check(Zorv_CreateUnit(ZORV_UNIT_BUS_WRITER, 0, 0), "create bus writer");
    Check(Zorv_ConnectUnits(v.envelope, ZORV_PORT_OUTPUT, 0, v.oscillator, ZORV_PORT_AMPLITUDE, 0), "connect");
    Check(Zorv_ConnectUnits(v.oscillator, ZORV_PORT_OUTPUT, 0, v.pan, ZORV_PORT_INPUT, 0), "connect");
    Check(Zorv_ConnectUnits(v.pan, ZORV_PORT_OUTPUT, 0, v.left, ZORV_PORT_INPUT, 0), "connect");
    Check(Zorv_ConnectUnits(v.pan, ZORV_PORT_OUTPUT, 1, v.right, ZORV_PORT_INPUT, 0), "connect");
    Check(Zorv_ConnectUnits(v.left, ZORV_PORT_BUS_OUT, 0, busLeft, ZORV_PORT_BUS_IN, 0), "connect");
    Check(Zorv_ConnectUnits(v.right, ZORV_PORT_BUS_OUT, 0, busRight, ZORV_PORT_BUS_IN, 0), "connect");
    const int32_t members[] = {v.envelope, v.oscillator, v.pan, v.left, v.right};
    v.circuit = Check(Zorv_CreateCircuit(members, 5, 0), "create voice circuit");
    Check(Zorv_SetPriority(v.circuit, 2), "set voice priority");  // before the bus readers
    return v;
}

// Attack, decay to a sustain level, hold, release: (duration, level) pairs.
constexpr double kEnvelopeTail = 0.02 + 0.15 + 0.35 + 0.03;  // attack, decay, release, a little silence

int32_t MakeEnvelope(double length) {
    const double frames[] = {0.02, 0.25, 0.15, 0.12, length, 0.12, 0.35, 0.0};
    const int32_t envelope = Check(Zorv_CreateEnvelope(4), "create envelope");
    Check(Zorv_WriteEnvelope(envelope, 0, frames, 4), "write envelope");
    return envelope;
}

void PlayNote(const Voice& voice, const Note& note, int32_t envelope) {
    const int32_t on = TickAt(note.start);
    const int32_t off = TickAt(note.start + note.length + kEnvelopeTail);
    Check(Zorv_SetPortAt(on, voice.oscillator, ZORV_PORT_FREQUENCY, 0, note.frequency), "set frequency");
    Check(Zorv_SetPortAt(on, voice.pan, ZORV_PORT_PAN, 0, note.pan), "set pan");
    Check(Zorv_QueueDataAt(on, voice.envelope, ZORV_PORT_DATA_QUEUE, envelope, 0, 4, 0), "queue envelope");
    Check(Zorv_Delete(envelope), "delete envelope");  // the queue keeps it until it has played
    Check(Zorv_StartUnitAt(on, voice.circuit), "start voice");
    Check(Zorv_StopUnitAt(off, voice.circuit), "stop voice");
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

// Renders the piece and returns its interleaved stereo frames.
std::vector<int16_t> Render() {
    const Note notes[] = {
        {0.00, 0.45, 261.63, -0.6, 0}, {0.50, 0.45, 329.63, 0.6, 1}, {1.00, 0.45, 392.00, -0.2, 0},
        {1.50, 0.80, 523.25, 0.3, 1},  {2.00, 0.60, 220.00, 0.0, 2}, {3.00, 0.60, 196.00, -0.4, 0},
        {3.00, 0.60, 293.66, 0.4, 1},  {3.00, 0.60, 392.00, 0.0, 3},
    };
    const int32_t waves[] = {ZORV_UNIT_WAVE_TRIANGLE, ZORV_UNIT_WAVE_SINE, ZORV_UNIT_WAVE_SAWTOOTH,
                             ZORV_UNIT_WAVE_SINE};
    const double lengthSeconds = 4.5;
    const int32_t frames = static_cast<int32_t>(lengthSeconds * kFrameRate);

    const int32_t busLeft = Check(Zorv_CreateUnit(ZORV_UNIT_BUS_READER, 0, 0), "create bus reader");
    const int32_t busRight = Check(Zorv_CreateUnit(ZORV_UNIT_BUS_READER, 0, 0), "create bus reader");
    const int32_t lineOut = Check(Zorv_CreateUnit(ZORV_UNIT_LINE_OUT, 0, 0), "create line out");
    const int32_t recorder = Check(Zorv_CreateUnit(ZORV_UNIT_RECORDER_SAMPLE_STEREO, 0, 0), "create recorder");
    Check(Zorv_SetPort(busLeft, ZORV_PORT_AMPLITUDE, 0, 0.8), "set level");
    Check(Zorv_SetPort(busRight, ZORV_PORT_AMPLITUDE, 0, 0.8), "set level");
    for (int32_t part = 0; part < 2; ++part) {
        const int32_t bus = part == 0 ? busLeft : busRight;
        Check(Zorv_ConnectUnits(bus, ZORV_PORT_OUTPUT, 0, lineOut, ZORV_PORT_INPUT, part), "connect");
        Check(Zorv_ConnectUnits(bus, ZORV_PORT_OUTPUT, 0, recorder, ZORV_PORT_INPUT, part), "connect");
    }

    std::vector<Voice> voices;
    for (int32_t wave : waves) voices.push_back(MakeVoice(wave, busLeft, busRight));
    for (const Note& note : notes) PlayNote(voices[note.voice], note, MakeEnvelope(note.length));

    // The recording: one sample, queued in four segments on the recorder.
    const int32_t sample = Check(Zorv_CreateSample(frames, 2), "create recording");
    const int32_t quarter = frames / 4;
    for (int32_t s = 0; s < 4; ++s) {
        const int32_t count = s < 3 ? quarter : frames - 3 * quarter;
        Check(Zorv_QueueDataAt(0, recorder, ZORV_PORT_DATA_QUEUE, sample, s * quarter, count, 0), "queue recording");
    }
    Check(Zorv_StartUnitAt(0, busLeft), "start");
    Check(Zorv_StartUnitAt(0, busRight), "start");
    Check(Zorv_StartUnitAt(0, lineOut), "start");
    Check(Zorv_StartUnitAt(0, recorder), "start");

    Check(Zorv_SleepUntilTick(TickAt(lengthSeconds) + 2), "render");
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    Check(Zorv_ReadSample(sample, 0, out.data(), frames), "read recording");
    return out;
}

// Plays rendered frames in real time: a stereo sample player into the line
// output on the default sound device. False when no stream can be opened.
bool Play(const std::vector<int16_t>& frames) {
    if (Zorv_StartEngine(0, kFrameRate) < 0) {
        Zorv_StopEngine();
        return false;
    }
    const auto count = static_cast<int32_t>(frames.size() / 2);
    const int32_t sample = Check(Zorv_CreateSample(count, 2), "create playback sample");
    Check(Zorv_WriteSample(sample, 0, frames.data(), count), "write playback sample");
    const int32_t player = Check(Zorv_CreateUnit(ZORV_UNIT_PLAYER_SAMPLE_STEREO, 0, 0), "create player");
    const int32_t lineOut = Check(Zorv_CreateUnit(ZORV_UNIT_LINE_OUT, 0, 0), "create line out");
    for (int32_t part = 0; part < 2; ++part) {
        Check(Zorv_ConnectUnits(player, ZORV_PORT_OUTPUT, part, lineOut, ZORV_PORT_INPUT, part), "connect");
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
    if (options.play) {
        std::printf("Playing it in real time...\n");
        std::fflush(stdout);
        if (!Play(frames)) std::printf("No sound device could be opened: real-time output is not available here.\n");
    }
    return gStatus == 0 ? 0 : 1;
}
