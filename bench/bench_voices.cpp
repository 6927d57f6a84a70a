// The two reference voices, N of them summed, inside the engine and as their
// limit kernels (the same arithmetic on plain arrays, no engine around it):
//   P1: WaveSine (frequency f_k, its own amplitude) -> BusWriter
//   P2: WaveSawtooth (its own gain) -> FilterBiquad (2 kHz lowpass) -> BusWriter
// with f_k = 100 + 7k Hz, P1 amplitude 0.9/N * (1 - 0.5k/N), P2 gain
// 0.3/N * (1 - 0.5k/N). The writers add into one bus whose reader feeds the
// line output. Items are voice-frames, so 1 / items per second is the cost
// of one voice for one frame.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/biquad_limit.h"
#include "bench/voice_circuits.h"
#include "ugens/biquad_lanes.h"
#include "ugens/sum_units.h"
#include "ugens/phase.h"
#include "ugens/phase_lanes.h"
#include "ugens/simd.h"
#include "ugens/vector_computes.h"
#include "units/batches.h"
#include "units/planner.h"
#include "zorv.h"

namespace {
constexpr int kFramesPerSleep = 128;  // a non-real-time sleep computes two ticks
constexpr int kBlocksPerSleep = kFramesPerSleep / 8;
constexpr double kRate = 44100.0;

double Frequency(int k) { return 100.0 + 7.0 * k; }
double Level(double scale, int k, int n) { return scale / n * (1.0 - 0.5 * k / n); }

// bilinear-transform lowpass at 2 kHz, Q = 1/sqrt(2), normalised by a0.
struct Lowpass {
    double b0, b1, b2, a1, a2;
};
Lowpass Butterworth2k() {
    const double w = 2.0 * 3.141592653589793 * 2000.0 / kRate;
    const double alpha = std::sin(w) / (2.0 * (1.0 / std::sqrt(2.0)));
    const double c = std::cos(w);
    const double a0 = 1.0 + alpha;
    return Lowpass{(1.0 - c) / 2.0 / a0, (1.0 - c) / a0, (1.0 - c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0};
}

bool Connect(int32_t from, int32_t fromPort, int32_t to, int32_t toPort, int32_t toPart = 0) {
    return Zorv_ConnectUnits(from, fromPort, 0, to, toPort, toPart) >= 0;
}

// One voice's units, wired to the bus reader, in signal order.
bool BuildVoice(bool filtered, int k, int n, int32_t reader, std::vector<int32_t>* units) {
    const int32_t osc = Zorv_CreateUnit(filtered ? ZORV_UNIT_WAVE_SAWTOOTH : ZORV_UNIT_WAVE_SINE, 0, 0);
    const int32_t writer = Zorv_CreateUnit(ZORV_UNIT_BUS_WRITER, 0, 0);
    if (osc <= 0 || writer <= 0) return false;
    units->push_back(osc);
    bool ok = Zorv_SetPort(osc, ZORV_PORT_FREQUENCY, 0, Frequency(k)) >= 0 &&
              Zorv_SetPort(osc, ZORV_PORT_AMPLITUDE, 0, Level(filtered ? 0.3 : 0.9, k, n)) >= 0;
    int32_t last = osc;
    if (filtered) {
        const int32_t filter = Zorv_CreateUnit(ZORV_UNIT_FILTER_BIQUAD, 0, 0);
        if (filter <= 0) return false;
        units->push_back(filter);
        // The filter doubles its coefficients.
        const Lowpass c = Butterworth2k();
        ok = ok && Zorv_SetPort(filter, ZORV_PORT_A0, 0, c.b0 / 2) >= 0 &&
             Zorv_SetPort(filter, ZORV_PORT_A1, 0, c.b1 / 2) >= 0 &&
             Zorv_SetPort(filter, ZORV_PORT_A2, 0, c.b2 / 2) >= 0 &&
             Zorv_SetPort(filter, ZORV_PORT_B1, 0, c.a1 / 2) >= 0 &&
             Zorv_SetPort(filter, ZORV_PORT_B2, 0, c.a2 / 2) >= 0 &&
             Connect(osc, ZORV_PORT_OUTPUT, filter, ZORV_PORT_INPUT);
        last = filter;
    }
    units->push_back(writer);
    return ok && Connect(last, ZORV_PORT_OUTPUT, writer, ZORV_PORT_INPUT) &&
           Connect(writer, ZORV_PORT_BUS_OUT, reader, ZORV_PORT_BUS_IN);
}

// N voices in circuits of 64, started in voice order, then the bus reader and
// the line output (computed after every writer of the block). A circuit
// lists its voices' units voice after voice or, grouped, stage by stage (the
// 64 oscillators, then the 64 filters, then the 64 writers, each stage in
// voice order): the same output, since no stage reads a later one and the
// writers add in the same order, but units of one kind side by side.
bool BuildVoices(bool filtered, int n, bool grouped) {
    const int32_t reader = Zorv_CreateUnit(ZORV_UNIT_BUS_READER, 0, 0);
    const int32_t out = Zorv_CreateUnit(ZORV_UNIT_LINE_OUT, 0, 0);
    if (reader <= 0 || out <= 0) return false;
    if (!Connect(reader, ZORV_PORT_OUTPUT, out, ZORV_PORT_INPUT, 0) ||
        !Connect(reader, ZORV_PORT_OUTPUT, out, ZORV_PORT_INPUT, 1)) {
        return false;
    }
    const auto voice = [&](int k, std::vector<int32_t>* units) { return BuildVoice(filtered, k, n, reader, units); };
    if (!StartVoiceCircuits(n, filtered ? 3 : 2, grouped, voice)) return false;
    return Zorv_StartUnit(reader) >= 0 && Zorv_StartUnit(out) >= 0;
}

void RunVoices(benchmark::State& state, bool filtered, bool grouped) {
    RunVoiceTicks(state, [filtered, grouped](int n) { return BuildVoices(filtered, n, grouped); });
}

// The same voices as users build them: `perCircuit` voices in each circuit
// (1: a circuit per voice), each circuit listing its voices' units voice
// after voice, started in voice order, then the bus reader and the line
// output. The units' own tokens are deleted (the circuits keep them).
bool BuildVoiceCircuits(bool filtered, int n, int perCircuit) {
    const int32_t reader = Zorv_CreateUnit(ZORV_UNIT_BUS_READER, 0, 0);
    const int32_t out = Zorv_CreateUnit(ZORV_UNIT_LINE_OUT, 0, 0);
    if (reader <= 0 || out <= 0 || !Connect(reader, ZORV_PORT_OUTPUT, out, ZORV_PORT_INPUT, 0) ||
        !Connect(reader, ZORV_PORT_OUTPUT, out, ZORV_PORT_INPUT, 1)) {
        return false;
    }
    for (int first = 0; first < n; first += perCircuit) {
        std::vector<int32_t> units;
        for (int k = first; k < n && k < first + perCircuit; ++k) {
            if (!BuildVoice(filtered, k, n, reader, &units)) return false;
        }
        const int32_t circuit = Zorv_CreateCircuit(units.data(), static_cast<uint32_t>(units.size()), 0);
        if (circuit <= 0) return false;
        for (int32_t unit : units) Zorv_Delete(unit);
        if (Zorv_StartUnit(circuit) < 0) return false;
        Zorv_SleepForTicks(0);  // lets the FIFO drain
    }
    return Zorv_StartUnit(reader) >= 0 && Zorv_StartUnit(out) >= 0;
}

void BM_P1EngineCircuitPerVoice(benchmark::State& state) {
    RunVoiceTicks(state, [](int n) { return BuildVoiceCircuits(false, n, 1); });
}
void BM_P2EngineCircuitPerVoice(benchmark::State& state) {
    RunVoiceTicks(state, [](int n) { return BuildVoiceCircuits(true, n, 1); });
}

// Planning the run lists anew (as the back does at the first block after a
// start, a stop or a connection) for n saw -> biquad voices, two to a
// circuit: 3n units. Items are plans.
void BM_Replan(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Zorv_SetTrace(0);
    Zorv_Initialize();
    Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0);
    if (!BuildVoiceCircuits(true, n, 2)) {
        state.SkipWithError("building the voices failed");
        Zorv_StopEngine();
        return;
    }
    Zorv_SleepForTicks(0);
    for (auto _ : state) {
        ZVU_ChangePlans();
        ZVU_PreparePlans();
    }
    const ZVU_PlanShape shape = ZVU_PlanShapeOf(1);
    state.counters["units"] = shape.units;
    state.counters["steps"] = shape.steps;
    state.counters["batches"] = shape.batches;
    state.SetItemsProcessed(state.iterations());
    Zorv_StopEngine();
}

void BM_P1Engine(benchmark::State& state) { RunVoices(state, false, false); }
void BM_P2Engine(benchmark::State& state) { RunVoices(state, true, false); }
void BM_P1EngineGrouped(benchmark::State& state) { RunVoices(state, false, true); }
void BM_P2EngineGrouped(benchmark::State& state) { RunVoices(state, true, true); }

// ---- Limit kernels -------------------------------------------------------------

struct LimitVoices {
    std::vector<float> phase, level, frequency;
    std::vector<float> x1, x2, y1, y2;
    float sum[8] = {};
    double twoOverRate = static_cast<double>(static_cast<float>(2.0 / kRate));
    explicit LimitVoices(int n, double scale)
        : phase(n, 0.0f), level(n), frequency(n), x1(n, 0.0f), x2(n, 0.0f), y1(n, 0.0f), y2(n, 0.0f) {
        for (int k = 0; k < n; ++k) {
            level[k] = static_cast<float>(Level(scale, k, n));
            frequency[k] = static_cast<float>(Frequency(k));
        }
    }
};

// One block of one sine voice, added into the sum as the bus writer adds.
inline void SineVoiceBlock(LimitVoices& v, int k) {
    double phase = v.phase[k];
    const float amplitude = v.level[k];
    float out[8];
    for (int i = 0; i < 8; ++i) {
        ZVU_StepPhase(phase, v.twoOverRate, v.frequency[k]);
        out[i] = static_cast<float>(ZVU_SinePi(phase) * amplitude);
    }
    v.phase[k] = static_cast<float>(phase);
    for (int i = 0; i < 8; ++i) v.sum[i] = static_cast<float>(static_cast<double>(out[i]) + v.sum[i]);
}

// One block of one filtered saw voice: saw, biquad, bus add.
inline void SawVoiceBlock(LimitVoices& v, int k, const double c[5]) {
    double phase = v.phase[k];
    const float amplitude = v.level[k];
    float saw[8];
    for (int i = 0; i < 8; ++i) {
        ZVU_StepPhase(phase, v.twoOverRate, v.frequency[k]);
        saw[i] = static_cast<float>(phase * amplitude);
    }
    v.phase[k] = static_cast<float>(phase);
    float out[8];
    LimitBiquadBlock(saw, c, v.x1[k], v.x2[k], v.y1[k], v.y2[k], out);
    for (int i = 0; i < 8; ++i) v.sum[i] = static_cast<float>(static_cast<double>(out[i]) + v.sum[i]);
}

void BM_P1Limit(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    LimitVoices v(n, 0.9);
    for (auto _ : state) {
        for (int block = 0; block < kBlocksPerSleep; ++block) {
            for (int k = 0; k < n; ++k) SineVoiceBlock(v, k);
            benchmark::DoNotOptimize(v.sum);
            for (float& s : v.sum) s = 0.0f;
        }
    }
    state.SetItemsProcessed(state.iterations() * n * kFramesPerSleep);
}

// The sine voice with the block kernel of the path the engine would take
// (ZORV_SIMD as at initialisation): one unit at a time, no lanes. Each voice
// has its own blocks of frequency and amplitude, set once, as a unit's
// inputs hold their values (blocks written just before the kernel reads
// them as vectors would stall on the stores).
void BM_P1LimitPath(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    LimitVoices v(n, 0.9);
    const ZVU_SineKernel kernel = ZVU_SineKernelFor(ZVU_ChooseSimdPath());
    std::vector<float> frequency(static_cast<size_t>(n) * 8);
    std::vector<float> amplitude(static_cast<size_t>(n) * 8);
    std::vector<float> out(static_cast<size_t>(n) * 8);
    for (int k = 0; k < n; ++k) {
        for (int i = 0; i < 8; ++i) {
            frequency[k * 8 + i] = v.frequency[k];
            amplitude[k * 8 + i] = v.level[k];
        }
    }
    for (auto _ : state) {
        for (int block = 0; block < kBlocksPerSleep; ++block) {
            for (int k = 0; k < n; ++k) {
                float* o = &out[k * 8];
                kernel(&v.phase[k], v.twoOverRate, &frequency[k * 8], &amplitude[k * 8], o);
                for (int i = 0; i < 8; ++i) v.sum[i] = static_cast<float>(static_cast<double>(o[i]) + v.sum[i]);
            }
            benchmark::DoNotOptimize(v.sum);
            for (float& s : v.sum) s = 0.0f;
        }
    }
    state.SetItemsProcessed(state.iterations() * n * kFramesPerSleep);
}

// The filter's coefficients as it holds them: halved, in single precision.
const double* FilterCoefficients() {
    static const std::array<double, 5> c = [] {
        const Lowpass lp = Butterworth2k();
        return std::array<double, 5>{static_cast<float>(lp.b0 / 2), static_cast<float>(lp.b1 / 2),
                                     static_cast<float>(lp.b2 / 2), static_cast<float>(lp.a1 / 2),
                                     static_cast<float>(lp.a2 / 2)};
    }();
    return c.data();
}

void BM_P2Limit(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    LimitVoices v(n, 0.3);
    const double* c = FilterCoefficients();
    for (auto _ : state) {
        for (int block = 0; block < kBlocksPerSleep; ++block) {
            for (int k = 0; k < n; ++k) SawVoiceBlock(v, k, c);
            benchmark::DoNotOptimize(v.sum);
            for (float& s : v.sum) s = 0.0f;
        }
    }
    state.SetItemsProcessed(state.iterations() * n * kFramesPerSleep);
}

// ---- Limit kernels in lanes -----------------------------------------------------
// The voices' arithmetic as the vector paths compute it, alone: 2W voices at
// a time (the path's pairs of lane vectors) through the engine's own lane
// arithmetic on plain blocks, each block's rows added into the sum in voice
// order; the voices left over one at a time. No records, no run list, no
// check of the inputs (the kernel knows that they repeat). Phases and filter
// histories are kept in single precision between blocks, as units keep them.

struct LaneVoices : LimitVoices {
    std::vector<std::array<float, 8>> frequencyRows, levelRows, oscRows, outRows;
    std::vector<const float*> frequency, level, oscIn;
    std::vector<float*> osc, out;
    std::vector<double> coefficient[5];  // each voice's filter coefficients (LoadLaneCoefficients)
    LaneVoices(int n, double scale)
        : LimitVoices(n, scale), frequencyRows(n), levelRows(n), oscRows(n), outRows(n), frequency(n), level(n),
          oscIn(n), osc(n), out(n) {
        for (int c = 0; c < 5; ++c) coefficient[c].assign(n, FilterCoefficients()[c]);
        for (int k = 0; k < n; ++k) {
            frequencyRows[k].fill(this->LimitVoices::frequency[k]);
            levelRows[k].fill(this->LimitVoices::level[k]);
            frequency[k] = frequencyRows[k].data();
            level[k] = levelRows[k].data();
            osc[k] = oscRows[k].data();
            oscIn[k] = osc[k];
            out[k] = outRows[k].data();
        }
    }
};

// Lane l of a vector from value(l), through an array (element by element
// into a vector would read the others before they are written).
template <int W, typename Element, typename Vector, typename Value>
ZVU_ALWAYS_INLINE void FillLanes(Vector& lanes, Value value) {
    Element t[W];
    for (int l = 0; l < W; ++l) t[l] = value(l);
    std::memcpy(&lanes, t, sizeof t);
}

template <int W, int G, typename Value>
ZVU_ALWAYS_INLINE void OscillatorRows(LaneVoices& v, int k, float* const* rows, Value value) {
    Lanes<W> phase[G];
    for (int g = 0; g < G; ++g) FillLanes<W, double>(phase[g], [&](int l) { return v.phase[k + g * W + l]; });
    ZVU_PhaseColumns<W, G, true>(&v.frequency[k], &v.level[k], rows, phase, v.twoOverRate, value);
    for (int j = 0; j < G * W; ++j) v.phase[k + j] = static_cast<float>(phase[j / W][j % W]);
}

// One block of every sine voice: pairs, then one vector of lanes, then the
// rest one unit at a time with the path's block kernel.
template <int W>
ZVU_ALWAYS_INLINE void SineLanesBlock(LaneVoices& v, ZVU_SineKernel single) {
    const int n = static_cast<int>(v.phase.size());
    ZVU_Floats8 sum;
    std::memcpy(&sum, v.sum, sizeof sum);
    int k = 0;
    for (; k + 2 * W <= n; k += 2 * W) {
        OscillatorRows<W, 2>(v, k, &v.out[k], ZVU_SineValue<W>);
        for (int j = 0; j < 2 * W; ++j) ZVU_AddBlock(sum, v.out[k + j]);
    }
    for (; k + W <= n; k += W) {
        OscillatorRows<W, 1>(v, k, &v.out[k], ZVU_SineValue<W>);
        for (int j = 0; j < W; ++j) ZVU_AddBlock(sum, v.out[k + j]);
    }
    for (; k < n; ++k) {
        single(&v.phase[k], v.twoOverRate, v.frequency[k], v.level[k], v.out[k]);
        ZVU_AddBlock(sum, v.out[k]);
    }
    std::memcpy(v.sum, &sum, sizeof sum);
}

// One block of G * W filtered saw voices: the sawtooths' rows, the biquads
// reading them, the sums.
template <int W, int G>
ZVU_ALWAYS_INLINE void SawLanesRows(LaneVoices& v, int k, ZVU_Floats8& sum) {
    OscillatorRows<W, G>(v, k, &v.osc[k], ZVU_SawtoothValue<W>);
    ZVU_BiquadLanes<W, G> f;
    for (int g = 0; g < G; ++g) {
        const int at = k + g * W;
        LoadLaneCoefficients<W, G>(f, g, v.coefficient, at);
        FillLanes<W, float>(f.x1[g], [&](int l) { return v.x1[at + l]; });
        FillLanes<W, float>(f.x2[g], [&](int l) { return v.x2[at + l]; });
        FillLanes<W, double>(f.y1[g], [&](int l) { return v.y1[at + l]; });
        FillLanes<W, double>(f.y2[g], [&](int l) { return v.y2[at + l]; });
    }
    f.Run(&v.oscIn[k], &v.out[k]);
    for (int j = 0; j < G * W; ++j) {
        const int g = j / W;
        const int l = j % W;
        v.x1[k + j] = f.x1[g][l];
        v.x2[k + j] = f.x2[g][l];
        v.y1[k + j] = static_cast<float>(f.y1[g][l]);
        v.y2[k + j] = static_cast<float>(f.y2[g][l]);
        ZVU_AddBlock(sum, v.out[k + j]);
    }
}

template <int W>
ZVU_ALWAYS_INLINE void SawLanesBlock(LaneVoices& v, const double c[5]) {
    const int n = static_cast<int>(v.phase.size());
    ZVU_Floats8 sum;
    std::memcpy(&sum, v.sum, sizeof sum);
    int k = 0;
    for (; k + 2 * W <= n; k += 2 * W) SawLanesRows<W, 2>(v, k, sum);
    for (; k + W <= n; k += W) SawLanesRows<W, 1>(v, k, sum);
    std::memcpy(v.sum, &sum, sizeof sum);
    for (; k < n; ++k) SawVoiceBlock(v, k, c);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void SineLanesAvx2(LaneVoices& v, ZVU_SineKernel s) { SineLanesBlock<4>(v, s); }
__attribute__((target("avx512f"))) void SineLanesAvx512(LaneVoices& v, ZVU_SineKernel s) { SineLanesBlock<8>(v, s); }
__attribute__((target("avx2"))) void SawLanesAvx2(LaneVoices& v, const double c[5]) { SawLanesBlock<4>(v, c); }
__attribute__((target("avx512f"))) void SawLanesAvx512(LaneVoices& v, const double c[5]) { SawLanesBlock<8>(v, c); }
#endif

// Runs the lane limit of the path the engine would take, avx2(v) or
// avx512(v) a block; the paths without lanes have none (their limits are
// BM_P1Limit, BM_P1LimitPath, BM_P2Limit).
template <typename Avx2, typename Avx512>
void RunLaneLimit(benchmark::State& state, double scale, Avx2 avx2, Avx512 avx512) {
    const ZVU_SimdPath path = ZVU_ChooseSimdPath();
    if (path != ZVU_SIMD_AVX2 && path != ZVU_SIMD_AVX512) {
        state.SkipWithError("no lanes on this path");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    LaneVoices v(n, scale);
    for (auto _ : state) {
        for (int b = 0; b < kBlocksPerSleep; ++b) {
            if (path == ZVU_SIMD_AVX512) {
                avx512(v);
            } else {
                avx2(v);
            }
            benchmark::DoNotOptimize(v.sum);
            for (float& s : v.sum) s = 0.0f;
        }
    }
    state.SetItemsProcessed(state.iterations() * n * kFramesPerSleep);
}

#if defined(__x86_64__)
void BM_P1LimitLanes(benchmark::State& state) {
    const ZVU_SineKernel single = ZVU_SineKernelFor(ZVU_ChooseSimdPath());
    RunLaneLimit(
        state, 0.9, [single](LaneVoices& v) { SineLanesAvx2(v, single); },
        [single](LaneVoices& v) { SineLanesAvx512(v, single); });
}

void BM_P2LimitLanes(benchmark::State& state) {
    const double* c = FilterCoefficients();
    RunLaneLimit(
        state, 0.3, [c](LaneVoices& v) { SawLanesAvx2(v, c); }, [c](LaneVoices& v) { SawLanesAvx512(v, c); });
}
#else
void BM_P1LimitLanes(benchmark::State& state) { state.SkipWithError("no lanes on this processor"); }
void BM_P2LimitLanes(benchmark::State& state) { state.SkipWithError("no lanes on this processor"); }
#endif

// The fixed cost of a tick with nothing running (two ticks per sleep).
void BM_EmptyTicks(benchmark::State& state) {
    Zorv_SetTrace(0);
    Zorv_Initialize();
    Zorv_Start(ZORV_START_NON_REAL_TIME, kRate);
    for (auto _ : state) Zorv_SleepForTicks(0);
    state.SetItemsProcessed(state.iterations() * 2);  // items: ticks
    Zorv_StopEngine();
}

BENCHMARK(BM_P1Engine)->Arg(1)->Arg(100)->Arg(500);
BENCHMARK(BM_P1Limit)->Arg(1)->Arg(100)->Arg(500);
BENCHMARK(BM_P1LimitPath)->Arg(1)->Arg(100)->Arg(500);
BENCHMARK(BM_P2Engine)->Arg(1)->Arg(100)->Arg(500);
BENCHMARK(BM_P1EngineGrouped)->Arg(1)->Arg(100)->Arg(500);
BENCHMARK(BM_P2EngineGrouped)->Arg(1)->Arg(100)->Arg(500);
BENCHMARK(BM_P1EngineCircuitPerVoice)->Arg(100)->Arg(500);
BENCHMARK(BM_P2EngineCircuitPerVoice)->Arg(100)->Arg(500);
BENCHMARK(BM_Replan)->Arg(333)->Arg(667)->Arg(1000)->Arg(1333);
BENCHMARK(BM_P2Limit)->Arg(1)->Arg(100)->Arg(500);
BENCHMARK(BM_P1LimitLanes)->Arg(1)->Arg(100)->Arg(500);
BENCHMARK(BM_P2LimitLanes)->Arg(1)->Arg(100)->Arg(500);
BENCHMARK(BM_EmptyTicks);
}  // namespace
