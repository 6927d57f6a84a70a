// The batches of every kind that has them, against the scalar one-unit
// path, bit for bit: 45 units of one kind started one after another (so
// that batches form, and a few units compute alone), each input fed values
// that change every block, set once (then changed between ticks), or
// connected to another unit of the batch (one before it, one after it,
// itself); edge values in every input (not a number of both signs,
// infinities, zeros of both signs, a denormal, values at and beyond the
// clips); the table readers with tables of several sizes, or none, replaced,
// detached and written to while they play. Midway
// values are set and connections change; later units stop and start again
// (a new plan, other batches). After every block: every output frame, every
// variable and the unit's private state. The same again with inputs mostly
// at rest (sparse pulses, low frequencies).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "back/back.h"
#include "core/process.h"
#include "tests/support/units.h"
#include "ugens/simd.h"
#include "units/unit.h"
#include "zorv.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kTiny = std::numeric_limits<float>::denorm_min();

const float kEdges[] = {kNaN, -kNaN, kInf, -kInf, 0.0f, -0.0f, kTiny, -1e-38f, 1e30f, -1e30f, 1.0f, -1.0f,
                        2.0f, 2.5f, -0.5f, 0.5f, 1e-7f, 0.99999994f, 1.5f, -2.0f, 22050.0f, -30000.0f};
constexpr int kEdgeCount = sizeof kEdges / sizeof kEdges[0];

struct KindCase {
    const char* name;
    uint32_t typeId;
    bool onAvx2 = true;  // false: computed alone there (its lanes were no faster)
};

const KindCase kKinds[] = {
    {"MathAdd", ZORV_UNIT_MATH_ADD},
    {"MathAddUnsigned", ZORV_UNIT_MATH_ADD_UNSIGNED},
    {"MathSubtract", ZORV_UNIT_MATH_SUBTRACT},
    {"MathMultiply", ZORV_UNIT_MATH_MULTIPLY},
    {"MathMultiplyUnsigned", ZORV_UNIT_MATH_MULTIPLY_UNSIGNED},
    {"MathMultiplyAdd", ZORV_UNIT_MATH_MULTIPLY_ADD},
    {"MathMultiplyAddUnsigned", ZORV_UNIT_MATH_MULTIPLY_ADD_UNSIGNED},
    {"MathDivide", ZORV_UNIT_MATH_DIVIDE},
    {"MathMaximum", ZORV_UNIT_MATH_MAXIMUM},
    {"MathMinimum", ZORV_UNIT_MATH_MINIMUM},
    {"MathCompare", ZORV_UNIT_MATH_COMPARE},
    {"MathSelect", ZORV_UNIT_MATH_SELECT},
    {"MixCrossFade", ZORV_UNIT_MIX_CROSS_FADE},
    {"MixCrossFade2D", ZORV_UNIT_MIX_CROSS_FADE_2D},
    {"MixPan", ZORV_UNIT_MIX_PAN},
    {"MixPanGains", ZORV_UNIT_MIX_PAN_GAINS},
    {"BusReader", ZORV_UNIT_BUS_READER},
    {"LineIn", ZORV_UNIT_LINE_IN},
    {"NoiseWhite", ZORV_UNIT_NOISE_WHITE},
    {"NoiseInterpolated", ZORV_UNIT_NOISE_INTERPOLATED},
    {"WaveSquare", ZORV_UNIT_WAVE_SQUARE},
    {"WaveTriangle", ZORV_UNIT_WAVE_TRIANGLE},
    {"WavePulse", ZORV_UNIT_WAVE_PULSE},
    {"WaveImpulse", ZORV_UNIT_WAVE_IMPULSE},
    {"FilterOnePole", ZORV_UNIT_FILTER_ONE_POLE},
    {"FilterOneZero", ZORV_UNIT_FILTER_ONE_ZERO},
    {"FilterOnePoleOneZero", ZORV_UNIT_FILTER_ONE_POLE_ONE_ZERO},
    {"FilterTwoPole", ZORV_UNIT_FILTER_TWO_POLE},
    {"LagExponential", ZORV_UNIT_LAG_EXPONENTIAL},
    {"FollowerPeak", ZORV_UNIT_FOLLOWER_PEAK, false},
    {"FilterSpringMass", ZORV_UNIT_FILTER_SPRING_MASS},
    {"GateLatch", ZORV_UNIT_GATE_LATCH},
    {"LagLinear", ZORV_UNIT_LAG_LINEAR},
    {"GateSchmitt", ZORV_UNIT_GATE_SCHMITT},
    {"EnvParabolic", ZORV_UNIT_ENV_PARABOLIC},
    {"WaveTable", ZORV_UNIT_WAVE_TABLE},
    {"TableLookup", ZORV_UNIT_TABLE_LOOKUP},
};

