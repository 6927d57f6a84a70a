// A unit's fault stays its own, on every dispatch path: a voice whose values
// are not numbers leaves the other voices of the same line outputs and bus
// sounding bit for bit, an envelope player whose rate or data is not a
// number recovers, and filters on unstable settings, once their state has
// overflowed, stay silent at rest until their settings are stable, then run
// as a filter started from rest does.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "back/back.h"
#include "tests/support/units.h"
#include "ugens/simd.h"
#include "zorv.h"

namespace {
using zorv_test::Block;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kRate = 44100.0;

// One engine session on a path: initialised, the path chosen for the units
// created, started in non-real-time mode; terminated with nothing left live.
class Session {
public:
    explicit Session(ZVU_SimdPath path) {
        EXPECT_EQ(Zorv_Initialize(), 0);
        EXPECT_EQ(ZVU_UseSimdPath(path), path);
        EXPECT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, kRate), 0);
    }
    ~Session() { EXPECT_EQ(Zorv_Terminate(), 0) << "allocations left live"; }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

int32_t Unit(uint32_t typeId) {
    const int32_t unit = Zorv_CreateUnit(static_cast<int32_t>(typeId), 0, 0);
    EXPECT_GT(unit, 0);
    return unit;
}
void Set(int32_t unit, uint32_t port, double value) {
    EXPECT_GE(Zorv_SetPort(unit, static_cast<int32_t>(port), 0, value), 0);
}
void Connect(int32_t from, uint32_t fromPort, int32_t to, uint32_t toPort, int32_t toPart = 0) {
    EXPECT_EQ(Zorv_ConnectUnits(from, static_cast<int32_t>(fromPort), 0, to, static_cast<int32_t>(toPort), toPart), 0);
}
void Start(int32_t unit) { EXPECT_EQ(Zorv_StartUnit(unit), 0); }

// A line output of both channels, started.
void ToLineOut(int32_t from) {
    const int32_t out = Unit(ZORV_UNIT_LINE_OUT);
    Connect(from, ZORV_PORT_OUTPUT, out, ZORV_PORT_INPUT, 0);
    Connect(from, ZORV_PORT_OUTPUT, out, ZORV_PORT_INPUT, 1);
    Start(out);
}

// A source of not-a-number frames for as long as its A0 is: a one-zero
// filter with input 1 and A1 0 outputs A0 (A0 1: a rate of 1).
int32_t NotANumberSource() {
    const int32_t source = Unit(ZORV_UNIT_FILTER_ONE_ZERO);
    Set(source, ZORV_PORT_INPUT, 1.0);
    Set(source, ZORV_PORT_A1, 0.0);
    Set(source, ZORV_PORT_A0, kNaN);
    Start(source);
    return source;
}

int32_t Envelope(const std::vector<double>& pairs) {
    const auto frames = static_cast<int32_t>(pairs.size() / 2);
    const int32_t envelope = Zorv_CreateEnvelope(frames);
    EXPECT_GT(envelope, 0);
    EXPECT_EQ(Zorv_WriteEnvelope(envelope, 0, pairs.data(), frames), 0);
    return envelope;
}
void QueueEnvelope(int32_t player, int32_t envelope) {
    EXPECT_EQ(Zorv_QueueData(player, ZORV_PORT_DATA_QUEUE, envelope, 0, 2, 0), 0);
}

std::vector<float> RenderMix(int ticks) {
    std::vector<float> mix(2 * ZORV_TICK_FRAMES * static_cast<size_t>(ticks));
    EXPECT_EQ(Zorv_RenderTicksFloat(ticks, nullptr, mix.data()), ticks);
    return mix;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b, size_t* at) {
    if (a.size() != b.size()) return false;
    for (*at = 0; *at < a.size(); ++*at) {
        if (std::bit_cast<uint32_t>(a[*at]) != std::bit_cast<uint32_t>(b[*at])) return false;
    }
    return true;
}

class ContainedFaults : public zorv_test::PathTest {};

