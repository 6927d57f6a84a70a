// Port values: timed sets applied by the back with the part's signal type,
// reads, the error order of the port lookup, and changing signal types.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "tests/units/test_kinds.h"

using namespace zorv_test;

namespace {

// Passed as set values further down; the signed and unsigned conversions turn not-a-number into
// their lower limit, -1 and 0.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int32_t kBadToken = 0x7FFF03FF;  // slot 1023 of generation 32767: never live here

// Pi is rounded to single precision and then widened again. The results are compared with exact
// equality, so a filter coefficient built from the full double value could differ in its last bit.
double PiSingle() { return static_cast<double>(static_cast<float>(M_PI)); }

// Gives the per-frame coefficient c for which (1 - c) raised to the number of frames in the
// half-life is 0.5. For 0.1 s at 44100 that is 4410 frames and c is about 0.000157. It holds only
// the formula; the cut-off for times below 2/rate is written into the test tables as 1.0.
float HalfLife(float seconds, double rate) {
    return static_cast<float>(1.0 - std::pow(0.5, 1.0 / (static_cast<double>(seconds) * rate)));
}
// The step per frame that covers a distance of 1.0 in the given time: 2 s at 44100 is 88200
// frames, so 1/88200. A time of 0 would divide by zero here, so the tables give 1.0 for it
// directly.
float Ramp(float seconds, double rate) { return static_cast<float>(1.0 / (static_cast<double>(seconds) * rate)); }
// Twice the sine of pi * hz / rate. The rate enters as a reciprocal that is multiplied in, and
// dividing by it instead could round differently and break the exact comparisons.
float Filter(float hz, double rate) {
    return static_cast<float>(2.0 * std::sin(static_cast<double>(hz) * PiSingle() * (1.0 / rate)));
}

// Exact equality that also accepts not-a-number on both sides.
void ExpectSameFloat(float actual, float expected) {
    // Not-a-number compares unequal even to itself, so plain equality would fail when both sides
    // hold it.
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << actual;
    } else {
        EXPECT_EQ(actual, expected);
    }
}

}  // namespace

// Uses no fixture, because the engine fixture would initialise the engine before the body runs.
TEST(PortValuesBeforeInitialisation, ReadsAndSetsReportTheirErrors) {
    ASSERT_EQ(gZorvFront.zvf_InitCount, 0);
    // Split the way kBadToken is, this is slot 1 of generation 1, an ordinary-looking token.
    const int32_t token = 0x00010001;
    EXPECT_EQ(Zorv_SetPort(token, kIn, 0, 0.5), ZORV_ERR_NOT_INITIALIZED);
    EXPECT_EQ(Zorv_SetPortAt(0, token, kIn, 0, 0.5), ZORV_ERR_NOT_INITIALIZED);
    // A read returns a double, so an error code comes back lowered by 1000000: -73 becomes
    // -1000073.
    EXPECT_EQ(Zorv_GetPort(token, kIn, 0), -1000073.0);
    EXPECT_EQ(Zorv_SetPortSignalType(token, kIn, 0, 0), ZORV_ERR_NOT_INITIALIZED);
    // No initialised check: the token simply cannot be live.
    EXPECT_EQ(Zorv_GetPortSignalType(token, kIn, 0), ZORV_ERR_INVALID_TOKEN);
    // The frame count has a single failure value, -1, in place of the separate error codes.
    EXPECT_EQ(ZorvF_GetPortFrames(token, kMonoQueue, 0), -1);
    EXPECT_EQ(ZorvF_GetNumParts(token, kIn), ZORV_ERR_NOT_INITIALIZED);
}

