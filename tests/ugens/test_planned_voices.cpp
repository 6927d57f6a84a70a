// Voices the way users build them, one circuit per voice, computed by the
// plan bit for bit as the scalar path computes them in list order: sines
// into a bus; sawtooths through biquads into the bus; band-limited
// sawtooths through state-variable filters, shaped by envelope players,
// into line outputs; two-operator FM (a sine through a MathAdd into a sine's
// frequency) into the bus. Some voices read a unit listed after them (a
// modulator's amplitude from its carrier) or themselves (a modulator's
// frequency from its own output). They are listed in several layouts
// (voice after voice; every circuit backwards and the bus reader first;
// circuits within circuits beside loose units, the reader on another
// priority), and between ticks a voice stops and starts again, a new voice
// starts, a connection moves and comes back, a value changes, and then, as
// notes, voices stop and start at every tick on lists of every priority.
// After every tick the mix and every output and variable part of every unit
// must be the scalar path's computing in list order without a plan, and on
// the vector paths the units of different circuits must have computed in
// batches. Echo voices, listed voice after voice or stage after stage, must
// compute in full batches, and voice after voice in waves of voices.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <map>
#include <set>
#include <numeric>
#include <string>
#include <vector>

#include "back/back.h"
#include "tests/support/units.h"
#include "ugens/simd.h"
#include "units/planner.h"
#include "zorv.h"

namespace {

constexpr int kTicks = 40;
constexpr int kVoicesOfEachKind = 10;

enum class Voice { kSine, kSaw, kBand, kFm };

enum class Layout { kVoiceAfterVoice, kBackwards, kNestedAndLoose };

struct Patch {
    Layout layout = Layout::kVoiceAfterVoice;
    std::vector<int32_t> units;   // every unit, to be read after each tick
    std::vector<int32_t> sines;   // oscillators of the sine kind (FM ones too)
    std::vector<int32_t> biquads;
    std::vector<int32_t> voices;  // what starts each voice: its circuit, or its first loose unit
    std::vector<std::vector<int32_t>> loose;  // the units of a loose voice, in start order
    std::vector<int32_t> fmAdds, fmModulators;
    int32_t reader = 0, lineOut = 0, envelope = 0, lateVoice = 0;
    int32_t onlyStarts[2] = {};  // started in ticks without a stop, on lists 1 and 0

    int32_t Unit(int32_t typeId) {
        const int32_t token = Zorv_CreateUnit(typeId, 0, 0);
        EXPECT_GT(token, 0);
        units.push_back(token);
        return token;
    }
    static void Set(int32_t unit, uint32_t port, double value) {
        EXPECT_GE(Zorv_SetPort(unit, static_cast<int32_t>(port), 0, value), 0);
    }
    static void Wire(int32_t from, uint32_t fromPort, int32_t to, uint32_t toPort, int32_t toPart = 0) {
        EXPECT_GE(Zorv_ConnectUnits(from, static_cast<int32_t>(fromPort), 0, to, static_cast<int32_t>(toPort), toPart),
                  0);
    }
    void ToBus(int32_t from) {
        const int32_t writer = Unit(ZORV_UNIT_BUS_WRITER);
        Wire(from, ZORV_PORT_OUTPUT, writer, ZORV_PORT_INPUT);
        Wire(writer, ZORV_PORT_BUS_OUT, reader, ZORV_PORT_BUS_IN);
    }

