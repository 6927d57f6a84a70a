/*
 * Plays a random patch chosen by a seed and hands each status and value the engine gives back to a
 * sink. RunRandomPatch starts the engine in non-real-time mode on one dispatch path; PatchRun then
 * creates data, loose units and circuits, and alternates a few random changes with one tick. Its
 * choices come from one generator in sequence, so an added or dropped draw shifts all that follow
 * it for that seed. Results pass through Record, Tick or ReadPorts, and the first refusal by the
 * sink clears going_, which ends the run. Calls the engine refuses are not errors here: their
 * status is recorded like any other, to be compared between runs.
 */
#include "tests/ugens/random_patch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "back/back.h"
#include "core/process.h"
#include "ugens/catalog.h"
#include "units/planner.h"
#include "units/unit.h"
#include "zorv.h"

namespace zorv_test {
namespace {

struct Name {
    uint32_t id;
    const char* name;
};
// One spelling gives both id and text: ZORV_KIND(WAVE_SINE) becomes {ZORV_UNIT_WAVE_SINE,
// "WAVE_SINE"}, so the two cannot drift apart.
#define ZORV_KIND(x) {ZORV_UNIT_##x, #x}
constexpr Name kKindNames[] = {
    ZORV_KIND(WAVE_SINE), ZORV_KIND(WAVE_SAWTOOTH), ZORV_KIND(WAVE_SQUARE), ZORV_KIND(WAVE_TRIANGLE),
    ZORV_KIND(WAVE_PULSE), ZORV_KIND(WAVE_IMPULSE), ZORV_KIND(WAVE_TABLE), ZORV_KIND(TABLE_LOOKUP),
    ZORV_KIND(NOISE_WHITE), ZORV_KIND(NOISE_INTERPOLATED), ZORV_KIND(WAVE_BAND_SAWTOOTH),
    ZORV_KIND(WAVE_BAND_SQUARE), ZORV_KIND(WAVE_BAND_PULSE), ZORV_KIND(WAVE_BAND_IMPULSE),
    ZORV_KIND(WAVE_BAND_TRIANGLE), ZORV_KIND(MATH_ADD), ZORV_KIND(MATH_ADD_UNSIGNED), ZORV_KIND(MATH_SUBTRACT),
    ZORV_KIND(MATH_MULTIPLY), ZORV_KIND(MATH_MULTIPLY_UNSIGNED), ZORV_KIND(MATH_MULTIPLY_ADD),
    ZORV_KIND(MATH_MULTIPLY_ADD_UNSIGNED), ZORV_KIND(MATH_DIVIDE), ZORV_KIND(MATH_MAXIMUM),
    ZORV_KIND(MATH_MINIMUM), ZORV_KIND(MATH_COMPARE), ZORV_KIND(MATH_SELECT), ZORV_KIND(MIX_CROSS_FADE),
    ZORV_KIND(MIX_CROSS_FADE_2D), ZORV_KIND(MIX_PAN), ZORV_KIND(MIX_PAN_GAINS), ZORV_KIND(BUS_READER),
    ZORV_KIND(BUS_WRITER), ZORV_KIND(LINE_IN), ZORV_KIND(LINE_OUT), ZORV_KIND(FILTER_BIQUAD),
    ZORV_KIND(FILTER_ONE_POLE), ZORV_KIND(FILTER_ONE_POLE_ONE_ZERO), ZORV_KIND(FILTER_ONE_ZERO),
    ZORV_KIND(FILTER_TWO_POLE), ZORV_KIND(FILTER_STATE_VARIABLE), ZORV_KIND(FILTER_SPRING_MASS),
    ZORV_KIND(LAG_EXPONENTIAL), ZORV_KIND(LAG_LINEAR), ZORV_KIND(FOLLOWER_PEAK), ZORV_KIND(GATE_LATCH),
    ZORV_KIND(GATE_SCHMITT), ZORV_KIND(ENV_PARABOLIC), ZORV_KIND(PLAYER_ENVELOPE), ZORV_KIND(PLAYER_SAMPLE_MONO),
    ZORV_KIND(PLAYER_SAMPLE_STEREO), ZORV_KIND(PLAYER_SAMPLE_VAR_RATE), ZORV_KIND(RECORDER_SAMPLE_MONO),
    ZORV_KIND(RECORDER_SAMPLE_STEREO), ZORV_KIND(DELAY_FIXED), ZORV_KIND(DELAY_VARIABLE),
};
#undef ZORV_KIND
// Builds port entries the same way, from the ZORV_PORT_ prefix; INPUT_A gives ZORV_PORT_INPUT_A
// and "INPUT_A".
#define ZORV_PORT(x) {ZORV_PORT_##x, #x}
constexpr Name kPortNames[] = {
    ZORV_PORT(OUTPUT), ZORV_PORT(INPUT), ZORV_PORT(INPUT_A), ZORV_PORT(INPUT_B), ZORV_PORT(INPUT_C),
    ZORV_PORT(FREQUENCY), ZORV_PORT(AMPLITUDE), ZORV_PORT(PHASE), ZORV_PORT(WIDTH), ZORV_PORT(TABLE),
    ZORV_PORT(FADE), ZORV_PORT(PAN), ZORV_PORT(SELECT), ZORV_PORT(A0), ZORV_PORT(A1), ZORV_PORT(A2),
    ZORV_PORT(B1), ZORV_PORT(B2), ZORV_PORT(DAMPING), ZORV_PORT(LOWPASS), ZORV_PORT(BANDPASS),
    ZORV_PORT(HIGHPASS), ZORV_PORT(STIFFNESS), ZORV_PORT(FRICTION), ZORV_PORT(HALF_LIFE),
    ZORV_PORT(CURRENT_VALUE), ZORV_PORT(RAMP_TIME), ZORV_PORT(GATE), ZORV_PORT(SET_LEVEL),
    ZORV_PORT(RESET_LEVEL), ZORV_PORT(TRIGGERED), ZORV_PORT(TRIGGER_ACCEPTED), ZORV_PORT(TRIGGER_IGNORED),
    ZORV_PORT(DATA_QUEUE), ZORV_PORT(RATE), ZORV_PORT(DELAY_TIME), ZORV_PORT(BUS_IN), ZORV_PORT(BUS_OUT),
};
#undef ZORV_PORT

// A linear search, returning string literals that a caller may keep for good. An id not in the
// table gives "?", so a new kind or port needs an entry to be named in messages.
const char* NameOf(const Name* names, size_t count, uint32_t id) {
    for (size_t i = 0; i < count; ++i) {
        if (names[i].id == id) return names[i].name;
    }
    return "?";
}

// splitmix64: small, and the same sequence on every build.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    // The state moves on by a fixed odd step and the output is a scrambled copy of it. Unsigned
    // overflow is part of the method, so the arithmetic must stay in uint64_t.
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Zero is answered without a draw, which also keeps the modulo from dividing by zero.
    uint32_t Below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(Next() % n); }
    // Both ends are included: Between(0, 3) asks Below(4) and gives 0 to 3. With hi one less than
    // lo the span is 0 and the result is lo.
    int32_t Between(int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(Below(static_cast<uint32_t>(hi - lo + 1))); }
    // Below(100) gives 0 to 99, so 0 percent is never true and 100 percent always is; either way
    // one number is drawn.
    bool Chance(int percent) { return Below(100) < static_cast<uint32_t>(percent); }
    // The shift keeps 53 bits, as many as a double holds exactly, and the factor 2^-53 brings them
    // into 0 up to but not including 1 before they are scaled.
    double Uniform(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(Next() >> 11) * 0x1p-53; }
    // The list must not be empty: Below(0) would give index 0. The result refers into the list, so
    // it lasts only as long as the list stays unchanged.
    template <typename T>
    const T& Pick(const std::vector<T>& items) { return items[Below(static_cast<uint32_t>(items.size()))]; }

private:
    uint64_t state_;
};