// Each value goes through a set-port command and is converted when the back
// applies it, into all 8 values of the part.
TEST_F(StartedUnitsTest, SetValuesAreConvertedByTheCurrentSignalType) {
    // One unit serves all the cases, so each case inherits the signal type and value left by the
    // one before it on the same port.
    const int32_t token = Create(kAllPortsType);
    struct Case {
        // The port has to match the family of the type, since a change across families is refused
        // and would end the test at the type change.
        int32_t port;  // kIn (signed family), kAmplitude (unsigned family) or a variable
        int32_t type;
        double value;
        float expected;
    };
    // Signed values are held to -1..1 and unsigned ones to 0..2. The two short half-lives stand on
    // either side of 2/44100, about 4.54e-5 s: 4.0e-5 is below it and gives 1.0, while 5.0e-5 goes
    // through the formula and gives about 0.27.
    const Case cases[] = {
        {kIn, ZV_SIGNAL_SIGNED, 1.5, 1.0f},
        {kIn, ZV_SIGNAL_SIGNED, -1.5, -1.0f},
        {kIn, ZV_SIGNAL_SIGNED, 0.25, 0.25f},
        {kIn, ZV_SIGNAL_SIGNED, kNaN, -1.0f},
        {kIn, ZV_SIGNAL_SIGNED, kInf, 1.0f},
        {kIn, ZV_SIGNAL_SIGNED, -kInf, -1.0f},
        {kAmplitude, ZV_SIGNAL_UNSIGNED, -3.0, 0.0f},
        {kAmplitude, ZV_SIGNAL_UNSIGNED, 1.5, 1.5f},
        {kAmplitude, ZV_SIGNAL_UNSIGNED, 2.5, 2.0f},
        {kAmplitude, ZV_SIGNAL_UNSIGNED, kNaN, 0.0f},
        {kIn, ZV_SIGNAL_FREQUENCY, -440.0, -440.0f},
        {kAmplitude, ZV_SIGNAL_SAMPLE_RATE, 96000.0, 96000.0f},
        {kAmplitude, ZV_SIGNAL_HALF_LIFE, 0.1, HalfLife(0.1f, 44100.0)},
        {kAmplitude, ZV_SIGNAL_HALF_LIFE, 0.0, 1.0f},
        {kAmplitude, ZV_SIGNAL_HALF_LIFE, 4.0e-5, 1.0f},  // below 2/fs
        {kAmplitude, ZV_SIGNAL_HALF_LIFE, 5.0e-5, HalfLife(5.0e-5f, 44100.0)},
        {kAmplitude, ZV_SIGNAL_RAMP_TIME, 1.0, Ramp(1.0f, 44100.0)},
        {kAmplitude, ZV_SIGNAL_RAMP_TIME, 0.5, Ramp(0.5f, 44100.0)},
        {kAmplitude, ZV_SIGNAL_RAMP_TIME, 0.0, 1.0f},
        {kIn, ZV_SIGNAL_FILTER_FREQUENCY, 440.0, Filter(440.0f, 44100.0)},
        {kIn, ZV_SIGNAL_FILTER_FREQUENCY, 0.0, 0.0f},
        {kIn, ZV_SIGNAL_RAW, -5.0, -5.0f},
        {kIn, ZV_SIGNAL_RAW, 0.1, 0.1f},  // the command carries the value rounded to float
        {kRamp, ZV_SIGNAL_RAMP_TIME, 2.0, Ramp(2.0f, 44100.0)},
        {kPhase, ZV_SIGNAL_SIGNED, 3.0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "port 0x" << std::hex << c.port << std::dec << " type " << c.type
                                        << " value " << c.value);
        // The type has to be in place before the tick below, because the value is converted there.
        // A failed change would make the rest of the case test the wrong conversion, so it stops
        // the test.
        ASSERT_EQ(Zorv_SetPortSignalType(token, c.port, 0, c.type), 0);
        ASSERT_EQ(Zorv_SetPort(token, c.port, 0, c.value), 0);
        RunTicks(1);
        EXPECT_EQ(PortValue(token, c.port), c.expected);
        // Only input parts have a block of values to check; the remaining cases address variables.
        if (c.port == kIn || c.port == kAmplitude) {
            for (float v : InputOf(token, c.port)->zvi_Values) EXPECT_EQ(v, c.expected);
        }
    }
    // The closed forms themselves, against the known figures.
    EXPECT_NEAR(HalfLife(0.1f, 44100.0), 0.00015716, 5e-9);
    EXPECT_NEAR(Filter(440.0f, 44100.0), 0.0626791, 1e-7);
    EXPECT_EQ(Ramp(1.0f, 44100.0), static_cast<float>(1.0 / 44100.0));
}

