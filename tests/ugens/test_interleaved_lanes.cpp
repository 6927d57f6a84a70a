// Batches across interleaved units, bit for bit: patches whose units of one
// kind are interleaved with others (so that a batch moves units over the
// ones between them, or must not) are rendered on every path the processor
// runs and on the scalar path, and every mix value, every 16-bit frame and
// every unit's output block after every tick must be the same.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <cstdint>
#include <string>
#include <vector>

#include "core/process.h"
#include "tests/support/same_bits.h"
#include "tests/support/units.h"
#include "ugens/simd.h"
#include "zorv.h"

namespace {

using zorv_test::Patch;

void Set(int32_t unit, int32_t port, double value) { Patch::Set(unit, port, value); }
void Connect(int32_t from, int32_t to, int32_t port, int32_t fromPart = 0, int32_t toPart = 0) {
    Patch::Connect(from, to, port, fromPart, toPart);
}

// The bus reader to a line output, created (and so started) first: the
// reader is the patch's first unit.
void Bus(Patch& p) {
    const int32_t reader = p.Unit(ZORV_UNIT_BUS_READER);
    const int32_t out = p.Unit(ZORV_UNIT_LINE_OUT);
    Connect(reader, out, ZORV_PORT_INPUT, 0, 0);
    Connect(reader, out, ZORV_PORT_INPUT, 0, 1);
}
int32_t Writer(Patch& p, int32_t from) {
    const int32_t writer = p.Unit(ZORV_UNIT_BUS_WRITER);
    Connect(from, writer, ZORV_PORT_INPUT);
    EXPECT_EQ(Zorv_ConnectUnits(writer, ZORV_PORT_BUS_OUT, 0, p.units[0], ZORV_PORT_BUS_IN, 0), 0);
    return writer;
}
int32_t Sine(Patch& p, int k) {
    const int32_t sine = p.Unit(ZORV_UNIT_WAVE_SINE);
    Set(sine, ZORV_PORT_FREQUENCY, k % 11 == 3 ? 22050.0 : (100.0 + 7.0 * k) * (k % 5 == 1 ? -1.0 : 1.0));
    Set(sine, ZORV_PORT_AMPLITUDE, 0.9 / 40 * (1.0 - 0.5 * (k % 40) / 40.0));
    Set(sine, ZORV_PORT_PHASE, -1.0 + 0.047 * k);
    return sine;
}
int32_t Saw(Patch& p, int k) {
    const int32_t saw = p.Unit(ZORV_UNIT_WAVE_SAWTOOTH);
    Set(saw, ZORV_PORT_FREQUENCY, k % 9 == 4 ? 30000.0 : 55.0 + 31.0 * k);
    Set(saw, ZORV_PORT_AMPLITUDE, 0.3 / 30 * (1.0 - 0.5 * (k % 30) / 30.0));
    return saw;
}
int32_t Biquad(Patch& p, int k) {
    const int32_t filter = p.Unit(ZORV_UNIT_FILTER_BIQUAD);
    const double r = 0.8 + 0.005 * k;
    Set(filter, ZORV_PORT_A0, 0.5 * (1.0 - r));
    Set(filter, ZORV_PORT_A1, k % 3 == 0 ? 0.0 : 0.1);
    Set(filter, ZORV_PORT_A2, -0.05);
    Set(filter, ZORV_PORT_B1, -r * std::cos(0.05 + 0.07 * k));
    Set(filter, ZORV_PORT_B2, 0.5 * r * r);
    return filter;
}

struct InterleavedCase {
    const char* what;
    zorv_test::PatchBuild build;
    zorv_test::PatchAtTick atTick;
};

void StartAll(const Patch& patch) { patch.StartAll(); }

// P1 as the voices run: S0 W0 S1 W1 ...
void SineVoices(Patch& p) {
    Bus(p);
    for (int k = 0; k < 37; ++k) Writer(p, Sine(p, k));
    StartAll(p);
}

// P2: saw, biquad, writer per voice.
void FilteredSawVoices(Patch& p) {
    Bus(p);
    for (int k = 0; k < 29; ++k) {
        const int32_t saw = Saw(p, k);
        const int32_t filter = Biquad(p, k);
        Connect(saw, filter, ZORV_PORT_INPUT);
        Writer(p, filter);
    }
    StartAll(p);
}

// Sines through pans to line outputs; later sines read earlier ones (as a
// frequency or amplitude, which keeps them out of that batch), and a few
// read a pan between them and the batch's first unit (which must not move
// them over it).
void ChainsAndReadsOfJumpedUnits(Patch& p) {
    std::vector<int32_t> sines, pans;
    for (int k = 0; k < 40; ++k) {
        const int32_t sine = Sine(p, k);
        const int32_t pan = p.Unit(ZORV_UNIT_MIX_PAN);
        const int32_t out = p.Unit(ZORV_UNIT_LINE_OUT);
        Connect(sine, pan, ZORV_PORT_INPUT);
        Connect(pan, out, ZORV_PORT_INPUT, 0, 0);
        Connect(pan, out, ZORV_PORT_INPUT, 1, 1);
        Set(pan, ZORV_PORT_PAN, -0.9 + 0.045 * k);
        sines.push_back(sine);
        pans.push_back(pan);
    }
    Connect(sines[2], sines[5], ZORV_PORT_AMPLITUDE);   // an earlier sine of the batch
    Connect(sines[9], sines[13], ZORV_PORT_FREQUENCY);  // an earlier one, three voices on
    Connect(pans[17], sines[19], ZORV_PORT_AMPLITUDE, 1);  // a pan it would move over
    Connect(pans[24], sines[30], ZORV_PORT_FREQUENCY);    // one further back
    StartAll(p);
}

// Units that read later ones (their last block): a bus writer reads a sine
// further down (it must stay before it), a sine reads a later sine, a
// biquad its own output and one a later biquad's.
void FeedbackConnections(Patch& p) {
    Bus(p);
    std::vector<int32_t> sines, writers, filters;
    for (int k = 0; k < 30; ++k) {
        const int32_t sine = Sine(p, k);
        const int32_t filter = Biquad(p, k);
        Connect(sine, filter, ZORV_PORT_INPUT);
        writers.push_back(Writer(p, filter));
        sines.push_back(sine);
        filters.push_back(filter);
    }
    Connect(sines[4], writers[2], ZORV_PORT_INPUT);      // a writer reads a sine it comes before
    Connect(sines[15], sines[11], ZORV_PORT_AMPLITUDE);  // a sine reads a later one
    Connect(filters[20], filters[20], ZORV_PORT_INPUT);  // a biquad reads itself
    Connect(filters[27], filters[22], ZORV_PORT_INPUT);  // and one a later biquad
    StartAll(p);
}

// The band-limited voice: sawtooth, state-variable filter, line output per
// voice; one filter reads a later filter's bandpass (its last block), one
// sawtooth an earlier voice's lowpass as its amplitude (so it must not move
// over that filter), one filter a sawtooth of a later voice.
void BandVoices(Patch& p) {
    std::vector<int32_t> saws, filters;
    for (int k = 0; k < 37; ++k) {
        const int32_t saw = p.Unit(ZORV_UNIT_WAVE_BAND_SAWTOOTH);
        Set(saw, ZORV_PORT_FREQUENCY, k % 7 == 2 ? 21000.0 : 40.0 + 97.0 * k);
        Set(saw, ZORV_PORT_AMPLITUDE, 0.02 + 0.0005 * k);
        const int32_t filter = p.Unit(ZORV_UNIT_FILTER_STATE_VARIABLE);
        Set(filter, ZORV_PORT_FREQUENCY, 300.0 + 111.0 * k);
        Set(filter, ZORV_PORT_DAMPING, 0.2 + 0.03 * (k % 9));
        const int32_t out = p.Unit(ZORV_UNIT_LINE_OUT);
        Connect(saw, filter, ZORV_PORT_INPUT);
        Connect(filter, out, ZORV_PORT_INPUT, 0, 0);
        Connect(filter, out, ZORV_PORT_INPUT, 0, 1);
        saws.push_back(saw);
        filters.push_back(filter);
    }
    EXPECT_GE(Zorv_ConnectUnits(filters[20], ZORV_PORT_BANDPASS, 0, filters[14], ZORV_PORT_INPUT, 0), 0);
    EXPECT_GE(Zorv_ConnectUnits(filters[3], ZORV_PORT_LOWPASS, 0, saws[5], ZORV_PORT_AMPLITUDE, 0), 0);
    Connect(saws[30], filters[26], ZORV_PORT_INPUT);
    StartAll(p);
}

// Interleaved voices inside circuits, and a circuit between voices of the
// run list (nothing moves over it).
void Circuits(Patch& p) {
    Bus(p);
    auto voices = [&](int from, int count) {
        std::vector<int32_t> members;
        for (int k = from; k < from + count; ++k) {
            const int32_t saw = Saw(p, k);
            const int32_t filter = Biquad(p, k);
            Connect(saw, filter, ZORV_PORT_INPUT);
            members.insert(members.end(), {saw, filter, Writer(p, filter)});
        }
        return members;
    };
    std::vector<int32_t> free = voices(0, 5);
    std::vector<int32_t> inner = voices(5, 12);
    std::vector<int32_t> after = voices(17, 6);
    const int32_t circuit = Zorv_CreateCircuit(inner.data(), static_cast<int32_t>(inner.size()), 0);
    EXPECT_GT(circuit, 0);
    for (int32_t unit : {p.units[0], p.units[1]}) EXPECT_EQ(Zorv_StartUnit(unit), 0);
    for (int32_t unit : free) EXPECT_EQ(Zorv_StartUnit(unit), 0);
    EXPECT_EQ(Zorv_StartUnit(circuit), 0);
    for (int32_t unit : after) EXPECT_EQ(Zorv_StartUnit(unit), 0);
    p.units.push_back(circuit);
}

// Voices stopped in the middle of the list and started again (at its end).
void StopsInTheMiddle(const Patch& p, int tick) {
    const int32_t sine7 = p.units[2 + 2 * 7];
    const int32_t writer12 = p.units[2 + 2 * 12 + 1];
    if (tick == 40) {
        EXPECT_EQ(Zorv_StopUnit(sine7), 0);
    }
    if (tick == 41) {
        EXPECT_EQ(Zorv_StopUnit(writer12), 0);
    }
    if (tick == 70) {
        EXPECT_EQ(Zorv_StartUnit(sine7), 0);
    }
    if (tick == 90) {
        EXPECT_EQ(Zorv_StartUnit(writer12), 0);
    }
    if (tick % 23 == 0) Set(p.units[2 + 2 * (tick % 37)], ZORV_PORT_FREQUENCY, 20000.0 + tick);
}

// Sines through pans whose left and right parts go to two bus writers each,
// a left and a right bus, so that the writers' long runs alternate between
// two sums; every seventh voice also writes into a third bus, and one
// writer adds an infinite block (which its sum takes as 0). Each bus is
// read into the line output.
std::vector<int32_t> gPannedSines;  // of the render being built
void PansIntoAlternatingBuses(Patch& p) {
    gPannedSines.clear();
    int32_t readers[3];
    for (int32_t& reader : readers) {
        reader = p.Unit(ZORV_UNIT_BUS_READER);
        const int32_t out = p.Unit(ZORV_UNIT_LINE_OUT);
        Connect(reader, out, ZORV_PORT_INPUT, 0, 0);
        Connect(reader, out, ZORV_PORT_INPUT, 0, 1);
    }
    auto writer = [&p](int32_t from, int32_t part, int32_t reader) {
        const int32_t w = p.Unit(ZORV_UNIT_BUS_WRITER);
        Connect(from, w, ZORV_PORT_INPUT, part, 0);
        EXPECT_EQ(Zorv_ConnectUnits(w, ZORV_PORT_BUS_OUT, 0, reader, ZORV_PORT_BUS_IN, 0), 0);
    };
    for (int k = 0; k < 70; ++k) {
        gPannedSines.push_back(Sine(p, k));
        const int32_t pan = p.Unit(ZORV_UNIT_MIX_PAN);
        Connect(gPannedSines.back(), pan, ZORV_PORT_INPUT);
        Set(pan, ZORV_PORT_PAN, -0.9 + 0.026 * k);
        writer(pan, 0, readers[0]);
        writer(pan, 1, readers[1]);
        if (k % 7 == 3) writer(pan, 0, readers[2]);
    }
    const int32_t huge = p.Unit(ZORV_UNIT_MATH_MULTIPLY);
    Set(huge, ZORV_PORT_INPUT_A, 3e38);
    Set(huge, ZORV_PORT_INPUT_B, 10.0);
    writer(huge, 0, readers[1]);
    StartAll(p);
}

// Echo voices: a sine into a feedback MathMultiplyAdd (the delay's output
// times 0.4 plus the sine) into a DelayFixed, and a second MathMultiplyAdd
// (the delay's output times 0.45 plus the sine) through a pan into the line
// output, voice after voice.
std::vector<int32_t> gEchoSines, gEchoMixes;  // of the render being built
void EchoVoices(Patch& p) {
    gEchoSines.clear();
    gEchoMixes.clear();
    const int32_t out = p.Unit(ZORV_UNIT_LINE_OUT);
    for (int k = 0; k < 37; ++k) {
        gEchoSines.push_back(Sine(p, k));
        Set(gEchoSines.back(), ZORV_PORT_AMPLITUDE, 0.06);
        const int32_t feedback = p.Unit(ZORV_UNIT_MATH_MULTIPLY_ADD);
        const int32_t delay = p.Unit(ZORV_UNIT_DELAY_FIXED, 50 + 13 * k);
        const int32_t mix = p.Unit(ZORV_UNIT_MATH_MULTIPLY_ADD);
        const int32_t pan = p.Unit(ZORV_UNIT_MIX_PAN);
        Connect(delay, feedback, ZORV_PORT_INPUT_A);
        Set(feedback, ZORV_PORT_INPUT_B, 0.4);
        Connect(gEchoSines.back(), feedback, ZORV_PORT_INPUT_C);
        Connect(feedback, delay, ZORV_PORT_INPUT);
        Connect(delay, mix, ZORV_PORT_INPUT_A);
        Set(mix, ZORV_PORT_INPUT_B, 0.45);
        Connect(gEchoSines.back(), mix, ZORV_PORT_INPUT_C);
        Connect(mix, pan, ZORV_PORT_INPUT);
        Set(pan, ZORV_PORT_PAN, -0.8 + 0.044 * k);
        Connect(pan, out, ZORV_PORT_INPUT, 0, 0);
        Connect(pan, out, ZORV_PORT_INPUT, 1, 1);
        gEchoMixes.push_back(mix);
    }
    StartAll(p);
}

// Between ticks the mixes' inputs are connected elsewhere, set and let go:
// the batches that keep the blocks their units read must follow.
void EchoConnectionsChange(const Patch&, int tick) {
    if (tick == 20) {
        Connect(gEchoSines[30], gEchoMixes[3], ZORV_PORT_INPUT_C);  // a later voice's sine
    }
    if (tick == 30) {
        Connect(gEchoMixes[20], gEchoMixes[5], ZORV_PORT_INPUT_B);  // a later member
    }
    if (tick == 35) {
        Set(gEchoMixes[11], ZORV_PORT_INPUT_B, -0.7);  // an own value
    }
    if (tick == 45) {
        EXPECT_EQ(Zorv_DisconnectUnits(gEchoMixes[3], ZORV_PORT_INPUT_C, 0), 0);  // its own value again
    }
    if (tick == 60) {
        EXPECT_EQ(Zorv_StopUnit(gEchoMixes[8]), 0);
    }
    if (tick == 70) {
        EXPECT_EQ(Zorv_StartUnit(gEchoMixes[8]), 0);
    }
}

// Connections made and broken between ticks: the batches follow them.
void ConnectionsChange(const Patch& p, int tick) {
    const int32_t sine3 = p.units[2 + 2 * 3];
    const int32_t sine6 = p.units[2 + 2 * 6];
    const int32_t writer4 = p.units[2 + 2 * 4 + 1];
    if (tick == 30) Connect(sine6, writer4, ZORV_PORT_INPUT);  // a writer before the sine it reads
    if (tick == 60) {
        EXPECT_GE(Zorv_ConnectUnits(sine3, ZORV_PORT_OUTPUT, 0, sine6, ZORV_PORT_AMPLITUDE, 0), 0);
    }
    if (tick == 80) {
        EXPECT_GE(Zorv_DisconnectUnits(sine6, ZORV_PORT_AMPLITUDE, 0), 0);
    }
}

// Both line-output inputs of a new line output read `from`: every frame of
// it reaches the mix.
void ToMix(Patch& p, int32_t from) {
    const int32_t out = p.Unit(ZORV_UNIT_LINE_OUT);
    Connect(from, out, ZORV_PORT_INPUT, 0, 0);
    Connect(from, out, ZORV_PORT_INPUT, 0, 1);
}

// Interpolated and white noise, which draw from one sequence, interleaved
// one by one, in runs of 8 and 3, then 16 interpolated ones: the draws
// must come in list order.
// Frequencies that draw every frame, every other, now and then and never
// (0, not a number), beyond the frame rate; some read a later unit's output.
void Noises(Patch& p) {
    static const double kFrequencies[] = {44100.0, 22050.0, 440.0, 0.0, 1e9, -15000.0, 3.0, NAN, 30000.0};
    gZorvProcess.randomState = 0x5EED;  // never reset by the engine: every render draws the same values
    std::vector<int32_t> interpolated, white;
    for (int k = 0; k < 64; ++k) {
        const int run = k < 16 ? 1 : (k < 32 ? 8 : 3);
        const bool isWhite = k < 48 && (k / run) % 2 == 1;
        const int32_t unit = p.Unit(isWhite ? ZORV_UNIT_NOISE_WHITE : ZORV_UNIT_NOISE_INTERPOLATED);
        Set(unit, ZORV_PORT_AMPLITUDE, 0.02 + 0.0003 * k);
        if (!isWhite) Set(unit, ZORV_PORT_FREQUENCY, kFrequencies[k % std::size(kFrequencies)]);
        (isWhite ? white : interpolated).push_back(unit);
        ToMix(p, unit);
    }
    const int32_t loud = p.Unit(ZORV_UNIT_WAVE_SINE);
    Set(loud, ZORV_PORT_FREQUENCY, 97.0);
    Set(loud, ZORV_PORT_AMPLITUDE, 40000.0);
    Connect(loud, interpolated[2], ZORV_PORT_FREQUENCY);      // a later unit's
    Connect(white[5], interpolated[4], ZORV_PORT_AMPLITUDE);  // a later white noise's
    Connect(interpolated[9], interpolated[9], ZORV_PORT_FREQUENCY);  // its own
    StartAll(p);
}

// Arches whose inputs rise at block edges (squares of 16 and 8 frames a
// period) and that last 8, 4 or 2 frames, or none, so that they end where a
// block starts and the next trigger falls on the frame they end; inputs
// read from their own outputs and from a later arch's.
void Arches(Patch& p) {
    static const double kSquares[] = {44100.0 / 16, 44100.0 / 8, 44100.0 / 32};
    static const double kLengths[] = {44100.0 / 16, 44100.0 / 8, 44100.0 / 4, 44100.0 / 2, 0.0, -44100.0 / 16,
                                      1e9,          NAN};
    std::vector<int32_t> squares, arches;
    for (double f : kSquares) {
        const int32_t square = p.Unit(ZORV_UNIT_WAVE_SQUARE);
        Set(square, ZORV_PORT_FREQUENCY, f);
        squares.push_back(square);
    }
    for (int k = 0; k < 40; ++k) {
        const int32_t arch = p.Unit(ZORV_UNIT_ENV_PARABOLIC);
        Set(arch, ZORV_PORT_FREQUENCY, kLengths[k % std::size(kLengths)]);
        Set(arch, ZORV_PORT_AMPLITUDE, 0.02 * (k % 5 == 2 ? -1.0 : 1.0));
        Connect(squares[k % std::size(kSquares)], arch, ZORV_PORT_INPUT);
        arches.push_back(arch);
        ToMix(p, arch);
    }
    EXPECT_GE(Zorv_ConnectUnits(arches[3], ZORV_PORT_TRIGGER_ACCEPTED, 0, arches[3], ZORV_PORT_INPUT, 0), 0);
    EXPECT_GE(Zorv_ConnectUnits(arches[6], ZORV_PORT_OUTPUT, 0, arches[6], ZORV_PORT_INPUT, 0), 0);
    EXPECT_GE(Zorv_ConnectUnits(arches[20], ZORV_PORT_TRIGGER_IGNORED, 0, arches[11], ZORV_PORT_INPUT, 0), 0);
    EXPECT_GE(Zorv_ConnectUnits(arches[30], ZORV_PORT_OUTPUT, 0, arches[12], ZORV_PORT_AMPLITUDE, 0), 0);
    StartAll(p);
}

// Values applied between ticks to batches that keep their lanes: noises'
// positions and frequencies, arches' amplitudes and frequencies.
void NoisesChanged(const Patch& p, int tick) {
    if (tick % 7 != 3) return;
    for (int k : {6, 8, 16, 19, 23, 50, 55, 61}) {
        Set(p.units[2 * k], ZORV_PORT_PHASE, 0.1 * (tick % 10));
        Set(p.units[2 * k], ZORV_PORT_FREQUENCY, tick % 2 == 0 ? 44100.0 : 300.0 + tick);
    }
}
void ArchesChanged(const Patch& p, int tick) {
    if (tick % 5 != 2) return;
    for (int k : {0, 1, 8, 9, 15, 33}) {
        Set(p.units[3 + 2 * k], ZORV_PORT_AMPLITUDE, 0.01 + 0.001 * tick);
        Set(p.units[3 + 2 * k], ZORV_PORT_FREQUENCY, 44100.0 / (2 + tick % 15));
    }
}

class InterleavedLanes : public zorv_test::PathTest {};

TEST_P(InterleavedLanes, MatchTheScalarPath) {
    const InterleavedCase cases[] = {
        {"sines and bus writers", SineVoices, nullptr},
        {"sawtooths, biquads and bus writers", FilteredSawVoices, nullptr},
        {"chains and reads of units moved over", ChainsAndReadsOfJumpedUnits, nullptr},
        {"feedback connections", FeedbackConnections, nullptr},
        {"band-limited sawtooths, state-variable filters and line outputs", BandVoices, nullptr},
        {"circuits", Circuits, nullptr},
        {"stops in the middle", SineVoices, StopsInTheMiddle},
        {"connections that change", SineVoices, ConnectionsChange},
        {"pans into writers that alternate between buses", PansIntoAlternatingBuses, nullptr},
        {"echo voices whose mixes are connected elsewhere", EchoVoices, EchoConnectionsChange},
        {"the same while their sources change", PansIntoAlternatingBuses,
         [](const Patch&, int tick) {
             if (tick % 17 == 5) Set(gPannedSines[tick % 23], ZORV_PORT_FREQUENCY, 300.0 + tick);
             if (tick == 50) {
                 EXPECT_EQ(Zorv_StopUnit(gPannedSines[9]), 0);
             }
             if (tick == 70) {
                 EXPECT_EQ(Zorv_StartUnit(gPannedSines[9]), 0);
             }
         }},
        {"interpolated and white noise interleaved", Noises, nullptr},
        {"arches retriggered at block edges", Arches, nullptr},
        {"noises with values applied", Noises, NoisesChanged},
        {"arches with values applied", Arches, ArchesChanged},
    };
    constexpr int kTicks = 120;
    for (const InterleavedCase& c : cases) {
        const zorv_test::Trace want = zorv_test::RenderOnPath(ZVU_SIMD_SCALAR, c.build, c.atTick, kTicks);
        const zorv_test::Trace got = zorv_test::RenderOnPath(GetParam(), c.build, c.atTick, kTicks);
        EXPECT_GT(want.peak, 1000) << c.what << ": a quiet patch would show little";
        EXPECT_TRUE(zorv_test::SameTrace(got, want)) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, InterleavedLanes, ::testing::Values(ZVU_SIMD_SSE2, ZVU_SIMD_AVX2, ZVU_SIMD_AVX512),
                         [](const auto& info) { return std::string(ZVU_SimdPathName(info.param)); });

}  // namespace