// Values at the edges of the arithmetic: signed zeros, the clips, values
// beyond single precision, NaNs of both signs, infinities, and values that
// are subnormal in single precision.
// Tame values leave out the ones that turn a whole mix into NaN.
double EdgeValue(Random& r, bool tame = false) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double edges[] = {0.0,     -0.0,     1.0,   -1.0,  0.5,     -0.5,   2.0,  2.5,     440.0,      22050.0,
                            -22050.0, 30000.0, 1e-40, -1e-40, 1e-45,  1.2e-38, 1e-7, 0.99999, -1.0000001, 44100.0,
                            1e30,    -1e30,    1e300, -1e300, 3.4e38, 1e6,     nan,  -nan,    kInf,       -kInf};
    // The tame edges must stay in front: the first two rows hold ten each, so index 20 is 1e30. A
    // new tame edge goes before that one and raises this count.
    constexpr uint32_t kTame = 20;  // the edges before 1e30
    return edges[r.Below(tame ? kTame : std::size(edges))];
}

// A value for a port of a signal type: mostly in the type's usual range,
// often at an edge.
double PortValue(Random& r, uint8_t signalType, bool tame) {
    // Edges are tried before the signal type is looked at, so a port of any type can get them,
    // 440.0 on a signed one for example.
    if (r.Chance(30)) return EdgeValue(r, tame);
    switch (signalType) {
    case ZV_SIGNAL_SIGNED: return r.Uniform(-1.2, 1.2);
    case ZV_SIGNAL_UNSIGNED: return r.Uniform(-0.1, 2.2);
    // Most frequencies are ordinary pitches; 15 in 100 may be negative or beyond half the sample
    // rate, as 30000 is at 44100.
    case ZV_SIGNAL_FREQUENCY: return r.Chance(15) ? r.Uniform(-30000.0, 30000.0) : r.Uniform(20.0, 5000.0);
    case ZV_SIGNAL_SAMPLE_RATE: return r.Uniform(0.0, 96000.0);
    case ZV_SIGNAL_HALF_LIFE:
    case ZV_SIGNAL_RAMP_TIME: return r.Uniform(0.0, 0.05);
    case ZV_SIGNAL_FILTER_FREQUENCY: return r.Uniform(0.0, 12000.0);
    default: return r.Uniform(-2.0, 2.0);
    }
}

// Pick chooses by index, so adding, removing or reordering kinds here or in the lists below
// changes the patch that a given seed builds.
const std::vector<uint32_t> kOscillators = {
    ZORV_UNIT_WAVE_SINE,        ZORV_UNIT_WAVE_SAWTOOTH,      ZORV_UNIT_WAVE_SQUARE,       ZORV_UNIT_WAVE_TRIANGLE,
    ZORV_UNIT_WAVE_PULSE,       ZORV_UNIT_WAVE_IMPULSE,       ZORV_UNIT_NOISE_WHITE,       ZORV_UNIT_NOISE_INTERPOLATED,
    ZORV_UNIT_WAVE_BAND_SAWTOOTH, ZORV_UNIT_WAVE_BAND_SQUARE, ZORV_UNIT_WAVE_BAND_PULSE, ZORV_UNIT_WAVE_BAND_IMPULSE,
    ZORV_UNIT_WAVE_BAND_TRIANGLE};
// Voices read these through part 0 of ZORV_PORT_OUTPUT and feed them at an input drawn from the
// kind's own ports, which for a kind with several inputs need not be the first.
const std::vector<uint32_t> kModulators = {ZORV_UNIT_MATH_ADD, ZORV_UNIT_MATH_MULTIPLY, ZORV_UNIT_MATH_MULTIPLY_ADD,
                                           ZORV_UNIT_MATH_SUBTRACT, ZORV_UNIT_MIX_PAN, ZORV_UNIT_DELAY_VARIABLE};
const std::vector<uint32_t> kFilters = {ZORV_UNIT_FILTER_BIQUAD,        ZORV_UNIT_FILTER_ONE_POLE,
                                        ZORV_UNIT_FILTER_ONE_POLE_ONE_ZERO, ZORV_UNIT_FILTER_ONE_ZERO,
                                        ZORV_UNIT_FILTER_TWO_POLE,      ZORV_UNIT_FILTER_STATE_VARIABLE,
                                        ZORV_UNIT_FILTER_SPRING_MASS,   ZORV_UNIT_LAG_EXPONENTIAL};

// Short lists make it likelier that voices built at different times share their kinds.
const std::vector<uint32_t> kCommonOscillators = {ZORV_UNIT_WAVE_SINE, ZORV_UNIT_WAVE_SAWTOOTH,
                                                  ZORV_UNIT_WAVE_BAND_SAWTOOTH};
const std::vector<uint32_t> kCommonFilters = {ZORV_UNIT_FILTER_BIQUAD, ZORV_UNIT_FILTER_STATE_VARIABLE};

// Counts calls, not ticks, and has to stay below the FIFO's size.
constexpr int kMaxPostsBetweenTicks = 900;  // the front-to-back FIFO holds 1024