// Before the first start the frame rate is 0: a conversion gives what its
// formula gives there. The rate that counts is the one current when the
// back applies the value.
TEST_F(UnitKindsTest, ConversionsUseTheFrameRateCurrentWhenApplied) {
    // This fixture does not start the engine, and the zero-rate table below depends on that.
    ASSERT_EQ(gZorvFront.zvf_FrameRate, 0.0);
    struct Case {
        uint32_t type;
        float value;
        float expected;
    };
    const Case atZero[] = {
        {ZV_SIGNAL_HALF_LIFE, 0.1f, 1.0f},         // 2/0 is infinite: every time is below it
        {ZV_SIGNAL_RAMP_TIME, 1.0f, 1.0f},
        {ZV_SIGNAL_FILTER_FREQUENCY, 440.0f, 0.0f},  // the frame period is still 0
        {ZV_SIGNAL_FILTER_FREQUENCY, 0.0f, 0.0f},
        {ZV_SIGNAL_SIGNED, 1.5f, 1.0f},
        {ZV_SIGNAL_FREQUENCY, 440.0f, 440.0f},
    };
    for (const Case& c : atZero) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " value " << c.value);
        // A start value that no case expects, so a conversion that returned 0 without writing its
        // result would be noticed.
        float result = 12345.0f;
        EXPECT_EQ(ZVU_ConvertSignal(c.type, c.value, &result), 0);
        ExpectSameFloat(result, c.expected);
    }
    float untouched = 12345.0f;
    // An unknown type is refused and the caller's result is left as it was.
    EXPECT_EQ(ZVU_ConvertSignal(8, 0.5f, &untouched), ZORV_ERR_INVALID_SIGNAL_TYPE);
    EXPECT_EQ(untouched, 12345.0f);

    // Posted before the start, applied after it: converted at 44100.
    const int32_t token = Create(kAllPortsType);
    // The two possible rates are easy to tell apart here: at rate 0 the result would be 1.0, at
    // 44100 it is about 0.000157. The start must therefore come between this set and the tick.
    EXPECT_EQ(Zorv_SetPort(token, kHalfLife, 0, 0.1), 0);
    StartNonRealTime();
    RunTicks(1);
    EXPECT_EQ(PortValue(token, kHalfLife), HalfLife(0.1f, 44100.0));
    float result = 0.0f;
    EXPECT_EQ(ZVU_ConvertSignal(ZV_SIGNAL_RAMP_TIME, 1.0f, &result), 0);
    EXPECT_EQ(result, Ramp(1.0f, 44100.0));
}

// A value set for a later tick is a step at the start of that tick, seen by
// every frame of it and of the ticks after.
TEST_F(StartedUnitsTest, SetPortAtTakesEffectAtItsTick) {
    // The copy unit's input is raw, so -2.0 gets through without being limited, and its history
    // keeps every frame it read.
    const int32_t copy = Create(kCopyType);
    ASSERT_EQ(Zorv_StartUnit(copy), 0);
    // The first tick run below is the one numbered now, so a set for now + 2 shows up in the third
    // tick.
    const int32_t now = Zorv_GetTickCount();
    EXPECT_EQ(Zorv_SetPortAt(now + 3, copy, kIn, 0, -2.0), 0);  // posted out of time order
    EXPECT_EQ(Zorv_SetPortAt(now + 2, copy, kIn, 0, 0.5), 0);
    RunTicks(4);
    const std::vector<float> frames = HistoryOf<CopyUnit>(copy);
    ASSERT_EQ(frames.size(), 4u * ZORV_TICK_FRAMES);
    for (size_t i = 0; i < frames.size(); ++i) {
        const size_t tick = i / ZORV_TICK_FRAMES;
        // With 64 frames to a tick, frames 0 to 127 read 0, frames 128 to 191 read 0.5 and frames
        // 192 to 255 read -2. Had the commands run in posting order, the last two values would be
        // swapped or lost.
        const float expected = tick < 2 ? 0.0f : (tick == 2 ? 0.5f : -2.0f);
        ASSERT_EQ(frames[i], expected) << "frame " << i;
    }
}

