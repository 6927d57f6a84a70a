// The limits of the computes that run in vector lanes, one kind at a time:
// the lane arithmetic the avx2 and avx512 paths compute for N units of a
// kind (ugens/phase_lanes.h, ugens/biquad_lanes.h, ugens/sum_units.h) on
// plain blocks, 2W units at a time, then W, the units left over one at a
// time, with no records, run list, plan or ticks around it. Each is the limit
// of Unit/<Kind>/units:N (bench_units.cpp): N running units of that kind
// computed by the engine, whose inputs repeat one value, as here; each unit
// has values of its own (a biquad its own coefficients), as in the engine.
// RecordLimit/<Kind>/units:N runs the same over blocks in the engine's own
// records (below). Items are unit-frames. Skipped on the paths without
// lanes.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "bench/biquad_limit.h"
#include "core/things.h"
#include "ugens/biquad.h"
#include "ugens/biquad_lanes.h"
#include "ugens/phase.h"
#include "ugens/phase_lanes.h"
#include "ugens/simd.h"
#include "ugens/sum_units.h"
#include "ugens/vector_computes.h"
#include "zorv.h"

namespace {
constexpr int kBlocksPerSleep = 16;  // two ticks, as one non-real-time sleep computes
constexpr double kTwoOverRate = static_cast<float>(2.0 / 44100.0);

using Row = std::array<float, ZORV_BLOCK>;

// The 2 kHz lowpass of the reference voices, normalised by a0 (a Butterworth
// at 44100 Hz), halved as the biquad's record takes it.
constexpr double kLowpass[5] = {0.0755878 / 2, 0.1511756 / 2, 0.0755878 / 2, -1.1580459 / 2, 0.4603971 / 2};

// N units' blocks and state on plain arrays.
struct Units {
    std::vector<Row> inRows, levelRows, outRows;
    std::vector<const float*> in, level;
    std::vector<float*> out;
    std::vector<float> phase, x1, x2, y1, y2;
    std::vector<double> coefficient[5];  // a biquad's a0, a1, a2, b1, b2 for each unit
    Row sum{};
    explicit Units(int n, float input, float level)
        : inRows(n), levelRows(n), outRows(n), in(n), level(n), out(n), phase(n), x1(n), x2(n), y1(n), y2(n) {
        for (int k = 0; k < n; ++k) {
            inRows[k].fill(input);
            levelRows[k].fill(level);
            in[k] = inRows[k].data();
            this->level[k] = levelRows[k].data();
            out[k] = outRows[k].data();
            phase[k] = -1.0f + 2.0f * k / n;
        }
        for (int c = 0; c < 5; ++c) coefficient[c].assign(n, kLowpass[c]);
    }
    int count() const { return static_cast<int>(phase.size()); }
};

template <int W, int G, typename Value>
ZVU_ALWAYS_INLINE void PhaseRows(Units& u, int k, Value value) {
    Lanes<W> p[G];
    for (int g = 0; g < G; ++g) {
        ZVU_SetLanes<W>(p[g], [&](int l) { return static_cast<double>(u.phase[k + g * W + l]); });
    }
    ZVU_PhaseColumns<W, G, true>(&u.in[k], &u.level[k], &u.out[k], p, kTwoOverRate, value);
    for (int j = 0; j < G * W; ++j) u.phase[k + j] = static_cast<float>(p[j / W][j % W]);
}

// One block of every unit: pairs, one vector, the rest with `single`.
template <int W, typename Value, typename Single>
ZVU_ALWAYS_INLINE void PhaseBlock(Units& u, Value value, Single single) {
    const int n = u.count();
    int k = 0;
    for (; k + 2 * W <= n; k += 2 * W) PhaseRows<W, 2>(u, k, value);
    for (; k + W <= n; k += W) PhaseRows<W, 1>(u, k, value);
    for (; k < n; ++k) single(u, k);
}

void SawtoothSingle(Units& u, int k) {
    double phase = u.phase[k];
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        ZVU_StepPhase(phase, kTwoOverRate, u.in[k][i]);
        u.out[k][i] = static_cast<float>(phase * u.level[k][i]);
    }
    u.phase[k] = static_cast<float>(phase);
}