// One playing of one seed. A thing is known by its index in units_, which only grows: a deleted
// unit keeps its slot and is flagged, so indices held in runs, circuits and labels stay valid. The
// sink is held by reference and must outlive the run.
class PatchRun {
public:
    // Two seeds in three are tame: their values reach the mix's edges
    // without making it NaN for good.
    PatchRun(uint64_t seed, const PatchOptions& options, TraceSink& sink)
        : r_(seed), options_(options), sink_(sink), wild_(seed % 3 == 0) {}

    void Run() {
        // Data comes first because Create already attaches tables and queues samples. Loose units
        // come before voices, which look among them for a bus reader.
        CreateData();
        BuildLooseUnits();
        BuildVoices();
        // This counts passes of the loop. BeforePost may compute further ticks in between, so
        // ticks_ can end above options_.ticks.
        for (int tick = 0; tick < options_.ticks && going_; ++tick) {
            const int changes = static_cast<int>(r_.Below(6));
            for (int c = 0; c < changes && going_; ++c) Change();
            Tick();
        }
    }

private:
    // The length goes with the token so that Queue can choose a stretch that fits; for a table it
    // is the number of entries.
    struct Data {
        int32_t token;
        int32_t frames;
    };
    // A null class is what marks a circuit. The flags record what this run asked for, not what the
    // engine reports.
    struct Unit {
        int32_t token;
        uint32_t kind;  // 0 for a circuit
        const ZorvUnitClass* cls;
        bool member = false;
        bool deleted = false;
        bool started = false;  // a start was asked for, at some tick
    };

    // ---- Recording ---------------------------------------------------------

    void Record(int32_t status, const char* call) {
        TraceLabel label;
        label.tick = ticks_;
        label.call = call;
        // Once the sink has refused, nothing more is passed to it. Calls already under way still
        // reach the engine, but their results go unrecorded.
        if (going_) going_ = sink_.Status(status, label);
    }
    // A token is recorded by its slot: generations differ from engine to
    // engine in one process.
    int32_t RecordToken(int32_t token, const char* call) {
        // Tokens 0x10005 and 0x20005 are both recorded as 5. Zero and negative results are kept
        // whole, so an error code is compared as it is.
        Record(token > 0 ? (token & 0xFFFF) : token, call);
        return token;
    }
    // Every call that posts to the back goes through here first: in
    // non-real-time mode the FIFO empties only when a tick is computed.
    void BeforePost() {
        // The 900th counted call computes a tick first, which zeroes the count, and then posts
        // without being counted itself, so at most 900 such calls gather between two ticks. That
        // tick also draws input values, so it moves the random sequence on.
        if (++posts_ >= kMaxPostsBetweenTicks) Tick();
    }

    void Tick() {
        std::array<float, 2 * ZORV_TICK_FRAMES> input;
        std::array<float, 2 * ZORV_TICK_FRAMES> mix;
        for (float& v : input) {
            // About 3 samples in 100 are edge values, so line inputs meet them as well as ports.
            v = r_.Chance(97) ? static_cast<float>(r_.Uniform(-1.0, 1.0)) : static_cast<float>(EdgeValue(r_, Tame()));
        }
        Record(Zorv_RenderTicksFloat(1, input.data(), mix.data()), "Zorv_RenderTicksFloat");
        // The count goes up after the status is recorded: the first tick's status carries 0, while
        // its mix and port values carry 1.
        ticks_ += 1;
        posts_ = 0;
        TraceLabel label;
        label.source = TraceLabel::kMix;
        label.tick = ticks_;
        for (int i = 0; i < 2 * ZORV_TICK_FRAMES && going_; ++i) {
            // For the mix, part is the index into the whole buffer, from 0 to 2 * ZORV_TICK_FRAMES
            // - 1.
            label.part = i;
            going_ = sink_.Value(mix[i], label);
        }
        // Ports are read after every tick in order of creation, so a difference shows at the first
        // tick where a port gives it away, even if it never reaches the mix.
        for (size_t u = 0; u < units_.size() && going_; ++u) ReadPorts(static_cast<int32_t>(u));
    }

    void ReadPorts(int32_t index) {
        const Unit& unit = units_[index];
        // Circuits have no class and so no port table to walk.
        if (unit.deleted || unit.cls == nullptr) return;
        TraceLabel label;
        label.tick = ticks_;
        label.unit = index;
        label.kind = unit.kind;
        for (int p = 0; p < unit.cls->zvc_NumPorts && going_; ++p) {
            const ZorvPortDesc& port = unit.cls->zvc_Ports[p];
            label.port = port.zvp_Id;
            const auto id = static_cast<int32_t>(port.zvp_Id);
            for (int part = 0; part < port.zvp_NumParts && going_; ++part) {
                label.part = part;
                if ((port.zvp_Kind & ZV_MASK_GET) != 0) {
                    label.source = TraceLabel::kPort;
                    // The value is narrowed to float for the sink, so a difference below single
                    // precision does not show.
                    going_ = sink_.Value(static_cast<float>(Zorv_GetPort(unit.token, id, part)), label);
                } else if (port.zvp_Kind == ZV_PORT_QUEUE) {
                    label.source = TraceLabel::kFrames;
                    // A queue port has no value to read; its frame count is compared instead,
                    // which shows a player that has moved by a different number of frames.
                    going_ = sink_.Status(Zorv_GetPortFrames(unit.token, id, part), label);
                }
            }
        }
    }

    // ---- Things ------------------------------------------------------------

    void CreateData() {
        for (int i = 0; i < 3; ++i) monoSamples_.push_back(Sample(1));
        for (int i = 0; i < 2; ++i) stereoSamples_.push_back(Sample(2));
        for (int i = 0; i < 3; ++i) envelopes_.push_back(Envelope());
        for (int i = 0; i < 2; ++i) tables_.push_back(Table());
    }

    Data Sample(int channels) {
        // One sample in five has only 1 to 3 frames, so a looped stretch of it wraps every few
        // frames.
        const int32_t frames = r_.Chance(20) ? r_.Between(1, 3) : r_.Between(4, 400);
        const int32_t token = RecordToken(Zorv_CreateSample(frames, channels), "Zorv_CreateSample");
        std::vector<int16_t> values(static_cast<size_t>(frames * channels));
        const int16_t edges[] = {-32768, 32767, 0, -1, 1};
        for (int16_t& v : values) {
            v = r_.Chance(10) ? edges[r_.Below(5)] : static_cast<int16_t>(r_.Between(-32768, 32767));
        }
        // The length is given in frames, not values: 400 stereo frames are 800 numbers in the
        // buffer.
        Record(Zorv_WriteSample(token, 0, values.data(), frames), "Zorv_WriteSample");
        return Data{token, frames};
    }