// Walks through the refusals of a set in the order the lookup makes them: token, port id, port
// kind, then part number. Rows with two faults, such as a missing port with part 99, show which
// one is reported.
TEST_F(StartedUnitsTest, SetPortErrorsPostNothing) {
    const int32_t token = Create(kAllPortsType);
    const int32_t members[] = {Create(kCounterType)};
    const int32_t circuit = Zorv_CreateCircuit(members, 1, 0);
    ASSERT_GT(circuit, 0);
    struct Case {
        int32_t unit;
        int32_t port;
        int32_t part;
        int32_t expected;
    };
    const Case cases[] = {
        {kBadToken, kIn, 0, ZORV_ERR_INVALID_TOKEN},
        {circuit, kIn, 0, ZORV_ERR_NOT_FOUND},  // a circuit has no ports
        {token, kMissingPort, 99, ZORV_ERR_NOT_FOUND},
        {token, kOut, 0, ZORV_ERR_INVALID_PORT_TYPE},
        {token, kOut, 5, ZORV_ERR_INVALID_PORT_TYPE},  // the kind is tested before the part
        {token, kMonoQueue, 0, ZORV_ERR_INVALID_PORT_TYPE},
        {token, kTable, 0, ZORV_ERR_INVALID_PORT_TYPE},
        {token, kBusIn, 0, ZORV_ERR_INVALID_PORT_TYPE},
        {token, kBusOut, 0, ZORV_ERR_INVALID_PORT_TYPE},
        {token, kAmplitude, 1, ZORV_ERR_INVALID_PARTNUM},
        {token, kAmplitude, -1, ZORV_ERR_INVALID_PARTNUM},
        {token, kIn, 3, ZORV_ERR_INVALID_PARTNUM},
        {token, kPhase, 1, ZORV_ERR_INVALID_PARTNUM},
    };
    ZorvThing* thing = &UnitOf(token)->zvu_Thing;
    // Taken before the refused calls and compared after each one, so a reference to the unit that
    // a refusal took and did not give back would show up.
    const int32_t refs = ZorvF_RefsTaken(thing);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit << " port 0x" << std::hex << c.port << std::dec
                                        << " part " << c.part);
        EXPECT_EQ(Zorv_SetPort(c.unit, c.port, c.part, 0.75), c.expected);
        // The timed form must refuse with the same code as the immediate one.
        EXPECT_EQ(Zorv_SetPortAt(Zorv_GetTickCount() + 1, c.unit, c.port, c.part, 0.75), c.expected);
        EXPECT_EQ(ZorvF_RefsTaken(thing), refs);
    }
    // Two ticks are needed: the first is the current one, and the second is the one the timed sets
    // named. A command posted by mistake would have run by then and left 0.75 in place of the
    // defaults.
    RunTicks(2);
    EXPECT_EQ(PortValue(token, kIn, 0), 0.5f);
    EXPECT_EQ(PortValue(token, kPhase), -0.5f);

    // The last part of a three-part input is settable, and only it changes.
    EXPECT_EQ(Zorv_SetPort(token, kIn, 2, -0.75), 0);
    RunTicks(1);
    EXPECT_EQ(PortValue(token, kIn, 2), -0.75f);
    EXPECT_EQ(PortValue(token, kIn, 1), 0.5f);
}