// How the inputs move: smoothly with edge values, or sparsely (mostly at
// rest, now and then a pulse, frequencies low), so that batches also meet
// blocks in which nothing happens: triggers that stay quiet, arches that do
// not run, noise that draws no value.
enum Motion { kSmooth, kSparse };
Motion gMotion = kSmooth;

// Sparse: a frequency of a few hertz to a few hundred; otherwise -0.25 with
// a pulse of 1 in one frame every 23 blocks or so, each unit and input at
// its own time (Amplitude 0.5 throughout).
float SparseSignal(uint32_t port, int unit, size_t input, int block, int frame) {
    if (port == ZORV_PORT_FREQUENCY) return 2.0f + 37.0f * static_cast<float>(unit % 11);
    if (port == ZORV_PORT_AMPLITUDE) return 0.5f;
    const bool pulse = (block + unit * 5 + static_cast<int>(input) * 7) % 23 == 0 && frame == (unit + block) % 8;
    return pulse ? 1.0f : -0.25f;
}

// A value that changes smoothly from frame to frame, or (now and then) an
// edge value; frequencies in the audio range and beyond.
float Signal(uint32_t port, int unit, size_t input, int block, int frame) {
    if (gMotion == kSparse) return SparseSignal(port, unit, input, block, frame);
    const int pick = unit * 7 + static_cast<int>(input) * 3 + block * 5 + frame * 11;
    if ((unit + static_cast<int>(input) + block + frame) % 5 == 0) return kEdges[pick % kEdgeCount];
    const float smooth = static_cast<float>(1.6 * std::sin(0.37 * pick + 0.1 * unit));
    return port == ZORV_PORT_FREQUENCY ? 14000.0f * smooth : smooth;
}

constexpr int kUnits = 45;  // batches of 16, 16 and 8, and 5 alone
constexpr int kBlocks = 120;

// How an input part of a unit is driven.
enum Drive { kFed, kSet, kConnected };
Drive DriveOf(int unit, size_t input) {
    if (unit >= 16 && unit < 32) return kSet;  // a batch whose inputs are all its own values
    return static_cast<Drive>((unit + static_cast<int>(input)) % 3);
}

struct Part {
    const ZorvPortDesc* port;
    int part;
};

std::vector<Part> PartsOf(const ZorvUnitClass* cls, uint8_t kind) {
    std::vector<Part> parts;
    for (int p = 0; p < cls->zvc_NumPorts; ++p) {
        if (cls->zvc_Ports[p].zvp_Kind != kind) continue;
        for (int part = 0; part < cls->zvc_Ports[p].zvp_NumParts; ++part) parts.push_back({&cls->zvc_Ports[p], part});
    }
    return parts;
}

// The bytes of a record after its last port part: the kind's private state.
int PrivateStart(const ZorvUnitClass* cls) {
    int end = 0;
    for (int p = 0; p < cls->zvc_NumPorts; ++p) {
        const ZorvPortDesc& port = cls->zvc_Ports[p];
        int size = 0;
        switch (port.zvp_Kind) {
        case ZV_PORT_INPUT: size = sizeof(ZorvInputPart); break;
        case ZV_PORT_OUTPUT: size = sizeof(ZorvOutputPart); break;
        case ZV_PORT_VARIABLE: size = sizeof(ZorvVariablePart); break;
        case ZV_PORT_QUEUE: size = sizeof(ZorvQueuePort); break;
        case ZV_PORT_TABLE: size = sizeof(ZorvTablePort); break;
        case ZV_PORT_BUS_INPUT: size = sizeof(ZorvBusInputPart); break;
        default: size = sizeof(ZorvBusOutputPart); break;
        }
        end = std::max(end, port.zvp_Offset + size * port.zvp_NumParts);
    }
    return (end + 3) & ~3;
}