    // One voice's units in signal order.
    std::vector<int32_t> Build(Voice voice, int k) {
        const size_t first = units.size();
        const double f = 70.0 + 37.0 * k;
        if (voice == Voice::kSine) {
            const int32_t sine = Unit(ZORV_UNIT_WAVE_SINE);
            sines.push_back(sine);
            Set(sine, ZORV_PORT_FREQUENCY, f);
            Set(sine, ZORV_PORT_AMPLITUDE, 0.02 + 0.001 * k);
            Set(sine, ZORV_PORT_PHASE, -0.7 + 0.13 * k);
            ToBus(sine);
        } else if (voice == Voice::kSaw) {
            const int32_t saw = Unit(ZORV_UNIT_WAVE_SAWTOOTH);
            const int32_t biquad = Unit(ZORV_UNIT_FILTER_BIQUAD);
            biquads.push_back(biquad);
            Set(saw, ZORV_PORT_FREQUENCY, f);
            Set(saw, ZORV_PORT_AMPLITUDE, 0.02);
            const double c[5] = {0.03, 0.06, 0.03, -0.8 + 0.01 * k, 0.3};  // halves of a lowpass
            const uint32_t ports[5] = {ZORV_PORT_A0, ZORV_PORT_A1, ZORV_PORT_A2, ZORV_PORT_B1, ZORV_PORT_B2};
            for (int i = 0; i < 5; ++i) Set(biquad, ports[i], c[i]);
            Wire(saw, ZORV_PORT_OUTPUT, biquad, ZORV_PORT_INPUT);
            if (k % 2 == 1) {  // a second filter in series: a biquad reading one before it
                const int32_t second = Unit(ZORV_UNIT_FILTER_BIQUAD);
                biquads.push_back(second);
                for (int i = 0; i < 5; ++i) Set(second, ports[i], c[i]);
                Wire(biquad, ZORV_PORT_OUTPUT, second, ZORV_PORT_INPUT);
                ToBus(second);
            } else {
                ToBus(biquad);
            }
        } else if (voice == Voice::kBand) {
            const int32_t player = Unit(ZORV_UNIT_PLAYER_ENVELOPE);
            const int32_t saw = Unit(ZORV_UNIT_WAVE_BAND_SAWTOOTH);
            const int32_t filter = Unit(ZORV_UNIT_FILTER_STATE_VARIABLE);
            const int32_t out = Unit(ZORV_UNIT_LINE_OUT);
            EXPECT_EQ(Zorv_QueueData(player, ZORV_PORT_DATA_QUEUE, envelope, 0, 3, ZORV_QUEUE_LOOP), 0);
            Set(saw, ZORV_PORT_FREQUENCY, 2.0 * f);
            Set(filter, ZORV_PORT_FREQUENCY, 800.0 + 90.0 * k);
            Set(filter, ZORV_PORT_DAMPING, 0.4);
            Wire(player, ZORV_PORT_OUTPUT, saw, ZORV_PORT_AMPLITUDE);
            Wire(saw, ZORV_PORT_OUTPUT, filter, ZORV_PORT_INPUT);
            Wire(filter, ZORV_PORT_LOWPASS, out, ZORV_PORT_INPUT, k % 2);
            Wire(filter, ZORV_PORT_BANDPASS, out, ZORV_PORT_INPUT, 1 - k % 2);
        } else {
            const int32_t modulator = Unit(ZORV_UNIT_WAVE_SINE);
            const int32_t add = Unit(ZORV_UNIT_MATH_ADD);
            const int32_t carrier = Unit(ZORV_UNIT_WAVE_SINE);
            sines.push_back(modulator);
            sines.push_back(carrier);
            fmAdds.push_back(add);
            fmModulators.push_back(modulator);
            Set(modulator, ZORV_PORT_FREQUENCY, 1.5 * f);
            Set(modulator, ZORV_PORT_AMPLITUDE, 60.0 + k);
            Set(add, ZORV_PORT_INPUT_B, f);
            Set(carrier, ZORV_PORT_AMPLITUDE, 0.03);
            Wire(modulator, ZORV_PORT_OUTPUT, add, ZORV_PORT_INPUT_A);
            Wire(add, ZORV_PORT_OUTPUT, carrier, ZORV_PORT_FREQUENCY);
            if (k % 3 == 0) Wire(carrier, ZORV_PORT_OUTPUT, modulator, ZORV_PORT_AMPLITUDE);  // reads a later unit
            if (k % 3 == 1) Wire(modulator, ZORV_PORT_OUTPUT, modulator, ZORV_PORT_FREQUENCY);  // reads itself
            if (k % 3 == 2) Wire(modulator, ZORV_PORT_OUTPUT, carrier, ZORV_PORT_AMPLITUDE);   // a sine reading a sine
            ToBus(carrier);
        }
        return std::vector<int32_t>(units.begin() + static_cast<long>(first), units.end());
    }

    int32_t Circuit(std::vector<int32_t> members) {
        if (layout == Layout::kBackwards) members = std::vector<int32_t>(members.rbegin(), members.rend());
        const int32_t circuit = Zorv_CreateCircuit(members.data(), static_cast<uint32_t>(members.size()), 0);
        EXPECT_GT(circuit, 0);
        return circuit;
    }