// Inputs, variables and outputs can be read, while queue and bus ports are refused. Failures
// arrive in the same double as the value, lowered by 1000000.
TEST_F(StartedUnitsTest, GetPortReadsEachKindAndBiasesErrors) {
    const int32_t token = Create(kAllPortsType);
    const int32_t counter = Create(kCounterType);
    ASSERT_EQ(Zorv_StartUnit(counter), 0);
    RunTicks(1);
    // The counter's block n, from 0, starts at n * 8 + 1. A tick computes eight blocks, so the
    // last one starts at 7 * 8 + 1 = 57.
    EXPECT_EQ(PortValue(counter, kOut), 57.0f);  // the first frame of the last block
    EXPECT_EQ(PortValue(token, kIn, 1), 0.5f);
    EXPECT_EQ(PortValue(token, kPhase), -0.5f);

    struct Case {
        int32_t unit;
        int32_t port;
        int32_t part;
        double expected;
    };
    // The expected numbers are whole and well within a double's exact range, so they can be
    // compared with plain equality.
    const Case cases[] = {
        {kBadToken, kIn, 0, -1000098.0},
        {token, kMissingPort, 0, -1000087.0},
        {token, kMonoQueue, 0, -1000099.0},
        {token, kBusOut, 0, -1000099.0},
        {token, kOut, 2, -1000096.0},
        {token, kIn, -1, -1000096.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit << " port 0x" << std::hex << c.port << std::dec
                                        << " part " << c.part);
        EXPECT_EQ(Zorv_GetPort(c.unit, c.port, c.part), c.expected);
    }
}