// Connects an input of `unit` to an output of another unit of the batch:
// the one before it, one after it, or itself, in turns.
void ConnectWithin(const std::vector<int32_t>& units, int unit, size_t input, const std::vector<Part>& outputs,
                   const Part& to) {
    const int offsets[] = {-1, 3, 0};
    const int from = std::clamp(unit + offsets[(unit / 3 + static_cast<int>(input)) % 3], 0, kUnits - 1);
    const Part& out = outputs[(unit + input) % outputs.size()];
    EXPECT_GE(Zorv_ConnectUnits(units[from], out.port->zvp_Id, out.part, units[unit], to.port->zvp_Id, to.part), 0);
}

std::vector<uint32_t> Render(ZVU_SimdPath path, uint32_t typeId) {
    std::vector<uint32_t> trace;
    EXPECT_EQ(Zorv_Initialize(), 0);
    EXPECT_EQ(ZVU_UseSimdPath(path), path);
    EXPECT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    gZorvProcess.randomState = 12345;  // every render draws the same random values
    std::vector<int32_t> units;
    for (int u = 0; u < kUnits; ++u) units.push_back(zorv_test::Create(typeId));
    const ZorvUnitClass* cls = zorv_test::UnitOf(units[0])->zvu_Class;
    const std::vector<Part> inputs = PartsOf(cls, ZV_PORT_INPUT);
    const std::vector<Part> outputs = PartsOf(cls, ZV_PORT_OUTPUT);
    const std::vector<Part> variables = PartsOf(cls, ZV_PORT_VARIABLE);
    const std::vector<Part> buses = PartsOf(cls, ZV_PORT_BUS_INPUT);
    const int privateStart = PrivateStart(cls);
    auto setAll = [&](int salt) {
        for (int u = 0; u < kUnits; ++u) {
            for (size_t v = 0; v < variables.size(); ++v) {
                zorv_test::ApplyNow(units[u], variables[v].port->zvp_Id, variables[v].part,
                                    kEdges[(u * 5 + static_cast<int>(v) + salt) % kEdgeCount] * (u % 2 == 0 ? 1.0f : 0.25f));
            }
            for (size_t k = 0; k < inputs.size(); ++k) {
                if (DriveOf(u, k) != kSet) continue;
                const int pick = u * 3 + static_cast<int>(k) + salt;
                const bool edge = gMotion == kSmooth && (u + static_cast<int>(k) + salt) % 4 == 0;
                const float value = edge ? kEdges[pick % kEdgeCount]
                                                            : Signal(inputs[k].port->zvp_Id, u, k, salt, 0);
                zorv_test::ApplyNow(units[u], inputs[k].port->zvp_Id, inputs[k].part, value);
            }
        }
    };
    setAll(0);
    // Tables of 1, 2 and 33 values in turns, one unit in five with none.
    const std::vector<Part> tables = PartsOf(cls, ZV_PORT_TABLE);
    int32_t made[3] = {};
    if (!tables.empty()) {
        const int sizes[3] = {1, 2, 33};
        for (int t = 0; t < 3; ++t) {
            made[t] = Zorv_CreateTable(sizes[t]);
            std::vector<int16_t> values(sizes[t]);
            for (int v = 0; v < sizes[t]; ++v) values[v] = static_cast<int16_t>(v * 1987 % 65536 - 32768);
            EXPECT_EQ(Zorv_WriteTable(made[t], 0, values.data(), sizes[t]), 0);
        }
        for (int u = 0; u < kUnits; ++u) {
            if (u % 5 == 4) continue;
            EXPECT_EQ(Zorv_UseTable(units[u], tables[0].port->zvp_Id, 0, made[u % 3]), 0);
        }
    }
    for (int u = 0; u < kUnits; ++u) {
        for (size_t k = 0; k < inputs.size(); ++k) {
            if (DriveOf(u, k) == kConnected && !outputs.empty()) {
                ConnectWithin(units, u, k, outputs, inputs[k]);
            }
        }
        EXPECT_EQ(Zorv_StartUnit(units[u]), 0);
    }
    ZorvS_Tick(nullptr, nullptr);  // the starts take effect
    float lineLeft[ZORV_BLOCK], lineRight[ZORV_BLOCK];
    for (int block = 0; block < kBlocks; ++block) {
        if (block == 40) {
            setAll(7);
            // A connected input now reads its own values, and a fed one a unit
            // of the batch.
            for (int u = 0; u < kUnits; u += 4) {
                for (size_t k = 0; k < inputs.size(); ++k) {
                    if (DriveOf(u, k) == kConnected) {
                        EXPECT_EQ(Zorv_DisconnectUnits(units[u], inputs[k].port->zvp_Id, inputs[k].part), 0);
                    } else if (DriveOf(u, k) == kFed && !outputs.empty()) {
                        ConnectWithin(units, u, k + 1, outputs, inputs[k]);
                    }
                }
            }
        }
        if (block == 60 && !tables.empty()) {
            // Tables change while the units play: units without one get one,
            // others lose theirs or take one of another size, and a table
            // in use is written to; the batches meet other mixes of units
            // that read and units that compute alone.
            for (int u = 0; u < kUnits; ++u) {
                const int32_t table = u % 5 == 4 ? made[(u + 1) % 3] : u % 7 == 0 ? 0 : made[(u + 2) % 3];
                EXPECT_EQ(Zorv_UseTable(units[u], tables[0].port->zvp_Id, 0, table), 0);
            }
            const int16_t rewritten[2] = {32767, -32768};
            EXPECT_EQ(Zorv_WriteTable(made[2], 31, rewritten, 2), 0);
        }
        if (block == 80) {
            for (int u = 5; u < kUnits; u += 9) EXPECT_EQ(Zorv_StopUnit(units[u]), 0);
            ZorvS_Tick(nullptr, nullptr);
            for (int u = 5; u < kUnits; u += 9) EXPECT_EQ(Zorv_StartUnit(units[u]), 0);
            ZorvS_Tick(nullptr, nullptr);
        }
        for (int u = 0; u < kUnits; ++u) {
            for (size_t k = 0; k < inputs.size(); ++k) {
                if (DriveOf(u, k) != kFed) continue;
                float values[ZORV_BLOCK];
                for (int i = 0; i < ZORV_BLOCK; ++i) values[i] = Signal(inputs[k].port->zvp_Id, u, k, block, i);
                zorv_test::Feed(units[u], inputs[k].port->zvp_Id, inputs[k].part, values);
            }
            for (const Part& bus : buses) {  // what writers would have added
                float* sum = ZVU_BusInputPart(zorv_test::UnitOf(units[u]), bus.port, bus.part)->zvb_Sum;
                for (int i = 0; i < ZORV_BLOCK; ++i) sum[i] = Signal(0, u, 9, block, i);
            }
        }
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            lineLeft[i] = Signal(0, 1, 1, block, i);
            lineRight[i] = Signal(0, 2, 2, block, i);
        }
        gZorvCompute.inputLeftBlock = lineLeft;
        gZorvCompute.inputRightBlock = lineRight;
        {
            ZorvS_DenormalScope flush;
            for (int priority = ZORV_PRIORITIES - 1; priority >= 0; --priority) {
                ZorvS_RunUnitList(&gZorvCompute.runLists[priority]);
            }
        }
        for (int32_t token : units) {
            ZorvUnit* unit = zorv_test::UnitOf(token);
            for (const Part& out : outputs) {
                const float* values = ZVU_OutputPart(unit, out.port, out.part)->zvo_Values;
                for (int i = 0; i < ZORV_BLOCK; ++i) trace.push_back(std::bit_cast<uint32_t>(values[i]));
            }
            for (const Part& v : variables) {
                trace.push_back(std::bit_cast<uint32_t>(ZVU_VariablePart(unit, v.port, v.part)->zvv_Value));
            }
            for (const Part& bus : buses) {
                const float* sum = ZVU_BusInputPart(unit, bus.port, bus.part)->zvb_Sum;
                for (int i = 0; i < ZORV_BLOCK; ++i) trace.push_back(std::bit_cast<uint32_t>(sum[i]));
            }
            const auto* bytes = reinterpret_cast<const uint8_t*>(unit);
            for (int at = privateStart; at + 4 <= cls->zvc_InstanceSize; at += 4) {
                uint32_t word;
                std::memcpy(&word, bytes + at, 4);
                trace.push_back(word);
            }
        }
    }
    trace.push_back(gZorvProcess.randomState);
    EXPECT_EQ(Zorv_Terminate(), 0);
    return trace;
}