    void Build() {
        envelope = Zorv_CreateEnvelope(3);
        const double frames[6] = {0.002, 1.0, 0.003, 0.25, 0.004, 0.6};
        EXPECT_EQ(Zorv_WriteEnvelope(envelope, 0, frames, 3), 0);
        reader = Unit(ZORV_UNIT_BUS_READER);
        lineOut = Unit(ZORV_UNIT_LINE_OUT);
        Wire(reader, ZORV_PORT_OUTPUT, lineOut, ZORV_PORT_INPUT, 0);
        Wire(reader, ZORV_PORT_OUTPUT, lineOut, ZORV_PORT_INPUT, 1);
        std::vector<int32_t> pairOfVoices;
        for (int k = 0; k < kVoicesOfEachKind; ++k) {
            for (Voice voice : {Voice::kSine, Voice::kSaw, Voice::kBand, Voice::kFm}) {
                std::vector<int32_t> members = Build(voice, k);
                const bool looseVoice = layout == Layout::kNestedAndLoose && k % 4 == 3;
                if (looseVoice) {
                    voices.push_back(members.front());
                    loose.push_back(members);
                    continue;
                }
                const int32_t circuit = Circuit(members);
                if (layout != Layout::kNestedAndLoose) {
                    voices.push_back(circuit);
                    continue;
                }
                pairOfVoices.push_back(circuit);  // two voice circuits in one circuit
                if (pairOfVoices.size() == 2) {
                    voices.push_back(Circuit(pairOfVoices));
                    pairOfVoices.clear();
                }
            }
        }
        lateVoice = Circuit(Build(Voice::kSine, kVoicesOfEachKind));
        for (int k = 0; k < 2; ++k) onlyStarts[k] = Circuit(Build(Voice::kBand, kVoicesOfEachKind + 1 + k));
    }

    void StartVoice(size_t v) {
        for (const std::vector<int32_t>& members : loose) {
            if (members.front() == voices[v]) {
                for (int32_t unit : members) EXPECT_EQ(Zorv_StartUnit(unit), 0);
                return;
            }
        }
        EXPECT_EQ(Zorv_StartUnit(voices[v]), 0);
    }

    void Start() {
        const bool readerFirst = layout == Layout::kBackwards;
        if (layout == Layout::kNestedAndLoose) {
            EXPECT_EQ(Zorv_SetPriority(reader, 0), 0);
            EXPECT_EQ(Zorv_SetPriority(lineOut, 0), 0);
        }
        if (readerFirst) {
            EXPECT_EQ(Zorv_StartUnit(lineOut), 0);
            EXPECT_EQ(Zorv_StartUnit(reader), 0);
        }
        for (size_t v = 0; v < voices.size(); ++v) StartVoice(layout == Layout::kBackwards ? voices.size() - 1 - v : v);
        if (!readerFirst) {
            EXPECT_EQ(Zorv_StartUnit(reader), 0);
            EXPECT_EQ(Zorv_StartUnit(lineOut), 0);
        }
    }