// The types form two families: signed, raw, frequency and filter frequency in one; unsigned,
// sample rate, half-life and ramp time in the other. A part can change type within its family but
// not cross over.
TEST_F(StartedUnitsTest, SignalTypesChangeWithinTheirFamily) {
    const int32_t token = Create(kAllPortsType);
    struct Case {
        int32_t unit;
        int32_t port;
        int32_t part;
        int32_t type;
        int32_t expected;     // of the set
        int32_t readBack;     // the part's type afterwards (when the unit is valid)
    };
    // The rows run in order on one unit and build on each other. The raw input first becomes
    // signed, and the three refused changes after it must each leave it signed. Reordering the
    // rows would change the types read back.
    const Case cases[] = {
        {token, kRawIn, 0, ZV_SIGNAL_SIGNED, 0, ZV_SIGNAL_SIGNED},
        {token, kRawIn, 0, ZV_SIGNAL_UNSIGNED, ZORV_ERR_SIGNED_UNSIGNED_SWITCH, ZV_SIGNAL_SIGNED},
        {token, kRawIn, 0, 8, ZORV_ERR_INVALID_SIGNAL_TYPE, ZV_SIGNAL_SIGNED},
        {token, kRawIn, 0, -1, ZORV_ERR_INVALID_SIGNAL_TYPE, ZV_SIGNAL_SIGNED},
        {token, kFrequency, 0, ZV_SIGNAL_HALF_LIFE, ZORV_ERR_SIGNED_UNSIGNED_SWITCH, ZV_SIGNAL_FREQUENCY},
        {token, kAmplitude, 0, ZV_SIGNAL_SAMPLE_RATE, 0, ZV_SIGNAL_SAMPLE_RATE},
        {token, kAmplitude, 0, ZV_SIGNAL_RAW, ZORV_ERR_SIGNED_UNSIGNED_SWITCH, ZV_SIGNAL_SAMPLE_RATE},
        {token, kIn, 1, ZV_SIGNAL_RAW, 0, ZV_SIGNAL_RAW},
        {token, kIn, 3, ZV_SIGNAL_RAW, ZORV_ERR_INVALID_PARTNUM, -1},
        {token, kRamp, 0, ZV_SIGNAL_UNSIGNED, 0, ZV_SIGNAL_UNSIGNED},
        {token, kPhase, 0, ZV_SIGNAL_FILTER_FREQUENCY, 0, ZV_SIGNAL_FILTER_FREQUENCY},
        {token, kMonoQueue, 0, ZV_SIGNAL_HALF_LIFE, 0, ZV_SIGNAL_HALF_LIFE},
        {token, kMonoQueue, 0, ZV_SIGNAL_SIGNED, ZORV_ERR_SIGNED_UNSIGNED_SWITCH, ZV_SIGNAL_HALF_LIFE},
        {token, kStereoQueue, 0, ZV_SIGNAL_RAW, 0, ZV_SIGNAL_RAW},
        {token, kMonoQueue, 1, ZV_SIGNAL_HALF_LIFE, ZORV_ERR_INVALID_PARTNUM, -1},
        {token, kOut, 0, ZV_SIGNAL_SIGNED, ZORV_ERR_INVALID_PORT_TYPE, -1},
        {token, kTable, 0, ZV_SIGNAL_SIGNED, ZORV_ERR_INVALID_PORT_TYPE, -1},
        {token, kBusIn, 0, ZV_SIGNAL_SIGNED, ZORV_ERR_INVALID_PORT_TYPE, -1},
        {token, kMissingPort, 0, ZV_SIGNAL_SIGNED, ZORV_ERR_NOT_FOUND, -1},
        {token, kMissingPort, 0, 8, ZORV_ERR_INVALID_SIGNAL_TYPE, -1},  // the type is tested first
        {kBadToken, kIn, 0, 9, ZORV_ERR_INVALID_SIGNAL_TYPE, -1},
        {kBadToken, kIn, 0, ZV_SIGNAL_SIGNED, ZORV_ERR_INVALID_TOKEN, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit << " port 0x" << std::hex << c.port << std::dec
                                        << " part " << c.part << " type " << c.type);
        EXPECT_EQ(Zorv_SetPortSignalType(c.unit, c.port, c.part, c.type), c.expected);
        // A read-back of -1 marks the rows whose unit, port or part has no signal type to read.
        if (c.readBack >= 0) {
            EXPECT_EQ(Zorv_GetPortSignalType(c.unit, c.port, c.part), c.readBack);
        }
    }
    // Parts carry their own types.
    EXPECT_EQ(Zorv_GetPortSignalType(token, kIn, 0), ZV_SIGNAL_SIGNED);
    // The table made only part 1 of this input raw, so its neighbours on both sides must still
    // have the declared type.
    EXPECT_EQ(Zorv_GetPortSignalType(token, kIn, 2), ZV_SIGNAL_SIGNED);

    struct ReadCase {
        int32_t unit;
        int32_t port;
        int32_t part;
        int32_t expected;
    };
    // The read refuses in the same order as the set does after its type check: token, port id,
    // port kind, part.
    const ReadCase reads[] = {
        {kBadToken, kIn, 0, ZORV_ERR_INVALID_TOKEN},
        {token, kMissingPort, 0, ZORV_ERR_NOT_FOUND},
        {token, kOut, 0, ZORV_ERR_INVALID_PORT_TYPE},
        {token, kBusOut, 0, ZORV_ERR_INVALID_PORT_TYPE},
        {token, kIn, -1, ZORV_ERR_INVALID_PARTNUM},
        {token, kPhase, 1, ZORV_ERR_INVALID_PARTNUM},
    };
    for (const ReadCase& c : reads) {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit << " port 0x" << std::hex << c.port << std::dec
                                        << " part " << c.part);
        EXPECT_EQ(Zorv_GetPortSignalType(c.unit, c.port, c.part), c.expected);
    }
}