// Sines on line outputs of their own and on a bus, listed so that the line
// outputs and bus writers add in batches on the vector paths, with (or
// without) a faulty voice among them: an envelope whose rate is not a
// number, and the not-a-number source itself, each on a line output and a
// bus writer of its own in the middle of the clean ones.
std::vector<float> RenderVoices(ZVU_SimdPath path, bool withFault) {
    Session session(path);
    const int32_t reader = Unit(ZORV_UNIT_BUS_READER);
    Set(reader, ZORV_PORT_AMPLITUDE, 0.5);
    ToLineOut(reader);
    std::vector<int32_t> sines;
    for (int k = 0; k < 24; ++k) {
        const int32_t sine = Unit(ZORV_UNIT_WAVE_SINE);
        Set(sine, ZORV_PORT_FREQUENCY, 110.0 + 37.0 * k);
        Set(sine, ZORV_PORT_AMPLITUDE, 0.02);
        Start(sine);
        sines.push_back(sine);
    }
    int32_t player = 0;
    int32_t source = 0;
    if (withFault) {
        source = NotANumberSource();
        player = Unit(ZORV_UNIT_PLAYER_ENVELOPE);
        Connect(source, ZORV_PORT_OUTPUT, player, ZORV_PORT_RATE);
        QueueEnvelope(player, Envelope({0.01, 1.0, 0.01, 0.5}));
        Start(player);
    }
    for (int k = 0; k < 24; ++k) {
        if (withFault && k == 5) {
            ToLineOut(player);
            ToLineOut(source);
        }
        if (k < 12) {
            ToLineOut(sines[k]);
            continue;
        }
        if (withFault && k == 17) {
            for (int32_t faulty : {player, source}) {
                const int32_t writer = Unit(ZORV_UNIT_BUS_WRITER);
                Connect(faulty, ZORV_PORT_OUTPUT, writer, ZORV_PORT_INPUT);
                Connect(writer, ZORV_PORT_BUS_OUT, reader, ZORV_PORT_BUS_IN);
                Start(writer);
            }
        }
        const int32_t writer = Unit(ZORV_UNIT_BUS_WRITER);
        Connect(sines[k], ZORV_PORT_OUTPUT, writer, ZORV_PORT_INPUT);
        Connect(writer, ZORV_PORT_BUS_OUT, reader, ZORV_PORT_BUS_IN);
        Start(writer);
    }
    std::vector<float> mix = RenderMix(40);
    if (withFault) {
        EXPECT_TRUE(std::isnan(zorv_test::OutputBlock(source, ZORV_PORT_OUTPUT)[3])) << "the fault was no fault";
        EXPECT_TRUE(std::isnan(zorv_test::OutputBlock(player, ZORV_PORT_OUTPUT)[3])) << "the fault was no fault";
    }
    return mix;
}

TEST_P(ContainedFaults, AVoiceThatIsNotANumberLeavesTheOthersSounding) {
    const std::vector<float> clean = RenderVoices(GetParam(), false);
    const std::vector<float> faulty = RenderVoices(GetParam(), true);
    float peak = 0.0f;
    for (float v : clean) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.1f);
    size_t at = 0;
    EXPECT_TRUE(SameBits(faulty, clean, &at)) << "mix value " << at << ": " << zorv_test::Show(faulty[at])
                                              << " where the clean voices alone give " << zorv_test::Show(clean[at]);
}