template <int W, int G>
ZVU_ALWAYS_INLINE void BiquadRows(Units& u, int k) {
    ZVU_BiquadLanes<W, G> f;
    for (int g = 0; g < G; ++g) {
        const int at = k + g * W;
        LoadLaneCoefficients<W, G>(f, g, u.coefficient, at);
        std::memcpy(&f.x1[g], &u.x1[at], sizeof f.x1[g]);  // contiguous here
        std::memcpy(&f.x2[g], &u.x2[at], sizeof f.x2[g]);
        ZVU_SetLanes<W>(f.y1[g], [&](int l) { return static_cast<double>(u.y1[at + l]); });
        ZVU_SetLanes<W>(f.y2[g], [&](int l) { return static_cast<double>(u.y2[at + l]); });
    }
    f.Run(&u.in[k], &u.out[k]);
    for (int j = 0; j < G * W; ++j) {
        u.x1[k + j] = f.x1[j / W][j % W];
        u.x2[k + j] = f.x2[j / W][j % W];
        u.y1[k + j] = static_cast<float>(f.y1[j / W][j % W]);
        u.y2[k + j] = static_cast<float>(f.y2[j / W][j % W]);
    }
}

void BiquadSingle(Units& u, int k) {
    LimitBiquadBlock(u.in[k], kLowpass, u.x1[k], u.x2[k], u.y1[k], u.y2[k], u.out[k]);
}

template <int W>
ZVU_ALWAYS_INLINE void BiquadBlock(Units& u) {
    const int n = u.count();
    int k = 0;
    for (; k + 2 * W <= n; k += 2 * W) BiquadRows<W, 2>(u, k);
    for (; k + W <= n; k += W) BiquadRows<W, 1>(u, k);
    for (; k < n; ++k) BiquadSingle(u, k);
}

// Bus writers: every unit's block added into one sum in list order, the sum
// in a register.
ZVU_ALWAYS_INLINE void WriterBlock(Units& u) {
    ZVU_Floats8 sum;
    std::memcpy(&sum, u.sum.data(), sizeof sum);
    for (int k = 0; k < u.count(); ++k) ZVU_AddBlock(sum, u.in[k]);
    std::memcpy(u.sum.data(), &sum, sizeof sum);
}

enum class Kind { kSine, kSawtooth, kBiquad, kBusWriter };