// A new type governs values applied afterwards; the value held is not
// converted again.
TEST_F(StartedUnitsTest, ANewSignalTypeGovernsOnlyLaterValues) {
    const int32_t token = Create(kAllPortsType);
    // Applied while the part is signed, where 0.75 is in range and stays as it is.
    EXPECT_EQ(Zorv_SetPort(token, kIn, 0, 0.75), 0);
    RunTicks(1);
    ASSERT_EQ(Zorv_SetPortSignalType(token, kIn, 0, ZV_SIGNAL_FILTER_FREQUENCY), 0);
    // Converting the held value again as a filter frequency would give about 0.000107, so an
    // unchanged 0.75 shows that the change touched only the type.
    EXPECT_EQ(PortValue(token, kIn), 0.75f);
    ASSERT_EQ(Zorv_SetPortSignalType(token, kIn, 0, ZV_SIGNAL_RAW), 0);
    EXPECT_EQ(Zorv_SetPort(token, kIn, 0, 1.5), 0);
    RunTicks(1);
    EXPECT_EQ(PortValue(token, kIn), 1.5f);
    ASSERT_EQ(Zorv_SetPortSignalType(token, kIn, 0, ZV_SIGNAL_SIGNED), 0);
    // The held 1.5 lies outside the signed range and still stays, as limiting happens only when a
    // value is applied.
    EXPECT_EQ(PortValue(token, kIn), 1.5f);
    // The same number set again now passes through the signed conversion and comes out as 1.0.
    EXPECT_EQ(Zorv_SetPort(token, kIn, 0, 1.5), 0);
    RunTicks(1);
    EXPECT_EQ(PortValue(token, kIn), 1.0f);
}

// The type that counts is the part's at execution, not at posting.
TEST_F(StartedUnitsTest, TheTypeCurrentWhenTheValueIsAppliedConverts) {
    const int32_t token = Create(kAllPortsType);
    // Posted while the part is still unsigned, which would give 0.5. No tick may run before the
    // type change below; applied as a ramp time, the value becomes 1/22050.
    EXPECT_EQ(Zorv_SetPort(token, kAmplitude, 0, 0.5), 0);
    ASSERT_EQ(Zorv_SetPortSignalType(token, kAmplitude, 0, ZV_SIGNAL_RAMP_TIME), 0);
    RunTicks(1);
    EXPECT_EQ(PortValue(token, kAmplitude), Ramp(0.5f, 44100.0));
}

TEST_F(StartedUnitsTest, PortFramesAndNumberOfParts) {
    const int32_t token = Create(kAllPortsType);
    // An empty queue answers 0, which is distinct from the -1 of a port that cannot be asked.
    EXPECT_EQ(ZorvF_GetPortFrames(token, kMonoQueue, 0), 0);
    EXPECT_EQ(ZorvF_GetPortFrames(token, kStereoQueue, 0), 0);
    struct FramesCase {
        int32_t unit;
        int32_t port;
        int32_t part;
    };
    // Wrong kind, missing port, bad part and dead token all give the same -1, so a caller cannot
    // tell them apart.
    const FramesCase frameErrors[] = {
        {token, kIn, 0},          // an input, not a data-queue port: -1, not -99
        {token, kOut, 0},
        {token, kMissingPort, 0},
        {token, kMonoQueue, 1},
        {token, kMonoQueue, -1},
        {kBadToken, kMonoQueue, 0},
    };
    for (const FramesCase& c : frameErrors) {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit << " port 0x" << std::hex << c.port << std::dec
                                        << " part " << c.part);
        EXPECT_EQ(ZorvF_GetPortFrames(c.unit, c.port, c.part), -1);
    }

    struct PartsCase {
        int32_t unit;
        int32_t port;
        int32_t expected;
    };
    const int32_t members[] = {Create(kCounterType)};
    const int32_t circuit = Zorv_CreateCircuit(members, 1, 0);
    // Queue and table ports count as having one part. A circuit is a valid unit without ports, so
    // it reports the port as not found and not the token as invalid.
    const PartsCase parts[] = {
        {token, kIn, 3},         {token, kOut, 2},        {token, kAmplitude, 1},
        {token, kPhase, 1},      {token, kMonoQueue, 1},  {token, kTable, 1},
        {token, kBusIn, 1},      {token, kBusOut, 1},     {token, kMissingPort, ZORV_ERR_NOT_FOUND},
        {circuit, kOut, ZORV_ERR_NOT_FOUND}, {kBadToken, kIn, ZORV_ERR_INVALID_TOKEN},
    };
    for (const PartsCase& c : parts) {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit << " port 0x" << std::hex << c.port);
        EXPECT_EQ(ZorvF_GetNumParts(c.unit, c.port), c.expected);
    }
}