// An envelope player driven into not-a-number frames (a rate that is not a
// number for 5 ticks, or a duration that is not a number) recovers: after
// each way back its frames are finite and it comes to rest on its last
// target; a cleared queue with new data plays as a fresh player does.
TEST_P(ContainedFaults, AnEnvelopeRecoversFromNotANumber) {
    enum Way { kSourceBack, kRateSetToOne, kNewQueue, kStopAndStart, kDurationNotANumber };
    const struct {
        Way way;
        const char* what;
    } ways[] = {{kSourceBack, "its rate's source gives numbers again"},
                {kRateSetToOne, "its rate disconnected and set to 1"},
                {kNewQueue, "its queue cleared and new data queued"},
                {kStopAndStart, "stopped, its rate's source mended, started"},
                {kDurationNotANumber, "a segment whose duration is not a number"}};
    for (const auto& w : ways) {
        SCOPED_TRACE(w.what);
        Session session(GetParam());
        const int32_t source = NotANumberSource();
        const int32_t player = Unit(ZORV_UNIT_PLAYER_ENVELOPE);
        const int32_t fresh = Unit(ZORV_UNIT_PLAYER_ENVELOPE);
        Set(player, ZORV_PORT_AMPLITUDE, 1.0);
        Set(fresh, ZORV_PORT_AMPLITUDE, 1.0);
        if (w.way == kDurationNotANumber) {
            QueueEnvelope(player, Envelope({std::nan(""), 1.0, 0.01, 0.25}));
        } else {
            Connect(source, ZORV_PORT_OUTPUT, player, ZORV_PORT_RATE);
            QueueEnvelope(player, Envelope({0.01, 1.0, 0.01, 0.25}));
        }
        Start(player);
        Start(fresh);
        RenderMix(5);
        switch (w.way) {
            case kSourceBack: Set(source, ZORV_PORT_A0, 1.0); break;
            case kRateSetToOne:
                EXPECT_EQ(Zorv_DisconnectUnits(player, ZORV_PORT_RATE, 0), 0);
                Set(player, ZORV_PORT_RATE, 1.0);
                break;
            case kNewQueue:
                Set(source, ZORV_PORT_A0, 1.0);
                EXPECT_EQ(Zorv_ClearDataQueue(player, ZORV_PORT_DATA_QUEUE), 0);
                QueueEnvelope(player, Envelope({0.004, -0.75, 0.004, 0.25}));
                QueueEnvelope(fresh, Envelope({0.004, -0.75, 0.004, 0.25}));
                break;
            case kStopAndStart:
                EXPECT_EQ(Zorv_StopUnit(player), 0);
                RenderMix(1);
                Set(source, ZORV_PORT_A0, 1.0);
                Start(player);
                break;
            case kDurationNotANumber: break;
        }
        for (int t = 0; t < 30; ++t) {
            RenderMix(1);
            const Block got = zorv_test::OutputBlock(player, ZORV_PORT_OUTPUT);
            for (float v : got) ASSERT_TRUE(std::isfinite(v)) << "tick " << t;
            if (w.way == kNewQueue) {
                zorv_test::ExpectBlock(got, zorv_test::OutputBlock(fresh, ZORV_PORT_OUTPUT), "tick " + std::to_string(t));
            }
        }
        zorv_test::ExpectBlock(zorv_test::OutputBlock(player, ZORV_PORT_OUTPUT), zorv_test::Constant(0.25f),
                               "at rest on its last target");
    }
}

// Filters in batches, fed by one sawtooth: some on unstable settings, which
// overflow, are then silent at rest (every output 0 in every frame) while
// those settings last, and from the tick stable ones are set run as twins
// started at that tick from rest with those settings do. Every path must
// give the scalar path's frames.
struct FilterCase {
    const char* name;
    uint32_t type;
    std::vector<std::pair<uint32_t, double>> unstable, stable;
    std::vector<uint32_t> outputs;
};

const FilterCase kFilterCases[] = {
    {"biquad, pole at 2",
     ZORV_UNIT_FILTER_BIQUAD,
     {{ZORV_PORT_A0, 0.5}, {ZORV_PORT_B1, -1.0}, {ZORV_PORT_B2, 0.0}},
     {{ZORV_PORT_A0, 0.3}, {ZORV_PORT_A1, -0.2}, {ZORV_PORT_A2, 0.1}, {ZORV_PORT_B1, -0.6}, {ZORV_PORT_B2, 0.4}},
     {ZORV_PORT_OUTPUT}},
    {"state variable, negative damping",
     ZORV_UNIT_FILTER_STATE_VARIABLE,
     {{ZORV_PORT_FREQUENCY, 4000.0}, {ZORV_PORT_DAMPING, -0.5}},
     {{ZORV_PORT_FREQUENCY, 1000.0}, {ZORV_PORT_DAMPING, 0.5}},
     {ZORV_PORT_LOWPASS, ZORV_PORT_BANDPASS, ZORV_PORT_HIGHPASS, ZORV_PORT_OUTPUT}},
};

constexpr int kFilters = 20;
constexpr int kStableAt = 30;  // the tick the unstable filters are given stable settings
bool IsUnstable(int k) { return k == 3 || k == 9 || k == 17; }