// Which of two not-a-number operands an operation passes on (its sign and
// payload) is the compiler's choice of operand order in the scalar compute
// as well, and may differ from build to build; every other bit must agree.
bool SameOrBothNaN(uint32_t want, uint32_t got) {
    return want == got || (std::isnan(std::bit_cast<float>(want)) && std::isnan(std::bit_cast<float>(got)));
}

class KindLanes : public zorv_test::PathTest {};

void ExpectEveryKindMatches(ZVU_SimdPath path, Motion motion) {
    gMotion = motion;
    for (const KindCase& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const std::vector<uint32_t> want = Render(ZVU_SIMD_SCALAR, kind.typeId);
        const std::vector<uint32_t> got = Render(path, kind.typeId);
        ASSERT_EQ(want.size(), got.size());
        const size_t perBlock = (want.size() - 1) / kBlocks;
        for (size_t i = 0; i < want.size(); ++i) {
            ASSERT_TRUE(SameOrBothNaN(want[i], got[i]))
                << std::hex << want[i] << " against " << got[i] << std::dec << ": block " << i / perBlock << ", unit "
                << (i % perBlock) / (perBlock / kUnits) << ", value " << (i % perBlock) % (perBlock / kUnits);
        }
    }
}

TEST_P(KindLanes, EveryKindMatchesTheScalarPath) {
    ExpectEveryKindMatches(GetParam(), kSmooth);
    gMotion = kSmooth;
}