// A set on a connected input is accepted with warning 100; the input keeps
// reading its source until it is disconnected, then reads the value set.
TEST_F(StartedUnitsTest, ValueSetOnAConnectedInputWaitsForTheDisconnection) {
    const int32_t source = Create(kCopyType);
    const int32_t reader = Create(kCopyType);
    // The inputs are raw, so the four values used in this test arrive unchanged and each phase can
    // be recognised by its number.
    EXPECT_EQ(Zorv_SetPort(source, kIn, 0, 0.75), 0);
    EXPECT_EQ(Zorv_SetPort(reader, kIn, 0, 0.25), 0);
    ASSERT_EQ(Zorv_StartUnit(source), 0);
    ASSERT_EQ(Zorv_StartUnit(reader), 0);  // after the source: reads it in the same block
    // This tick runs before the connection is made, so the reader records one tick of its own
    // 0.25.
    RunTicks(1);
    ASSERT_EQ(Zorv_ConnectUnits(source, kOut, 0, reader, kIn, 0), 0);

    // The warning does not stop the set: the command is posted and changes the part's own values
    // while the source is being read.
    EXPECT_EQ(Zorv_SetPort(reader, kIn, 0, -0.5), ZORV_WARN_PORT_ALREADY_CONNECTED);
    // Due five ticks ahead, but only two more ticks run in this test, so only its return value
    // matters here.
    EXPECT_EQ(Zorv_SetPortAt(Zorv_GetTickCount() + 5, reader, kIn, 0, -0.5), ZORV_WARN_PORT_ALREADY_CONNECTED);
    EXPECT_EQ(Zorv_SetPort(reader, kIn, 1, -0.5), ZORV_ERR_INVALID_PARTNUM);  // errors come first
    RunTicks(1);
    // Reading a connected input gives the source's value, while the reader's own block, checked
    // next, already holds -0.5.
    EXPECT_EQ(PortValue(reader, kIn), 0.75f);
    for (float v : InputOf(reader, kIn)->zvi_Values) EXPECT_EQ(v, -0.5f);

    EXPECT_EQ(Zorv_DisconnectUnits(reader, kIn, 0), 0);
    // No tick is needed in between: the read returns to the part's own values as soon as the
    // disconnection has been made.
    EXPECT_EQ(PortValue(reader, kIn), -0.5f);
    EXPECT_EQ(Zorv_SetPort(reader, kIn, 0, 0.125), 0);  // unconnected again: no warning
    RunTicks(1);
    const std::vector<float> frames = HistoryOf<CopyUnit>(reader);
    ASSERT_EQ(frames.size(), 3u * ZORV_TICK_FRAMES);
    for (size_t i = 0; i < frames.size(); ++i) {
        const size_t tick = i / ZORV_TICK_FRAMES;
        // The three ticks read the reader's own value, the source, and the value set after the
        // disconnection. The -0.5 appears in no frame, because 0.125 replaced it before the next
        // tick ran.
        const float expected = tick == 0 ? 0.25f : (tick == 1 ? 0.75f : 0.125f);
        ASSERT_EQ(frames[i], expected) << "frame " << i;
    }
}