    Data Envelope() {
        const int32_t frames = r_.Between(1, 6);
        const int32_t token = RecordToken(Zorv_CreateEnvelope(frames), "Zorv_CreateEnvelope");
        std::vector<double> values;
        for (int i = 0; i < frames; ++i) {
            // Two doubles per frame, duration then level, so 6 frames write 12 values. Even a tame
            // patch can have a negative duration, as -1.0 is among the tame edges.
            values.push_back(r_.Chance(15) ? EdgeValue(r_, Tame()) : r_.Uniform(0.0, 0.02));  // duration
            values.push_back(r_.Chance(20) ? EdgeValue(r_, Tame()) : r_.Uniform(-1.0, 1.0));  // level
        }
        Record(Zorv_WriteEnvelope(token, 0, values.data(), frames), "Zorv_WriteEnvelope");
        return Data{token, frames};
    }

    Data Table() {
        // Any size from 1 to 64, so single-entry tables and sizes that are no power of two come up
        // too.
        const int32_t count = r_.Between(1, 64);
        const int32_t token = RecordToken(Zorv_CreateTable(count), "Zorv_CreateTable");
        std::vector<int16_t> values(static_cast<size_t>(count));
        for (int16_t& v : values) v = static_cast<int16_t>(r_.Between(-32768, 32767));
        Record(Zorv_WriteTable(token, 0, values.data(), count), "Zorv_WriteTable");
        return Data{token, count};
    }

    // Creates a unit, sets some of its ports, attaches a table or queues
    // data. Returns its index, or -1.
    int Create(uint32_t kind) {
        int32_t param = 0;
        // A fixed delay may be of length 0, while a variable one gets at least 1. Other kinds keep
        // 0 and draw nothing.
        if (kind == ZORV_UNIT_DELAY_FIXED) param = r_.Between(0, 300);
        if (kind == ZORV_UNIT_DELAY_VARIABLE) param = r_.Between(1, 2000);
        const int32_t token =
            RecordToken(Zorv_CreateUnit(static_cast<int32_t>(kind), 0, param), "Zorv_CreateUnit");
        // Callers must check for -1. Nothing was added to units_, so it cannot be used as an
        // index.
        if (token <= 0) return -1;
        const ZorvUnitClass* cls = nullptr;
        for (const ZorvUnitClass* c : ZorvCatalogClasses()) {
            // The catalog is taken to list each kind the engine can create, for the class is used
            // below without a check.
            if (c->zvc_TypeId == kind) cls = c;
        }
        // Added before its ports are set, since SetNow, UseTable and Queue find the unit by its
        // index, and a tick forced by BeforePost reads it along with the rest.
        units_.push_back(Unit{token, kind, cls});
        const int index = static_cast<int>(units_.size()) - 1;
        for (int p = 0; p < cls->zvc_NumPorts; ++p) {
            const ZorvPortDesc& port = cls->zvc_Ports[p];
            for (int part = 0; part < port.zvp_NumParts; ++part) {
                // Each settable part has an even chance, so about half keep the default their kind
                // gives them.
                if ((port.zvp_Kind & ZV_MASK_SET) != 0 && r_.Chance(50)) SetNow(index, port, part);
            }
            if (port.zvp_Kind == ZV_PORT_TABLE && r_.Chance(85)) UseTable(index);
            if (port.zvp_Kind == ZV_PORT_QUEUE && r_.Chance(80)) {
                // Time 0 is never later than the present tick, unlike the times from Soon() that
                // later changes use.
                for (int q = r_.Between(1, 3); q > 0; --q) Queue(index, 0);
            }
        }
        return index;
    }

    // Members are indices into units_, none of them -1, and may be circuits themselves.
    int CreateCircuit(const std::vector<int>& members) {
        std::vector<int32_t> tokens;
        for (int m : members) tokens.push_back(units_[m].token);
        const int32_t token = RecordToken(
            Zorv_CreateCircuit(tokens.data(), static_cast<uint32_t>(tokens.size()), 0), "Zorv_CreateCircuit");
        if (token <= 0) return -1;
        // Flagged only once the circuit exists, so units of a refused circuit may still be started
        // alone or join another.
        for (int m : members) units_[m].member = true;
        units_.push_back(Unit{token, 0, nullptr});
        return static_cast<int>(units_.size()) - 1;
    }

    // ---- Calls on units ----------------------------------------------------

    // A live unit that is no circuit, or -1.
    int AnyUnit() {
        // Eight tries bound the search when most slots are deleted or circuits. Giving up is
        // normal, and callers skip the step on -1.
        for (int attempt = 0; attempt < 8; ++attempt) {
            const int u = static_cast<int>(r_.Below(static_cast<uint32_t>(units_.size())));
            if (!units_[u].deleted && units_[u].cls != nullptr) return u;
        }
        return -1;
    }
    // A live unit or circuit, or -1.
    int AnyRunnable() {
        // Same search as AnyUnit, but circuits qualify, so the result may have no class and must
        // not be handed to PortOf.
        for (int attempt = 0; attempt < 8; ++attempt) {
            const int u = static_cast<int>(r_.Below(static_cast<uint32_t>(units_.size())));
            if (!units_[u].deleted) return u;
        }
        return -1;
    }
    int UnitOfKind(uint32_t kind) {
        std::vector<int> found;
        for (size_t u = 0; u < units_.size(); ++u) {
            if (units_[u].kind == kind && !units_[u].deleted) found.push_back(static_cast<int>(u));
        }
        // Gathers the live units of the kind first, so one draw is enough and each is equally
        // likely; with none there is no draw.
        return found.empty() ? -1 : r_.Pick(found);
    }
    // A port of the unit with a kind in the mask, or null.
    const ZorvPortDesc* PortOf(int unit, uint8_t mask) {
        // The unit must have a class, so never a circuit. Kinds are tested as bits, which lets one
        // mask take in several kinds of port.
        const ZorvUnitClass* cls = units_[unit].cls;
        std::vector<const ZorvPortDesc*> found;
        for (int p = 0; p < cls->zvc_NumPorts; ++p) {
            if ((cls->zvc_Ports[p].zvp_Kind & mask) != 0) found.push_back(&cls->zvc_Ports[p]);
        }
        return found.empty() ? nullptr : r_.Pick(found);
    }
    int32_t PartOf(const ZorvPortDesc& port) { return static_cast<int32_t>(r_.Below(port.zvp_NumParts)); }
    // Mostly tame values in a tame patch; now and then any.
    bool Tame() { return !wild_ && r_.Chance(97); }
    // Drawn from the present tick to 3 ticks ahead, so commands can fall due in another order than
    // they were sent: one sent now for tick 8 comes after one sent next for tick 6.
    int32_t Soon() { return Zorv_GetTickCount() + r_.Between(0, 3); }