TEST_P(KindLanes, EveryKindMatchesTheScalarPathWithSparseInputs) {
    ExpectEveryKindMatches(GetParam(), kSparse);
    gMotion = kSmooth;
}

// Every unit of 24 started one after another is in a batch (none, for a
// kind that computes alone on the path): the test above would otherwise
// compare the scalar compute with itself.
TEST_P(KindLanes, UnitsOfEveryKindComputeInBatches) {
    for (const KindCase& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        ASSERT_EQ(Zorv_Initialize(), 0);
        ASSERT_EQ(ZVU_UseSimdPath(GetParam()), GetParam());
        ASSERT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0), 0);
        std::vector<int32_t> units;
        for (int u = 0; u < 24; ++u) {
            units.push_back(zorv_test::Create(kind.typeId));
            ASSERT_EQ(Zorv_StartUnit(units.back()), 0);
        }
        ZorvS_Tick(nullptr, nullptr);
        ZorvS_Tick(nullptr, nullptr);
        const std::vector<int> sizes = zorv_test::BatchSizes(units);
        int inBatches = 0;
        for (int size : sizes) inBatches += size;
        const bool lanes = GetParam() != ZVU_SIMD_AVX2 || kind.onAvx2;
        EXPECT_EQ(inBatches, lanes ? 24 : 0) << "in batches of " << ::testing::PrintToString(sizes);
        EXPECT_EQ(Zorv_Terminate(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, KindLanes, ::testing::Values(ZVU_SIMD_AVX2, ZVU_SIMD_AVX512),
                         [](const auto& info) { return std::string(ZVU_SimdPathName(info.param)); });

}  // namespace