    void BetweenTicks(int t) {
        const int32_t stopped = voices[5];  // a saw voice (or, nested, a pair of voices)
        if (t == 6) {
            EXPECT_EQ(Zorv_StopUnit(stopped), 0);
        }
        if (t == 14) {
            EXPECT_EQ(Zorv_StartUnit(stopped), 0);
        }
        if (t == 9) {
            EXPECT_EQ(Zorv_StartUnit(lateVoice), 0);
        }
        // FM voice 1's modulation moves to voice 5's modulator, and back.
        if (t == 11) Wire(fmModulators[5], ZORV_PORT_OUTPUT, fmAdds[1], ZORV_PORT_INPUT_A);
        if (t == 19) Wire(fmModulators[1], ZORV_PORT_OUTPUT, fmAdds[1], ZORV_PORT_INPUT_A);
        if (t == 23) Set(sines[4], ZORV_PORT_FREQUENCY, 1234.5);
        if (t == 24 || t == 25) {
            EXPECT_EQ(Zorv_SetPriority(onlyStarts[t - 24], 25 - t), 0);
            EXPECT_EQ(Zorv_StartUnit(onlyStarts[t - 24]), 0);
        }
        // Notes: at every tick one voice stops and one starts (on the list
        // of another priority, stopped first if it ran), and now and then
        // one starts and stops within a tick.
        if (t >= 26) {
            const size_t n = voices.size();
            EXPECT_EQ(Zorv_StopUnit(voices[(7 * static_cast<size_t>(t)) % n]), 0);
            const size_t started = (3 * static_cast<size_t>(t) + 1) % n;
            if (t % 2 == 0) {
                EXPECT_EQ(Zorv_StopUnit(voices[started]), 0);
                EXPECT_EQ(Zorv_RenderTicksFloat(1, nullptr, scratch), 1);  // the stop's own tick
            }
            EXPECT_EQ(Zorv_SetPriority(voices[started], t % 3), 0);
            StartVoice(started);
            if (t % 5 == 0) {
                EXPECT_EQ(Zorv_StopUnit(voices[(started + 1) % n]), 0);
            }
        }
    }
    float scratch[2 * ZORV_TICK_FRAMES];
};

// Every output and variable part of a unit, in port-table order.
void AppendParts(int32_t token, std::vector<float>* values) {
    const ZorvUnit* unit = zorv_test::UnitOf(token);
    const ZorvUnitClass* cls = unit->zvu_Class;
    for (int p = 0; p < cls->zvc_NumPorts; ++p) {
        const ZorvPortDesc& port = cls->zvc_Ports[p];
        for (int part = 0; part < port.zvp_NumParts; ++part) {
            if (port.zvp_Kind == ZV_PORT_OUTPUT) {
                for (float v : zorv_test::OutputBlock(token, port.zvp_Id, part)) values->push_back(v);
            } else if (port.zvp_Kind == ZV_PORT_VARIABLE) {
                values->push_back(zorv_test::VariableValue(token, port.zvp_Id, part));
            }
        }
    }
}

struct Rendered {
    std::vector<std::vector<float>> ticks;  // the mix, then every unit's parts
    std::vector<int> sineBatches, biquadBatches;
    ZVU_PlanShape shape{};  // of priority 1, after the first tick
    uint64_t changedPlans = 0;  // plans made by changing the last one
};

// On `path` by its plans, or in list order without a plan.
Rendered Render(ZVU_SimdPath path, Layout layout, bool listOrder = false) {
    Rendered r;
    EXPECT_EQ(Zorv_Initialize(), 0);
    EXPECT_EQ(ZVU_UseSimdPath(path), path);
    ZVU_PlanInListOrder(listOrder);
    EXPECT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    Patch p;
    p.layout = layout;
    p.Build();
    p.Start();
    float mix[2 * ZORV_TICK_FRAMES];
    for (int t = 0; t < kTicks; ++t) {
        p.BetweenTicks(t);
        EXPECT_EQ(Zorv_RenderTicksFloat(1, nullptr, mix), 1);
        std::vector<float> values(std::begin(mix), std::end(mix));
        for (int32_t unit : p.units) AppendParts(unit, &values);
        r.ticks.push_back(std::move(values));
        if (t == 0) {
            r.sineBatches = zorv_test::BatchSizes(p.sines);
            r.biquadBatches = zorv_test::BatchSizes(p.biquads);
            r.shape = ZVU_PlanShapeOf(1);
        }
    }
    r.changedPlans = ZVU_PlansChanged();
    ZVU_PlanInListOrder(false);
    EXPECT_EQ(Zorv_Terminate(), 0);
    return r;
}

int Sum(const std::vector<int>& sizes) { return std::accumulate(sizes.begin(), sizes.end(), 0); }

class PlannedVoices : public zorv_test::PathTest {};

TEST_P(PlannedVoices, EveryLayoutComputesTheScalarListOrderInBatchesAcrossCircuits) {
    for (Layout layout : {Layout::kVoiceAfterVoice, Layout::kBackwards, Layout::kNestedAndLoose}) {
        SCOPED_TRACE("layout " + std::to_string(static_cast<int>(layout)));
        const Rendered want = Render(ZVU_SIMD_SCALAR, layout, /*listOrder=*/true);
        const Rendered got = Render(GetParam(), layout);
        EXPECT_EQ(want.shape.batches, 0) << "no plan";
        EXPECT_FALSE(got.shape.listOrder);
        EXPECT_GT(got.changedPlans, 5u) << "the notes' starts and stops change the plan";
        if (GetParam() == ZVU_SIMD_AVX2 || GetParam() == ZVU_SIMD_AVX512) {
            // 30 sines (FM ones included) of at least 25 circuits: the first
            // tick's plan leaves fewer alone than a batch holds. The 15
            // biquads, at most two per circuit, make at least one batch.
            const int width = GetParam() == ZVU_SIMD_AVX512 ? 8 : 4;
            const int sineWidth = 8;  // on AVX2 two vectors of four
            EXPECT_GT(Sum(got.sineBatches), 30 - sineWidth);
            EXPECT_GE(Sum(got.biquadBatches), width);
            EXPECT_GT(got.shape.batches, 0);
            EXPECT_LT(got.shape.steps, got.shape.units - got.shape.batched / 2);
        }
        ASSERT_EQ(want.ticks.size(), got.ticks.size());
        for (size_t t = 0; t < want.ticks.size(); ++t) {
            ASSERT_EQ(want.ticks[t].size(), got.ticks[t].size());
            for (size_t i = 0; i < want.ticks[t].size(); ++i) {
                ASSERT_EQ(std::bit_cast<uint32_t>(want.ticks[t][i]), std::bit_cast<uint32_t>(got.ticks[t][i]))
                    << "tick " << t << (i < 2 * ZORV_TICK_FRAMES ? ", mix value " : ", unit part value ") << i
                    << ": " << zorv_test::Show(got.ticks[t][i]) << " where the scalar path gives "
                    << zorv_test::Show(want.ticks[t][i]);
            }
        }
    }
}

// Sines into line outputs, one circuit per voice, the first voice's circuit
// wrapped in circuits `depth` deep: too deep for the plan, the list computes
// in list order, with the same bits.
std::vector<float> RenderNested(ZVU_SimdPath path, int depth, ZVU_PlanShape* shape) {
    EXPECT_EQ(Zorv_Initialize(), 0);
    EXPECT_EQ(ZVU_UseSimdPath(path), path);
    EXPECT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    for (int k = 0; k < 20; ++k) {
        const int32_t sine = zorv_test::Create(ZORV_UNIT_WAVE_SINE);
        const int32_t out = zorv_test::Create(ZORV_UNIT_LINE_OUT);
        zorv_test::Set(sine, ZORV_PORT_FREQUENCY, 100.0 + 17.0 * k);
        zorv_test::Connect(sine, ZORV_PORT_OUTPUT, 0, out, ZORV_PORT_INPUT, k % 2);
        int32_t members[2] = {sine, out};
        int32_t circuit = Zorv_CreateCircuit(members, 2, 0);
        for (int level = 0; k == 0 && level < depth; ++level) circuit = Zorv_CreateCircuit(&circuit, 1, 0);
        EXPECT_GT(circuit, 0);
        EXPECT_EQ(Zorv_StartUnit(circuit), 0);
    }
    std::vector<float> frames;
    float mix[2 * ZORV_TICK_FRAMES];
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(Zorv_RenderTicksFloat(1, nullptr, mix), 1);
        frames.insert(frames.end(), std::begin(mix), std::end(mix));
    }
    *shape = ZVU_PlanShapeOf(1);
    EXPECT_EQ(Zorv_Terminate(), 0);
    return frames;
}