    void SetNow(int unit, const ZorvPortDesc& port, int32_t part) {
        BeforePost();
        Record(Zorv_SetPort(units_[unit].token, static_cast<int32_t>(port.zvp_Id), part,
                            PortValue(r_, port.zvp_SignalType, Tame())),
               "Zorv_SetPort");
    }

    void SetLater(int unit) {
        const ZorvPortDesc* port = PortOf(unit, ZV_MASK_SET);
        if (port == nullptr) return;
        // Comes before Soon() is read, as a tick computed here would move the tick count that the
        // time is taken from.
        BeforePost();
        Record(Zorv_SetPortAt(Soon(), units_[unit].token, static_cast<int32_t>(port->zvp_Id), PartOf(*port),
                              PortValue(r_, port->zvp_SignalType, Tame())),
               "Zorv_SetPortAt");
    }

    void Connect(int from, uint32_t fromPort, int32_t fromPart, int to, uint32_t toPort, int32_t toPart) {
        // Refused links are expected, since ports and units are drawn blindly; the status is
        // recorded and the run goes on.
        Record(Zorv_ConnectUnits(units_[from].token, static_cast<int32_t>(fromPort), fromPart, units_[to].token,
                                 static_cast<int32_t>(toPort), toPart),
               "Zorv_ConnectUnits");
    }

    // Any output to any input: earlier or later units, or the unit itself.
    void ConnectAny() {
        const int from = AnyUnit();
        // One time in ten the unit is joined to itself, which makes it read its own output.
        const int to = r_.Chance(10) ? from : AnyUnit();
        if (from < 0 || to < 0) return;
        const ZorvPortDesc* out = PortOf(from, ZV_PORT_OUTPUT);
        const ZorvPortDesc* in = PortOf(to, ZV_PORT_INPUT);
        if (out == nullptr || in == nullptr) return;
        Connect(from, out->zvp_Id, PartOf(*out), to, in->zvp_Id, PartOf(*in));
    }

    // Units of one run reading one another (earlier, later, themselves),
    // where a planner must keep their order or leave them out of a batch.
    void ConnectWithin(const std::vector<int>& run) {
        for (int c = r_.Between(1, 3); c > 0; --c) {
            const int from = r_.Pick(run);
            const int to = r_.Chance(15) ? from : r_.Pick(run);
            // A run may hold -1 where a unit could not be created.
            if (from < 0 || to < 0) continue;
            const ZorvPortDesc* out = PortOf(from, ZV_PORT_OUTPUT);
            const ZorvPortDesc* in = PortOf(to, ZV_PORT_INPUT);
            if (out != nullptr && in != nullptr) Connect(from, out->zvp_Id, PartOf(*out), to, in->zvp_Id, PartOf(*in));
        }
    }

    void ConnectBus() {
        const int writer = UnitOfKind(ZORV_UNIT_BUS_WRITER);
        const int reader = UnitOfKind(ZORV_UNIT_BUS_READER);
        // The same pair may be drawn again, so a link already made can be asked for twice.
        if (writer >= 0 && reader >= 0) Connect(writer, ZORV_PORT_BUS_OUT, 0, reader, ZORV_PORT_BUS_IN, 0);
    }

    void ConnectLineOut() {
        const int from = AnyUnit();
        const int out = UnitOfKind(ZORV_UNIT_LINE_OUT);
        if (from < 0 || out < 0) return;
        const ZorvPortDesc* port = PortOf(from, ZV_PORT_OUTPUT);
        // The part is 0 or 1, so a single call reaches one side of the line output only.
        if (port != nullptr) Connect(from, port->zvp_Id, PartOf(*port), out, ZORV_PORT_INPUT, r_.Between(0, 1));
    }

    void Disconnect() {
        const int unit = AnyUnit();
        if (unit < 0) return;
        // The port is chosen without asking whether anything is connected to it, so disconnecting
        // a free port is tried too.
        const ZorvPortDesc* port = PortOf(unit, ZV_MASK_DISCONNECT);
        if (port == nullptr) return;
        Record(Zorv_DisconnectUnits(units_[unit].token, static_cast<int32_t>(port->zvp_Id), PartOf(*port)),
               "Zorv_DisconnectUnits");
    }

    void UseTable(int unit) {
        if (tables_.empty()) return;
        Record(Zorv_UseTable(units_[unit].token, ZORV_PORT_TABLE, 0, r_.Pick(tables_).token), "Zorv_UseTable");
    }

    // Queues a stretch of data of the kind the unit reads, looping or
    // stopping the unit at its end now and then; or clears the queue.
    void Queue(int unit, int32_t time) {
        const uint32_t kind = units_[unit].kind;
        // Mono samples serve whatever kind is not named below: the mono and variable-rate players
        // and the mono recorder. Recorders and players draw from the same samples, so one sample
        // can be queued in both.
        const std::vector<Data>* data = &monoSamples_;
        if (kind == ZORV_UNIT_PLAYER_ENVELOPE) data = &envelopes_;
        if (kind == ZORV_UNIT_PLAYER_SAMPLE_STEREO || kind == ZORV_UNIT_RECORDER_SAMPLE_STEREO) data = &stereoSamples_;
        if (data->empty()) return;
        BeforePost();
        if (r_.Chance(10)) {
            Record(Zorv_ClearDataQueueAt(time, units_[unit].token, ZORV_PORT_DATA_QUEUE), "Zorv_ClearDataQueueAt");
            return;
        }
        const Data& d = r_.Pick(*data);
        const int32_t first = r_.Between(0, d.frames - 1);
        // Keeps the stretch inside the data: with 10 frames and first 7, at most 3 are left.
        const int32_t frames = r_.Between(1, d.frames - first);
        // Plain play is listed twice, so it comes up two times in five and each other choice once.
        const int32_t flags[] = {0, 0, ZORV_QUEUE_LOOP, ZORV_QUEUE_AUTO_STOP, ZORV_QUEUE_LOOP | ZORV_QUEUE_AUTO_STOP};
        Record(Zorv_QueueDataAt(time, units_[unit].token, ZORV_PORT_DATA_QUEUE, d.token, first, frames,
                                flags[r_.Below(5)]),
               "Zorv_QueueDataAt");
    }