// Every filter's last block of every output after every tick, then the
// twins' (which follow the unstable ones from kStableAt on).
std::vector<std::vector<float>> RenderFilters(ZVU_SimdPath path, const FilterCase& c, bool* held) {
    Session session(path);
    const int32_t saw = Unit(ZORV_UNIT_WAVE_SAWTOOTH);
    Set(saw, ZORV_PORT_FREQUENCY, 441.0);
    Set(saw, ZORV_PORT_AMPLITUDE, 0.5);
    Start(saw);
    std::vector<int32_t> filters, twins;
    for (int k = 0; k < kFilters + 3; ++k) {
        const int32_t filter = Unit(c.type);
        for (const auto& [port, value] : (k < kFilters && IsUnstable(k)) ? c.unstable : c.stable) Set(filter, port, value);
        Connect(saw, ZORV_PORT_OUTPUT, filter, ZORV_PORT_INPUT);
        (k < kFilters ? filters : twins).push_back(filter);
        if (k < kFilters) Start(filter);
    }
    std::vector<bool> diverged(kFilters, false);
    *held = true;
    std::vector<std::vector<float>> ticks;
    for (int t = 0; t < kStableAt + 20; ++t) {
        if (t == kStableAt) {
            for (int k = 0; k < kFilters; ++k) {
                if (!IsUnstable(k)) continue;
                for (const auto& [port, value] : c.stable) Set(filters[k], port, value);
            }
            for (int32_t twin : twins) Start(twin);
        }
        RenderMix(1);
        std::vector<float> values;
        for (size_t k = 0; k < filters.size(); ++k) {
            bool finite = true;
            bool silent = true;
            for (uint32_t port : c.outputs) {
                for (float v : zorv_test::OutputBlock(filters[k], port)) {
                    values.push_back(v);
                    finite &= std::isfinite(v);
                    silent &= std::bit_cast<uint32_t>(v) == 0;
                }
            }
            if (!IsUnstable(static_cast<int>(k)) || t >= kStableAt) continue;
            // Growing, a filter fed by the sawtooth is never 0 for a whole
            // block: the tick it overflows in ends in frames that are not
            // finite, or in silence after them; silence every tick after.
            if (diverged[k]) *held &= silent;
            diverged[k] = diverged[k] || !finite || silent;
        }
        for (int32_t twin : twins) {
            for (uint32_t port : c.outputs) {
                for (float v : zorv_test::OutputBlock(twin, port)) values.push_back(v);
            }
        }
        ticks.push_back(std::move(values));
    }
    for (int k = 0; k < kFilters; ++k) {
        if (IsUnstable(k)) {
            EXPECT_TRUE(diverged[k]) << "filter " << k << " never overflowed";
        }
    }
    const std::vector<int> batches = zorv_test::BatchSizes(filters);
    if (path >= ZVU_SIMD_AVX2) {
        EXPECT_GE(batches.empty() ? 0 : batches[0], 4) << "the filters compute in no batch";
    }
    return ticks;
}

TEST_P(ContainedFaults, UnstableFiltersStaySilentUntilTheirSettingsAreStable) {
    for (const FilterCase& c : kFilterCases) {
        SCOPED_TRACE(c.name);
        bool scalarHeld = false;
        bool held = false;
        const auto want = RenderFilters(ZVU_SIMD_SCALAR, c, &scalarHeld);
        const auto got = RenderFilters(GetParam(), c, &held);
        EXPECT_TRUE(held) << "an overflowed filter sounded while its settings were unstable";
        const size_t perFilter = c.outputs.size() * ZORV_BLOCK;
        for (size_t t = 0; t < got.size(); ++t) {
            ASSERT_EQ(got[t].size(), want[t].size());
            for (size_t i = 0; i < got[t].size(); ++i) {
                ASSERT_TRUE(zorv_test::SameBitsOrNaN(got[t][i], want[t][i]))
                    << "tick " << t << ", filter " << i / perFilter << ", value " << i % perFilter;
            }
            if (t < static_cast<size_t>(kStableAt)) continue;
            int twin = 0;
            for (int k = 0; k < kFilters; ++k) {  // from kStableAt on, each unstable one is its twin
                if (!IsUnstable(k)) continue;
                const size_t mine = k * perFilter;
                const size_t theirs = (kFilters + twin++) * perFilter;
                for (size_t i = 0; i < perFilter; ++i) {
                    ASSERT_TRUE(zorv_test::SameBits(got[t][mine + i], got[t][theirs + i]))
                        << "tick " << t << ", filter " << k << ", value " << i;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, ContainedFaults,
                         ::testing::Values(ZVU_SIMD_SCALAR, ZVU_SIMD_SSE2, ZVU_SIMD_AVX2, ZVU_SIMD_AVX512),
                         [](const auto& info) { return std::string(ZVU_SimdPathName(info.param)); });

}  // namespace