template <int W>
ZVU_ALWAYS_INLINE void Block(Kind kind, Units& u, ZVU_SineKernel sine) {
    switch (kind) {
    case Kind::kSine:
        PhaseBlock<W>(u, ZVU_SineValue<W>, [sine](Units& v, int k) {
            sine(&v.phase[k], kTwoOverRate, v.in[k], v.level[k], v.out[k]);
        });
        break;
    case Kind::kSawtooth: PhaseBlock<W>(u, ZVU_SawtoothValue<W>, SawtoothSingle); break;
    case Kind::kBiquad: BiquadBlock<W>(u); break;
    case Kind::kBusWriter: WriterBlock(u); break;
    }
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void BlockAvx2(Kind kind, Units& u, ZVU_SineKernel sine) { Block<4>(kind, u, sine); }
__attribute__((target("avx512f"))) void BlockAvx512(Kind kind, Units& u, ZVU_SineKernel sine) {
    Block<8>(kind, u, sine);
}
#endif

bool HasLanes() {
    const ZVU_SimdPath path = ZVU_ChooseSimdPath();
    return path == ZVU_SIMD_AVX2 || path == ZVU_SIMD_AVX512;
}

// Blocks of every unit, as many as one non-real-time sleep computes.
void RunBlocks(benchmark::State& state, Kind kind, Units& u) {
    const ZVU_SimdPath path = ZVU_ChooseSimdPath();
    const ZVU_SineKernel sine = ZVU_SineKernelFor(path);
    for (auto _ : state) {
        for (int b = 0; b < kBlocksPerSleep; ++b) {
#if defined(__x86_64__)
            if (path == ZVU_SIMD_AVX512) {
                BlockAvx512(kind, u, sine);
            } else {
                BlockAvx2(kind, u, sine);
            }
#endif
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * u.count() * kBlocksPerSleep * ZORV_BLOCK);
}

void RunLimit(benchmark::State& state, Kind kind, int n) {
    if (!HasLanes()) {
        state.SkipWithError("no lanes on this path");
        return;
    }
    // Frequency 440 Hz (or a biquad's input 0.5), amplitude near full scale.
    Units u(n, kind == Kind::kBiquad ? 0.5f : 440.0f, 0.999969482421875f);
    RunBlocks(state, kind, u);
}

// RecordLimit/<Kind>/units:N: the same arithmetic over the blocks of N units
// the engine created, in their records (their inputs' own values and their
// outputs; phases and histories stay in the limit's arrays), with nothing
// of the engine around it. Beside LaneLimit/<Kind> it shows what the
// records' layout costs the arithmetic (blocks a record apart, not side by
// side); beside Unit/<Kind>, what the engine costs on top of that.
template <typename Record>
Record* RecordOf(int32_t token) {
    return reinterpret_cast<Record*>(ZorvF_FindThing(token));
}

bool PointIntoRecord(Kind kind, int32_t token, Units& u, int k) {
    switch (kind) {
    case Kind::kSine:
    case Kind::kSawtooth: {  // one record layout for both
        auto* w = RecordOf<ZVU_WaveUnit<ZORV_UNIT_WAVE_SINE>>(token);
        if (w == nullptr) return false;
        u.in[k] = ZVU_Block(w->frequency);
        u.level[k] = ZVU_Block(w->amplitude);
        u.out[k] = w->output.zvo_Values;
        return true;
    }
    case Kind::kBiquad: {
        auto* f = RecordOf<FilterBiquadUnit>(token);
        if (f == nullptr) return false;
        u.in[k] = ZVU_Block(f->input);
        u.out[k] = f->output.zvo_Values;
        return true;
    }
    case Kind::kBusWriter: {
        auto* w = RecordOf<BusWriterUnit>(token);
        if (w == nullptr) return false;
        u.in[k] = ZVU_Block(w->input);
        return true;
    }
    }
    return false;
}

void RunRecordLimit(benchmark::State& state, Kind kind, uint32_t typeId, int n) {
    if (!HasLanes()) {
        state.SkipWithError("no lanes on this path");
        return;
    }
    Zorv_SetTrace(0);
    Zorv_Initialize();
    Units u(n, 0.0f, 0.0f);
    for (int k = 0; k < n; ++k) {
        if (!PointIntoRecord(kind, Zorv_CreateUnit(static_cast<int32_t>(typeId), 0, 0), u, k)) {
            state.SkipWithError("creation failed");
            Zorv_Terminate();
            return;
        }
    }
    RunBlocks(state, kind, u);
    Zorv_Terminate();
}

struct LimitName {
    Kind kind;
    uint32_t typeId;
    const char* name;  // the name of the kind in Unit/<Kind>/units:N
};
constexpr LimitName kLimits[] = {{Kind::kSine, ZORV_UNIT_WAVE_SINE, "WaveSine"},
                                 {Kind::kSawtooth, ZORV_UNIT_WAVE_SAWTOOTH, "WaveSawtooth"},
                                 {Kind::kBiquad, ZORV_UNIT_FILTER_BIQUAD, "FilterBiquad"},
                                 {Kind::kBusWriter, ZORV_UNIT_BUS_WRITER, "BusWriter"}};

const bool gRegistered = [] {
    for (const LimitName& limit : kLimits) {
        for (int count : {100, 500, 1000}) {
            const std::string units = std::string("/") + limit.name + "/units:" + std::to_string(count);
            const Kind kind = limit.kind;
            const uint32_t typeId = limit.typeId;
            benchmark::RegisterBenchmark(("LaneLimit" + units).c_str(),
                                         [kind, count](benchmark::State& state) { RunLimit(state, kind, count); });
            benchmark::RegisterBenchmark(("RecordLimit" + units).c_str(),
                                         [kind, typeId, count](benchmark::State& state) {
                                             RunRecordLimit(state, kind, typeId, count);
                                         });
        }
    }
    return true;
}();
}  // namespace