    void Start(int unit, int32_t time) {
        BeforePost();
        // Set when the start is asked for, even if it is due later or refused, and Stop does not
        // clear it. Circuits take in a loose unit or an older circuit only while this is false.
        units_[unit].started = true;
        Record(Zorv_StartUnitAt(time, units_[unit].token), "Zorv_StartUnitAt");
    }

    void Stop(int unit) {
        BeforePost();
        Record(Zorv_StopUnitAt(Soon(), units_[unit].token), "Zorv_StopUnitAt");
    }

    void SetPriority(int unit) {
        // Three levels for many units, so ties are common and the order among equals matters.
        Record(Zorv_SetPriority(units_[unit].token, r_.Between(0, 2)), "Zorv_SetPriority");
    }

    void Delete(int unit) {
        // Comes before the flag is set, because the unit is still alive for a tick computed here
        // and its ports have to be read.
        BeforePost();
        units_[unit].deleted = true;
        Record(Zorv_Delete(units_[unit].token), "Zorv_Delete");
    }

    void SetSignalType(int unit) {
        const ZorvPortDesc* port = PortOf(unit, ZV_MASK_SIGNAL_TYPE);
        if (port == nullptr) return;
        // Later values are still drawn by the type in the port table, so after this change they
        // may lie far outside the range of the new type.
        Record(Zorv_SetPortSignalType(units_[unit].token, static_cast<int32_t>(port->zvp_Id), PartOf(*port),
                                      r_.Between(0, 7)),
               "Zorv_SetPortSignalType");
    }

    // ---- The patch ---------------------------------------------------------

    // One unit of every kind; voices built stage by stage (a run of
    // oscillators, one of modulators, one of filters, one of outputs, unit i
    // of each stage reading unit i of the one before), started stage after
    // stage or voice after voice; runs of one kind. The planner may compute
    // runs of one kind in lanes. Then some wiring at random, priorities,
    // starts.
    void BuildLooseUnits() {
        std::vector<uint32_t> kinds;
        for (const ZorvUnitClass* cls : ZorvCatalogClasses()) kinds.push_back(cls->zvc_TypeId);
        // Shuffles from the back: each last place swaps with one of the first k, itself included,
        // so every order is possible.
        for (size_t k = kinds.size(); k > 1; --k) std::swap(kinds[k - 1], kinds[r_.Below(static_cast<uint32_t>(k))]);
        std::vector<std::vector<int>> runs;
        // A run of one for each kind, so each kind the engine can create is in the patch at least
        // once.
        for (uint32_t kind : kinds) runs.push_back({Create(kind)});
        for (int staged = r_.Between(1, 4); staged > 0; --staged) {
            for (std::vector<int>& run : StagedVoices()) {
                // Below(size + 1) may give size, which is the end, so a run can land before,
                // between or after the others. The place in runs decides when its units are
                // started.
                runs.insert(runs.begin() + r_.Below(static_cast<uint32_t>(runs.size() + 1)), std::move(run));
            }
        }
        for (int run = r_.Between(2, 5); run > 0; --run) {
            const uint32_t kind = r_.Pick(kinds);
            std::vector<int> units;
            // Up to 18 units of one kind side by side; a failed one stays in the run as -1 and is
            // skipped when wiring and starting.
            for (int n = r_.Between(2, 18); n > 0; --n) units.push_back(Create(kind));
            runs.insert(runs.begin() + r_.Below(static_cast<uint32_t>(runs.size() + 1)), units);
        }
        for (int w = r_.Between(1, 6); w > 0; --w) ConnectBus();
        for (int l = r_.Between(1, 4); l > 0; --l) ConnectLineOut();
        // One random link for every five units: 200 units get 40.
        for (int c = static_cast<int>(units_.size() / 5); c > 0; --c) ConnectAny();
        for (const std::vector<int>& run : runs) {
            if (run.size() > 1 && r_.Chance(40)) ConnectWithin(run);
        }
        for (const std::vector<int>& run : runs) {
            // One priority for the whole run keeps its units together; the one in ten that draws
            // its own may split it.
            const int32_t priority = r_.Between(0, 2);
            for (int u : run) {
                if (u < 0) continue;
                if (r_.Chance(10)) SetPriority(u);
                else Record(Zorv_SetPriority(units_[u].token, priority), "Zorv_SetPriority");
                // About 8 in 100 are left unstarted. They are what later changes can start or take
                // into a new circuit.
                if (r_.Chance(92)) Start(u, Zorv_GetTickCount());
            }
        }
    }

    // Stages of n voices; returns the runs in the order they start: stage
    // after stage, or voice after voice as one run.
    std::vector<std::vector<int>> StagedVoices() {
        const int n = r_.Between(2, 20);
        // Half the time the kinds the most used voices are made of.
        const bool common = r_.Chance(50);
        std::vector<uint32_t> stages = {r_.Pick(common ? kCommonOscillators : kOscillators)};
        if (r_.Chance(40)) stages.push_back(r_.Pick(kModulators));
        stages.push_back(r_.Pick(common ? kCommonFilters : kFilters));
        if (r_.Chance(30)) stages.push_back(r_.Pick(kFilters));
        stages.push_back(r_.Chance(70) ? ZORV_UNIT_LINE_OUT : ZORV_UNIT_BUS_WRITER);
        // Looked up once, so the bus writers of these voices all feed the same reader; -1 leaves
        // them unconnected.
        const int reader = UnitOfKind(ZORV_UNIT_BUS_READER);
        std::vector<std::vector<int>> byStage(stages.size());
        for (size_t s = 0; s < stages.size(); ++s) {
            for (int i = 0; i < n; ++i) {
                const int u = Create(stages[s]);
                // A failed unit is kept as -1, so that index i means the same voice in each stage.
                byStage[s].push_back(u);
                const int from = s == 0 ? -1 : byStage[s - 1][i];
                if (u < 0 || from < 0) continue;
                // Drawn afresh for each unit, so units of one stage may be fed at different
                // inputs.
                const ZorvPortDesc* in = PortOf(u, ZV_PORT_INPUT);
                if (in != nullptr) Connect(from, ZORV_PORT_OUTPUT, 0, u, in->zvp_Id, 0);
                // The link above fed part 0 of the input; this one adds the other side, so the
                // voice is heard on both.
                if (stages[s] == ZORV_UNIT_LINE_OUT) Connect(from, ZORV_PORT_OUTPUT, 0, u, ZORV_PORT_INPUT, 1);
                if (stages[s] == ZORV_UNIT_BUS_WRITER && reader >= 0) {
                    Connect(u, ZORV_PORT_BUS_OUT, 0, reader, ZORV_PORT_BUS_IN, 0);
                }
            }
        }
        if (r_.Chance(70)) return byStage;
        std::vector<int> voiceAfterVoice;
        for (int i = 0; i < n; ++i) {
            // With two voices of three stages this gives osc 0, filter 0, out 0, osc 1, filter 1,
            // out 1, so neighbours are of different kinds, where the stage order has both
            // oscillators first.
            for (const std::vector<int>& stage : byStage) voiceAfterVoice.push_back(stage[i]);
        }
        return {voiceAfterVoice};
    }