TEST_P(PlannedVoices, AListTooDeepForThePlanComputesInListOrder) {
    ZVU_PlanShape scalar, deep, shallow;
    const std::vector<float> want = RenderNested(ZVU_SIMD_SCALAR, 70, &scalar);
    const std::vector<float> got = RenderNested(GetParam(), 70, &deep);
    RenderNested(GetParam(), 10, &shallow);
    EXPECT_TRUE(deep.listOrder);
    EXPECT_FALSE(shallow.listOrder);
    EXPECT_EQ(shallow.units, 40);
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(std::bit_cast<uint32_t>(want[i]), std::bit_cast<uint32_t>(got[i])) << "mix value " << i;
    }
}

// Echo voices: a band-limited sawtooth shaped by an envelope player, a
// MathMultiplyAdd feeding a DelayFixed back into itself, a second one mixing
// the delay with the dry sawtooth, a MixPan and a LineOut. Listed voice after
// voice (one circuit a voice) or stage after stage (every voice's sawtooth,
// then every voice's player, ...), 64 of them.
struct EchoVoices {
    std::vector<std::vector<int32_t>> units;  // [voice][stage]
    std::vector<float> mix;
    std::vector<std::vector<int>> steps;  // each step's voices, line outputs left out
    std::vector<int> stages;              // the same steps: the stage of their units
    std::vector<bool> batched;            // computed in one batch
    int lineOutsAlone = 0;
};
constexpr int kEchoVoices = 64;
constexpr int kEchoStages = 7;