    // A voice: an oscillator, maybe shaped by an envelope player and a
    // modulator, through a filter, into a line output or a bus writer; its
    // units listed in order or backwards (so that some read units computed
    // after them).
    std::vector<int> Voice(uint32_t oscillator, uint32_t modulator, uint32_t filter, bool envelope, bool toBus,
                           int reader) {
        std::vector<int> units;
        const int osc = Create(oscillator);
        if (osc < 0) return units;
        units.push_back(osc);
        // Follows the end of the chain. A stage that cannot be created leaves it alone, so the
        // next one reads the stage before.
        int last = osc;
        if (envelope) {
            const int env = Create(ZORV_UNIT_PLAYER_ENVELOPE);
            if (env >= 0) {
                // Put in front, so that in forward order the envelope is listed ahead of the
                // oscillator whose amplitude it drives.
                units.insert(units.begin(), env);
                Connect(env, ZORV_PORT_OUTPUT, 0, osc, ZORV_PORT_AMPLITUDE, 0);
            }
        }
        if (modulator != 0) {
            const int mod = Create(modulator);
            if (mod >= 0) {
                units.push_back(mod);
                const ZorvPortDesc* in = PortOf(mod, ZV_PORT_INPUT);
                if (in != nullptr) Connect(last, ZORV_PORT_OUTPUT, 0, mod, in->zvp_Id, 0);
                last = mod;
            }
        }
        const int f = Create(filter);
        if (f >= 0) {
            units.push_back(f);
            Connect(last, ZORV_PORT_OUTPUT, 0, f, ZORV_PORT_INPUT, 0);
            last = f;
        }
        // Without a live reader a bus writer would lead nowhere, so the voice falls back to a line
        // output.
        const int out = Create(toBus && reader >= 0 ? ZORV_UNIT_BUS_WRITER : ZORV_UNIT_LINE_OUT);
        if (out >= 0) {
            units.push_back(out);
            if (units_[out].kind == ZORV_UNIT_BUS_WRITER) {
                Connect(last, ZORV_PORT_OUTPUT, 0, out, ZORV_PORT_INPUT, 0);
                Connect(out, ZORV_PORT_BUS_OUT, 0, reader, ZORV_PORT_BUS_IN, 0);
            } else {
                Connect(last, ZORV_PORT_OUTPUT, 0, out, ZORV_PORT_INPUT, 0);
                Connect(last, ZORV_PORT_OUTPUT, 0, out, ZORV_PORT_INPUT, 1);
            }
        }
        if (r_.Chance(30)) std::reverse(units.begin(), units.end());
        return units;
    }

    // Voices of one shape, each in a circuit of its own; now and then two
    // voices' circuits in an outer one.
    void BuildVoices() {
        // The shape is drawn once for all voices, so each circuit holds units of the same kinds in
        // the same roles. A modulator of 0 means none.
        const uint32_t oscillator = r_.Pick(kOscillators);
        const uint32_t modulator = r_.Chance(50) ? r_.Pick(kModulators) : 0;
        const uint32_t filter = r_.Pick(kFilters);
        const bool envelope = r_.Chance(50);
        const bool toBus = r_.Chance(30);
        const int reader = toBus ? UnitOfKind(ZORV_UNIT_BUS_READER) : -1;
        std::vector<int> circuits;
        for (int v = r_.Between(1, 12); v > 0; --v) {
            const std::vector<int> members = Voice(oscillator, modulator, filter, envelope, toBus, reader);
            if (!members.empty()) circuits.push_back(CreateCircuit(members));
        }
        // Takes pairs 0 and 1, 2 and 3 and so on; an odd last circuit stays alone. Writing i + 1 <
        // size also holds for an empty list, where size - 1 would wrap.
        for (size_t i = 0; i + 1 < circuits.size(); i += 2) {
            if (circuits[i] >= 0 && circuits[i + 1] >= 0 && r_.Chance(30)) {
                const int outer = CreateCircuit({circuits[i], circuits[i + 1]});
                // The outer circuit takes the first slot and the second is blanked, so the loop
                // below starts the pair once, through the outer one.
                if (outer >= 0) circuits[i + 1] = -1, circuits[i] = outer;
            }
        }
        const int32_t priority = r_.Between(0, 2);
        for (int c : circuits) {
            if (c < 0) continue;
            Record(Zorv_SetPriority(units_[c].token, r_.Chance(80) ? priority : r_.Between(0, 2)), "Zorv_SetPriority");
            // The one in ten that stays unstarted is what Change may later wrap in an outer
            // circuit.
            if (r_.Chance(90)) Start(c, Zorv_GetTickCount());
        }
    }

    // A new circuit of fresh units, started at once or later.
    void NewCircuit() {
        std::vector<int> members;
        for (int n = r_.Between(1, 4); n > 0; --n) {
            const int u = Create(r_.Chance(50) ? r_.Pick(kOscillators) : r_.Pick(kFilters));
            if (u >= 0) members.push_back(u);
        }
        if (r_.Chance(50)) {
            const int out = Create(ZORV_UNIT_LINE_OUT);
            if (out >= 0) {
                // Joins only part 0. The loop below may link the same two units again at an input
                // part chosen by the port it draws.
                if (!members.empty()) Connect(members.back(), ZORV_PORT_OUTPUT, 0, out, ZORV_PORT_INPUT, 0);
                members.push_back(out);
            }
        }
        for (size_t i = 1; i < members.size(); ++i) {
            const ZorvPortDesc* in = PortOf(members[i], ZV_PORT_INPUT);
            // Links each unit to the one before it 7 times in 10, so some circuits are whole
            // chains and others fall into separate pieces.
            if (in != nullptr && r_.Chance(70)) Connect(members[i - 1], ZORV_PORT_OUTPUT, 0, members[i], in->zvp_Id, 0);
        }
        // A stopped unit that was never started may join it as well.
        const int loose = AnyUnit();
        // Only a unit that no start was asked for and that belongs to no circuit may be taken in.
        if (loose >= 0 && !units_[loose].started && !units_[loose].member && r_.Chance(50)) members.push_back(loose);
        if (members.empty()) return;
        const int circuit = CreateCircuit(members);
        if (circuit < 0) return;
        // Done before the start; otherwise the circuit keeps the priority it was created with.
        if (r_.Chance(50)) SetPriority(circuit);
        Start(circuit, Soon());
    }

    // One random change between ticks.
    void Change() {
        const uint32_t what = r_.Below(100);
        // Both are drawn whichever change is made, so the choice of change does not decide how
        // they are found.
        const int unit = AnyUnit();
        const int runnable = AnyRunnable();
        if (unit < 0 || runnable < 0) return;
        // Members are not started or stopped by themselves. Their share falls through to the next
        // test: with what at 60, a circuit goes to Start, but a member gets a new priority.
        const bool independent = !units_[runnable].member;
        // The bounds add up, so each share is the gap to the one before: 30 in 100 set a port, 12
        // connect, 6 disconnect.
        if (what < 30) SetLater(unit);
        else if (what < 42) ConnectAny();
        else if (what < 48) Disconnect();
        else if (what < 52) ConnectBus();
        else if (what < 55) ConnectLineOut();
        else if (what < 63 && independent) Start(runnable, Soon());
        else if (what < 69 && independent) Stop(runnable);
        else if (what < 73) SetPriority(runnable);
        else if (what < 77) Delete(runnable);
        else if (what < 81) NewCircuit();
        else if (what < 85) {
            const int created = Create(r_.Pick(kOscillators));
            // Nothing reads the new oscillator until a later change happens to connect it.
            if (created >= 0) Start(created, Soon());
        } else if (what < 92) {
            // The kind is drawn before the unit, so a rare kind gets as many turns as a common
            // one; a kind with no live unit makes this change do nothing.
            const int player = UnitOfKind(r_.Pick(kQueueKinds));
            if (player >= 0) Queue(player, Soon());
        } else if (what < 94) {
            const int table = UnitOfKind(r_.Chance(50) ? ZORV_UNIT_WAVE_TABLE : ZORV_UNIT_TABLE_LOOKUP);
            if (table >= 0) UseTable(table);
        } else if (what < 97) {
            SetSignalType(unit);
        } else if (circuitsOfCircuits_ < 2) {  // an outer circuit round one never started
            std::vector<int> stopped;
            for (size_t u = 0; u < units_.size(); ++u) {
                // Only circuits that are unstarted, alive and in no other circuit qualify;
                // CreateCircuit then marks the chosen one as a member, so it is not wrapped twice.
                if (units_[u].cls == nullptr && !units_[u].started && !units_[u].member && !units_[u].deleted) {
                    stopped.push_back(static_cast<int>(u));
                }
            }
            if (!stopped.empty()) {
                // Counted before the call, so a refused attempt uses up one of the two as well.
                circuitsOfCircuits_ += 1;
                const int outer = CreateCircuit({r_.Pick(stopped)});
                if (outer >= 0) Start(outer, Soon());
            }
        }
    }

    const std::vector<uint32_t> kQueueKinds = {
        ZORV_UNIT_PLAYER_ENVELOPE,    ZORV_UNIT_PLAYER_SAMPLE_MONO,   ZORV_UNIT_PLAYER_SAMPLE_STEREO,
        ZORV_UNIT_PLAYER_SAMPLE_VAR_RATE, ZORV_UNIT_RECORDER_SAMPLE_MONO, ZORV_UNIT_RECORDER_SAMPLE_STEREO};

    Random r_;
    PatchOptions options_;
    TraceSink& sink_;
    // In a wild patch Tame() is false without drawing a number, so any edge may come up; in a tame
    // one about 3 values in 100 are still free to be wild.
    bool wild_;
    bool going_ = true;
    // Counts every computed tick, those forced by BeforePost included, and labels what is
    // recorded.
    int32_t ticks_ = 0;
    int posts_ = 0;
    int circuitsOfCircuits_ = 0;
    std::vector<Unit> units_;
    std::vector<Data> monoSamples_, stereoSamples_, envelopes_, tables_;
};

}  // namespace

// Returns -1 when the engine cannot be initialised, otherwise the result of Zorv_Terminate. What
// happened in the patch is known only to the sink.
int32_t RunRandomPatch(uint64_t seed, ZVU_SimdPath path, const PatchOptions& options, TraceSink& sink) {
    if (Zorv_Initialize() != 0) return -1;
    ZVU_UseSimdPath(path);
    // Outlasts the engine, so it is set back below; otherwise the next run in the process would
    // inherit it.
    ZVU_PlanInListOrder(options.listOrder);
    // As a fresh load of the library: the noise kinds' shared generator
    // starts from 0 in every run.
    gZorvProcess.randomState = 0;
    const double rates[] = {44100.0, 48000.0, 22050.0, 96000.0};
    // A generator of its own, so that choosing the rate takes no number from the sequence that
    // builds the patch.
    Random rate(seed ^ 0x5EEDull);
    const int32_t started = Zorv_Start(ZORV_START_NON_REAL_TIME, rates[rate.Below(4)]);
    TraceLabel label;
    label.call = "Zorv_Start";
    // The sink sees the start status even when the start failed. The patch is played only if the
    // sink agrees and the status is 0, but the engine is terminated in either case.
    if (sink.Status(started, label) && started == 0) {
        PatchRun run(seed, options, sink);
        run.Run();
    }
    ZVU_PlanInListOrder(false);
    return Zorv_Terminate();
}

const char* KindName(uint32_t typeId) { return NameOf(kKindNames, std::size(kKindNames), typeId); }
const char* PortName(uint32_t portId) { return NameOf(kPortNames, std::size(kPortNames), portId); }

}  // namespace zorv_test