EchoVoices RenderEchoes(ZVU_SimdPath path, bool stageAfterStage, bool listOrder) {
    EchoVoices r;
    EXPECT_EQ(Zorv_Initialize(), 0);
    EXPECT_EQ(ZVU_UseSimdPath(path), path);
    ZVU_PlanInListOrder(listOrder);
    EXPECT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    const int32_t envelope = Zorv_CreateEnvelope(3);
    const double frames[6] = {0.001, 1.0, 0.002, 0.3, 0.003, 0.0};
    EXPECT_EQ(Zorv_WriteEnvelope(envelope, 0, frames, 3), 0);
    using zorv_test::Connect;
    using zorv_test::Create;
    using zorv_test::Set;
    for (int k = 0; k < kEchoVoices; ++k) {
        const int32_t saw = Create(ZORV_UNIT_WAVE_BAND_SAWTOOTH);
        const int32_t player = Create(ZORV_UNIT_PLAYER_ENVELOPE);
        const int32_t feedback = Create(ZORV_UNIT_MATH_MULTIPLY_ADD);
        const int32_t delay = Create(ZORV_UNIT_DELAY_FIXED, 100 + 13 * k);
        const int32_t wet = Create(ZORV_UNIT_MATH_MULTIPLY_ADD);
        const int32_t pan = Create(ZORV_UNIT_MIX_PAN);
        const int32_t out = Create(ZORV_UNIT_LINE_OUT);
        Set(saw, ZORV_PORT_FREQUENCY, 90.0 + 11.0 * k);
        Set(player, ZORV_PORT_AMPLITUDE, 0.01 + 0.0003 * k);
        EXPECT_EQ(Zorv_QueueData(player, ZORV_PORT_DATA_QUEUE, envelope, 0, 3, ZORV_QUEUE_LOOP), 0);
        Connect(player, ZORV_PORT_OUTPUT, 0, saw, ZORV_PORT_AMPLITUDE, 0);
        Connect(delay, ZORV_PORT_OUTPUT, 0, feedback, ZORV_PORT_INPUT_A, 0);
        Set(feedback, ZORV_PORT_INPUT_B, 0.4);
        Connect(saw, ZORV_PORT_OUTPUT, 0, feedback, ZORV_PORT_INPUT_C, 0);
        Connect(feedback, ZORV_PORT_OUTPUT, 0, delay, ZORV_PORT_INPUT, 0);
        Connect(delay, ZORV_PORT_OUTPUT, 0, wet, ZORV_PORT_INPUT_A, 0);
        Set(wet, ZORV_PORT_INPUT_B, 0.45);
        Connect(saw, ZORV_PORT_OUTPUT, 0, wet, ZORV_PORT_INPUT_C, 0);
        Set(pan, ZORV_PORT_PAN, -0.9 + 0.03 * k);
        Connect(wet, ZORV_PORT_OUTPUT, 0, pan, ZORV_PORT_INPUT, 0);
        for (int side = 0; side < 2; ++side) Connect(pan, ZORV_PORT_OUTPUT, side, out, ZORV_PORT_INPUT, side);
        r.units.push_back({saw, player, feedback, delay, wet, pan, out});
    }
    if (stageAfterStage) {
        for (int stage = 0; stage < kEchoStages; ++stage) {
            for (int k = 0; k < kEchoVoices; ++k) EXPECT_EQ(Zorv_StartUnit(r.units[k][stage]), 0);
        }
    } else {
        for (int k = 0; k < kEchoVoices; ++k) {
            const int32_t circuit = Zorv_CreateCircuit(r.units[k].data(), kEchoStages, 0);
            EXPECT_GT(circuit, 0);
            EXPECT_EQ(Zorv_StartUnit(circuit), 0);
        }
    }
    float mix[2 * ZORV_TICK_FRAMES];
    for (int t = 0; t < 12; ++t) {
        EXPECT_EQ(Zorv_RenderTicksFloat(1, nullptr, mix), 1);
        r.mix.insert(r.mix.end(), std::begin(mix), std::end(mix));
    }
    std::map<const ZorvUnit*, int> voiceOf, stageOf;
    std::set<const ZorvUnit*> lineOuts;
    for (int k = 0; k < kEchoVoices; ++k) {
        for (int stage = 0; stage < kEchoStages; ++stage) {
            voiceOf[zorv_test::UnitOf(r.units[k][stage])] = k;
            stageOf[zorv_test::UnitOf(r.units[k][stage])] = stage;
        }
        lineOuts.insert(zorv_test::UnitOf(r.units[k][kEchoStages - 1]));
    }
    ZorvUnit* const* units = nullptr;
    bool batch = false;
    for (int32_t s = 0;; ++s) {
        const int32_t count = ZVU_PlanStepOf(1, s, &units, &batch);
        if (count == 0) break;
        if (lineOuts.count(units[0]) != 0) {
            r.lineOutsAlone += batch ? 0 : count;
            continue;
        }
        r.steps.emplace_back();
        for (int32_t u = 0; u < count; ++u) r.steps.back().push_back(voiceOf.at(units[u]));
        r.stages.push_back(stageOf.at(units[0]));
        r.batched.push_back(batch);
    }
    ZVU_PlanInListOrder(false);
    EXPECT_EQ(Zorv_Terminate(), 0);
    return r;
}

// Any order that keeps the constraints computes the same bits; the one the
// plan takes must also keep every batch full, however the voices are
// listed, and for voices listed voice after voice it goes in waves: a
// batch of voices through every stage of theirs, then the next voices, so
// that the blocks one stage writes are still in the cache when the next
// reads them.
TEST_P(PlannedVoices, EchoVoicesComputeInFullBatchesAndVoiceAfterVoiceInWaves) {
    for (bool stageAfterStage : {false, true}) {
        SCOPED_TRACE(stageAfterStage ? "stage after stage" : "voice after voice");
        const EchoVoices want = RenderEchoes(ZVU_SIMD_SCALAR, stageAfterStage, /*listOrder=*/true);
        const EchoVoices got = RenderEchoes(GetParam(), stageAfterStage, false);
        ASSERT_EQ(want.mix.size(), got.mix.size());
        for (size_t i = 0; i < want.mix.size(); ++i) {
            ASSERT_EQ(std::bit_cast<uint32_t>(want.mix[i]), std::bit_cast<uint32_t>(got.mix[i])) << "mix value " << i;
        }
        if (GetParam() != ZVU_SIMD_AVX2 && GetParam() != ZVU_SIMD_AVX512) continue;
        // Every unit but the line outputs in a batch, every batch of a stage
        // of one size: 64 voices fill the largest batch of each of these
        // kinds, whatever the order they are listed in.
        size_t sizeOf[kEchoStages] = {};
        size_t wave = 0;  // voices: the largest batch of all
        int computed = 0;
        for (size_t s = 0; s < got.steps.size(); ++s) {
            EXPECT_TRUE(got.batched[s]) << "step " << s << " of voice " << got.steps[s][0] << " alone";
            size_t& size = sizeOf[got.stages[s]];
            if (size == 0) size = got.steps[s].size();
            EXPECT_EQ(got.steps[s].size(), size) << "step " << s << " of stage " << got.stages[s];
            wave = std::max(wave, size);
            computed += static_cast<int>(got.steps[s].size());
        }
        EXPECT_EQ(computed, kEchoVoices * (kEchoStages - 1));
        // 64 line outputs, in runs of at most 60: a run leaves a batch's worth.
        EXPECT_EQ(got.lineOutsAlone, 0);
        ASSERT_GE(wave, 8u);
        if (stageAfterStage) continue;
        // In waves: each step's voices lie in one wave, [w wave, (w+1) wave),
        // and the waves never go back.
        size_t last = 0;
        for (size_t s = 0; s < got.steps.size(); ++s) {
            const size_t w = static_cast<size_t>(got.steps[s][0]) / wave;
            EXPECT_GE(w, last) << "step " << s << " of stage " << got.stages[s] << " goes back to an earlier wave";
            last = std::max(last, w);
            for (int v : got.steps[s]) EXPECT_EQ(static_cast<size_t>(v) / wave, w) << "step " << s;
        }
        EXPECT_EQ(last, kEchoVoices / wave - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, PlannedVoices, ::testing::Values(ZVU_SIMD_SSE2, ZVU_SIMD_AVX2, ZVU_SIMD_AVX512),
                         [](const ::testing::TestParamInfo<ZVU_SimdPath>& info) {
                             return std::string(ZVU_SimdPathName(info.param));
                         });

}  // namespace
