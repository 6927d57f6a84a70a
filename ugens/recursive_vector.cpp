// The one-pole, one-zero, one-pole-one-zero and two-pole filters, the
// spring-mass resonator, the exponential and linear lags, the peak
// follower, the latch, the Schmitt trigger and the parabolic arch in vector
// lanes: W units of a batch (units/batches.h), one per lane, frame by frame,
// in one vector or a pair.
// Each lane makes its unit's operations in their order, as its one-unit
// compute (ugens/filters.cpp, ugens/lags.cpp) does: inputs widened, sums
// left to right in double precision, a carried state in double precision
// through the block and stored in single precision after it, a state that
// is not finite after the block put back to rest.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "units/compute.h"
#include "ugens/filter_units.h"
#include "ugens/families.h"
#include "ugens/kind.h"
#include "ugens/lanes.h"
#include "ugens/lag_units.h"
#include "ugens/phase.h"
#include "ugens/vector_computes.h"
#include "units/batches.h"
#include "units/lane_states.h"

namespace {

template <int W>
using Ints = typename LaneVector<W>::ints;

// The lanes whose double-precision value is finite (not infinite, not a
// number), as single-precision lane masks.
#define ZVU_FINITE_MASK(W, x) __builtin_convertvector((x) - (x) == ZVU_LANE_SPLAT(W, 0.0), Ints<W>)

// |x| in every lane: the sign bit cleared, as fabs does (-0 gives +0).
template <int W>
ZVU_ALWAYS_INLINE void Magnitude(Lanes<W>& out, const Lanes<W>& x) {
    typedef uint64_t Bits __attribute__((vector_size(8 * W)));
    out = reinterpret_cast<Lanes<W>>(reinterpret_cast<Bits>(x) & (Bits{} + 0x7fffffffffffffffu));
}

// A variable port's value in every lane, widened.
template <int W, typename Record, typename Part>
ZVU_ALWAYS_INLINE void VariableLanes(Lanes<W>& lanes, ZorvUnit* const* units, Part Record::*part) {
    ZVU_SetLanes<W>(lanes, [&](int l) {
        return static_cast<double>((reinterpret_cast<Record*>(units[l])->*part).zvv_Value);
    });
}
// A float of every lane's record, widened, and back.
template <int W, typename Record>
ZVU_ALWAYS_INLINE void FieldLanes(Lanes<W>& lanes, ZorvUnit* const* units, float Record::*field) {
    ZVU_SetLanes<W>(lanes, [&](int l) { return static_cast<double>(reinterpret_cast<Record*>(units[l])->*field); });
}
template <int W, typename Record>
ZVU_ALWAYS_INLINE void StoreField(ZorvUnit* const* units, float Record::*field, const FloatLanes<W>& values) {
    ZVU_ForLanes<W>([&](int l) { reinterpret_cast<Record*>(units[l])->*field = values[l]; });
}

// ---- The kinds' frames ------------------------------------------------------------
// Each kind: Record; kInputs per-frame coefficient inputs besides Input
// (named by Coefficients); State<W> with Load (from W records), Frame (one
// frame from the input x and the coefficients c) and Store (into W records,
// given the block's last input frame).

// y = a0 x - b1 y1, coefficients per frame.
struct OnePole {
    using Record = FilterOnePoleUnit;
    static constexpr int kInputs = 2;
    ZVU_ALWAYS_INLINE static void Coefficients(Record* self, const float** c) {
        c[0] = ZVU_Block(self->a0);
        c[1] = ZVU_Block(self->b1);
    }
    template <int W>
    struct State {
        Lanes<W> y1;
        ZVU_ALWAYS_INLINE void Load(ZorvUnit* const* units) { FieldLanes<W>(y1, units, &Record::y1); }
        ZVU_ALWAYS_INLINE void Frame(FloatLanes<W>& out, const FloatLanes<W>& x, const FloatLanes<W>* c) {
            const Lanes<W> y = ZVU_WIDEN(W, c[0]) * ZVU_WIDEN(W, x) - ZVU_WIDEN(W, c[1]) * y1;
            out = __builtin_convertvector(y, FloatLanes<W>);
            y1 = y;
        }
        ZVU_ALWAYS_INLINE void Store(ZorvUnit* const* units, const FloatLanes<W>&) {
            const FloatLanes<W> stored = __builtin_convertvector(y1, FloatLanes<W>);
            StoreField<W>(units, &Record::y1, ZVU_FINITE_MASK(W, ZVU_WIDEN(W, stored)) ? stored : FloatLanes<W>{});
        }
    };
};

// y = a0 x + a1 x1, coefficients per frame.
struct OneZero {
    using Record = FilterOneZeroUnit;
    static constexpr int kInputs = 2;
    ZVU_ALWAYS_INLINE static void Coefficients(Record* self, const float** c) {
        c[0] = ZVU_Block(self->a0);
        c[1] = ZVU_Block(self->a1);
    }
    template <int W>
    struct State {
        FloatLanes<W> x1;
        ZVU_ALWAYS_INLINE void Load(ZorvUnit* const* units) {
            ZVU_SetLanes<W>(x1, [&](int l) { return reinterpret_cast<Record*>(units[l])->x1; });
        }
        ZVU_ALWAYS_INLINE void Frame(FloatLanes<W>& out, const FloatLanes<W>& x, const FloatLanes<W>* c) {
            const Lanes<W> y = ZVU_WIDEN(W, c[0]) * ZVU_WIDEN(W, x) + ZVU_WIDEN(W, c[1]) * ZVU_WIDEN(W, x1);
            out = __builtin_convertvector(y, FloatLanes<W>);
            x1 = x;
        }
        ZVU_ALWAYS_INLINE void Store(ZorvUnit* const* units, const FloatLanes<W>&) {
            StoreField<W>(units, &Record::x1, ZVU_FINITE_MASK(W, ZVU_WIDEN(W, x1)) ? x1 : FloatLanes<W>{});
        }
    };
};

// y = a0 x + a1 x1 - b1 y1, coefficients per block.
struct OnePoleOneZero {
    using Record = FilterOnePoleOneZeroUnit;
    static constexpr int kInputs = 0;
    ZVU_ALWAYS_INLINE static void Coefficients(Record*, const float**) {}
    template <int W>
    struct State {
        Lanes<W> a0, a1, b1, y1;
        FloatLanes<W> x1;
        ZVU_ALWAYS_INLINE void Load(ZorvUnit* const* units) {
            VariableLanes<W>(a0, units, &Record::a0);
            VariableLanes<W>(a1, units, &Record::a1);
            VariableLanes<W>(b1, units, &Record::b1);
            ZVU_SetLanes<W>(x1, [&](int l) { return reinterpret_cast<Record*>(units[l])->x1; });
            FieldLanes<W>(y1, units, &Record::y1);
        }
        ZVU_ALWAYS_INLINE void Frame(FloatLanes<W>& out, const FloatLanes<W>& x, const FloatLanes<W>*) {
            const Lanes<W> y = a0 * ZVU_WIDEN(W, x) + a1 * ZVU_WIDEN(W, x1) - b1 * y1;
            out = __builtin_convertvector(y, FloatLanes<W>);
            x1 = x;
            y1 = y;
        }
        ZVU_ALWAYS_INLINE void Store(ZorvUnit* const* units, const FloatLanes<W>&) {
            const FloatLanes<W> y = __builtin_convertvector(y1, FloatLanes<W>);
            const Ints<W> finite = ZVU_FINITE_MASK(W, ZVU_WIDEN(W, x1) + ZVU_WIDEN(W, y));
            StoreField<W>(units, &Record::x1, finite ? x1 : FloatLanes<W>{});
            StoreField<W>(units, &Record::y1, finite ? y : FloatLanes<W>{});
        }
    };
};

// y = a0 x - b1 y1 - b2 y2, coefficients per block.
struct TwoPole {
    using Record = FilterTwoPoleUnit;
    static constexpr int kInputs = 0;
    ZVU_ALWAYS_INLINE static void Coefficients(Record*, const float**) {}
    template <int W>
    struct State {
        Lanes<W> a0, b1, b2, y1, y2;
        ZVU_ALWAYS_INLINE void Load(ZorvUnit* const* units) {
            VariableLanes<W>(a0, units, &Record::a0);
            VariableLanes<W>(b1, units, &Record::b1);
            VariableLanes<W>(b2, units, &Record::b2);
            FieldLanes<W>(y1, units, &Record::y1);
            FieldLanes<W>(y2, units, &Record::y2);
        }
        ZVU_ALWAYS_INLINE void Frame(FloatLanes<W>& out, const FloatLanes<W>& x, const FloatLanes<W>*) {
            const Lanes<W> y = a0 * ZVU_WIDEN(W, x) - b1 * y1 - b2 * y2;
            out = __builtin_convertvector(y, FloatLanes<W>);
            y2 = y1;
            y1 = y;
        }
        ZVU_ALWAYS_INLINE void Store(ZorvUnit* const* units, const FloatLanes<W>&) {
            const FloatLanes<W> first = __builtin_convertvector(y1, FloatLanes<W>);
            const FloatLanes<W> second = __builtin_convertvector(y2, FloatLanes<W>);
            const Ints<W> finite = ZVU_FINITE_MASK(W, ZVU_WIDEN(W, first) + ZVU_WIDEN(W, second));
            StoreField<W>(units, &Record::y1, finite ? first : FloatLanes<W>{});
            StoreField<W>(units, &Record::y2, finite ? second : FloatLanes<W>{});
        }
    };
};

// The input a force on the mass: velocity less k times the position, less
// d times itself, plus the input; the position rounded every frame.
struct SpringMass {
    using Record = FilterSpringMassUnit;
    static constexpr int kInputs = 2;
    ZVU_ALWAYS_INLINE static void Coefficients(Record* self, const float** c) {
        c[0] = ZVU_Block(self->stiffness);
        c[1] = ZVU_Block(self->friction);
    }
    template <int W>
    struct State {
        FloatLanes<W> position;
        Lanes<W> velocity;
        ZVU_ALWAYS_INLINE void Load(ZorvUnit* const* units) {
            ZVU_SetLanes<W>(position, [&](int l) { return reinterpret_cast<Record*>(units[l])->position; });
            FieldLanes<W>(velocity, units, &Record::velocity);
        }
        ZVU_ALWAYS_INLINE void Frame(FloatLanes<W>& out, const FloatLanes<W>& x, const FloatLanes<W>* c) {
            velocity = velocity - ZVU_WIDEN(W, c[0]) * ZVU_WIDEN(W, position);
            velocity = velocity - ZVU_WIDEN(W, c[1]) * velocity;
            velocity = velocity + ZVU_WIDEN(W, x);
            position = __builtin_convertvector(ZVU_WIDEN(W, position) + velocity, FloatLanes<W>);
            out = position;
        }
        ZVU_ALWAYS_INLINE void Store(ZorvUnit* const* units, const FloatLanes<W>&) {
            const FloatLanes<W> v = __builtin_convertvector(velocity, FloatLanes<W>);
            const Ints<W> finite = ZVU_FINITE_MASK(W, ZVU_WIDEN(W, position) + ZVU_WIDEN(W, v));
            StoreField<W>(units, &Record::position, finite ? position : FloatLanes<W>{});
            StoreField<W>(units, &Record::velocity, finite ? v : FloatLanes<W>{});
        }
    };
};

// Follows the input while the gate is above 0, holds the last value taken
// while it is not (single precision throughout: no arithmetic).
struct GateLatch {
    using Record = GateLatchUnit;
    static constexpr int kInputs = 1;
    ZVU_ALWAYS_INLINE static void Coefficients(Record* self, const float** c) { c[0] = ZVU_Block(self->gate); }
    template <int W>
    struct State {
        FloatLanes<W> held;
        ZVU_ALWAYS_INLINE void Load(ZorvUnit* const* units) {
            ZVU_SetLanes<W>(held, [&](int l) { return reinterpret_cast<Record*>(units[l])->held; });
        }
        ZVU_ALWAYS_INLINE void Frame(FloatLanes<W>& out, const FloatLanes<W>& x, const FloatLanes<W>* c) {
            held = c[0] > FloatLanes<W>{} ? x : held;
            out = held;
        }
        ZVU_ALWAYS_INLINE void Store(ZorvUnit* const* units, const FloatLanes<W>&) {
            StoreField<W>(units, &Record::held, held);
        }
    };
};

// The current value written back, as the one-unit computes store it.
template <int W, typename Record>
ZVU_ALWAYS_INLINE void StoreCurrent(ZorvUnit* const* units, const FloatLanes<W>& current) {
    const FloatLanes<W> rest = ZVU_FINITE_MASK(W, ZVU_WIDEN(W, current)) ? current : FloatLanes<W>{};
    ZVU_ForLanes<W>([&](int l) { ZVU_WriteBack(reinterpret_cast<Record*>(units[l])->currentValue.zvv_Value, rest[l]); });
}

// y moves the fraction c of its distance to the input every frame; it snaps
// onto the last input frame once the distance to it is negligible.
struct LagExponential {
    using Record = SmoothingUnit<ZORV_UNIT_LAG_EXPONENTIAL>;
    static constexpr int kInputs = 0;
    ZVU_ALWAYS_INLINE static void Coefficients(Record*, const float**) {}
    template <int W>
    struct State {
        Lanes<W> c, y;
        ZVU_ALWAYS_INLINE void Load(ZorvUnit* const* units) {
            VariableLanes<W>(c, units, &Record::halfLife);
            VariableLanes<W>(y, units, &Record::currentValue);
        }
        ZVU_ALWAYS_INLINE void Frame(FloatLanes<W>& out, const FloatLanes<W>& x, const FloatLanes<W>*) {
            y = y + (ZVU_WIDEN(W, x) - y) * c;
            out = __builtin_convertvector(y, FloatLanes<W>);
        }
        ZVU_ALWAYS_INLINE void Store(ZorvUnit* const* units, const FloatLanes<W>& last) {
            Lanes<W> magnitude;
            Magnitude<W>(magnitude, ZVU_WIDEN(W, last) - y);
            const FloatLanes<W> stored = __builtin_convertvector(y, FloatLanes<W>);
            StoreCurrent<W, Record>(
                units, __builtin_convertvector(magnitude < ZVU_LANE_SPLAT(W, ZVU_NEGLIGIBLE), Ints<W>) ? last : stored);
        }
    };
};

// Jumps up to every larger magnitude, otherwise decays by the
// single-precision factor 1 - c; a level decayed to nothing is stored as 0.
struct FollowerPeak {
    using Record = SmoothingUnit<ZORV_UNIT_FOLLOWER_PEAK>;
    static constexpr int kInputs = 0;
    ZVU_ALWAYS_INLINE static void Coefficients(Record*, const float**) {}
    template <int W>
    struct State {
        Lanes<W> decay, y;
        ZVU_ALWAYS_INLINE void Load(ZorvUnit* const* units) {
            Lanes<W> c;
            VariableLanes<W>(c, units, &Record::halfLife);
            decay = ZVU_WIDEN(W, __builtin_convertvector(1.0 - c, FloatLanes<W>));
            VariableLanes<W>(y, units, &Record::currentValue);
        }
        // A frame that takes the magnitude outputs the input's magnitude as
        // it is, not through double precision: the one-unit compute does the
        // same (so that, where denormal operands count as zero, a denormal
        // input still passes).
        ZVU_ALWAYS_INLINE void Frame(FloatLanes<W>& out, const FloatLanes<W>& x, const FloatLanes<W>*) {
            typedef uint32_t Bits __attribute__((vector_size(4 * W)));
            const FloatLanes<W> absolute =
                reinterpret_cast<FloatLanes<W>>(reinterpret_cast<Bits>(x) & (Bits{} + 0x7fffffffu));
            const Lanes<W> magnitude = ZVU_WIDEN(W, absolute);
            const Lanes<W> decayed = y * decay;
            const auto rises = magnitude >= y;
            y = rises ? magnitude : decayed;
            out = __builtin_convertvector(rises, Ints<W>) ? absolute : __builtin_convertvector(decayed, FloatLanes<W>);
        }
        ZVU_ALWAYS_INLINE void Store(ZorvUnit* const* units, const FloatLanes<W>&) {
            const FloatLanes<W> stored = __builtin_convertvector(y, FloatLanes<W>);
            StoreCurrent<W, Record>(
                units, __builtin_convertvector(y < ZVU_LANE_SPLAT(W, ZVU_NEGLIGIBLE), Ints<W>) ? FloatLanes<W>{}
                                                                                              : stored);
        }
    };
};

// ---- The batches ----------------------------------------------------------------------

// G vectors of W units of a kind: the input blocks as columns, the
// coefficient inputs as columns too (one each where every block repeats one
// value, as unconnected inputs do); all inputs are read before any output is
// written, so a unit that reads a later member of the batch (or itself) sees
// that output's last block, as alone.
template <typename Kind, int W, int G>
ZVU_ALWAYS_INLINE void RecursiveLanes(ZorvUnit* const* units) {
    using Record = typename Kind::Record;
    constexpr int kUnits = G * W;
    constexpr int kInputs = Kind::kInputs > 0 ? Kind::kInputs : 1;
    const float* input[kUnits];
    float* output[kUnits];
    const float* coefficient[kInputs][kUnits];
    ZVU_Repeats repeats;
    for (int j = 0; j < kUnits; ++j) {
        auto* self = reinterpret_cast<Record*>(units[j]);
        input[j] = ZVU_Block(self->input);
        output[j] = self->output.zvo_Values;
        const float* c[kInputs];
        Kind::Coefficients(self, c);
        for (int k = 0; k < Kind::kInputs; ++k) {
            coefficient[k][j] = c[k];
            repeats.Add(c[k]);
        }
    }
    typename Kind::template State<W> state[G];
    FloatLanes<W> x[G][ZORV_BLOCK];
    for (int g = 0; g < G; ++g) {
        state[g].Load(units + g * W);
        LoadColumns<W>(x[g], input + g * W);
    }
    auto run = [&](auto fixed) {
        constexpr bool kFixed = decltype(fixed)::value;
        Columns<W, kFixed> c[kInputs][G];
        for (int k = 0; k < Kind::kInputs; ++k) {
            for (int g = 0; g < G; ++g) c[k][g].Load(coefficient[k] + g * W);
        }
        FloatLanes<W> out[G][ZORV_BLOCK];
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            for (int g = 0; g < G; ++g) {
                FloatLanes<W> frame[kInputs];
                for (int k = 0; k < Kind::kInputs; ++k) frame[k] = c[k][g][i];
                state[g].Frame(out[g][i], x[g][i], frame);
            }
        }
        for (int g = 0; g < G; ++g) StoreColumns<W>(output + g * W, out[g]);
    };
    if (repeats.All()) {
        run(std::true_type{});
    } else {
        run(std::false_type{});
    }
    // The last input frame as the one-unit compute reads it after its frames:
    // the new output of a unit whose input is its own output, but the frame
    // read before the batch wrote anything of one that reads a later member
    // (which, alone, computes after it).
    for (int g = 0; g < G; ++g) {
        FloatLanes<W> last;
        ZVU_SetLanes<W>(last, [&](int l) {
            const int j = g * W + l;
            return input[j] == output[j] ? output[j][ZORV_BLOCK - 1] : x[g][ZORV_BLOCK - 1][l];
        });
        state[g].Store(units + g * W, last);
    }
}

// ---- The linear lag: no input blocks, a ramp from origin S by D = T - S ------------

// G vectors of W linear lags: each unit takes its target at the block's
// start as alone (ugens/lag_units.h); then per frame out = S + D F, rounded,
// F = F + R limited to 1; after the block the fraction is stored in single
// precision and the current value is the last frame's output, and a unit
// whose state is not finite is put back to rest, each as alone.
template <int W, int G>
ZVU_ALWAYS_INLINE void LagLinearLanes(ZorvUnit* const* units) {
    constexpr int kUnits = G * W;
    auto unit = [units](int g, int l) { return reinterpret_cast<LagLinearUnit*>(units[g * W + l]); };
    float* output[kUnits];
    for (int j = 0; j < kUnits; ++j) {
        auto* self = reinterpret_cast<LagLinearUnit*>(units[j]);
        ZVU_TakeLagTarget(self);
        output[j] = self->output.zvo_Values;
    }
    Lanes<W> origin[G], distance[G], fraction[G], increment[G];
    for (int g = 0; g < G; ++g) {
        ZVU_SetLanes<W>(origin[g], [&](int l) { return static_cast<double>(unit(g, l)->origin); });
        ZVU_SetLanes<W>(distance[g], [&](int l) {
            const auto* self = unit(g, l);
            return static_cast<double>(
                static_cast<float>(static_cast<double>(self->goal) - static_cast<double>(self->origin)));
        });
        ZVU_SetLanes<W>(fraction[g], [&](int l) { return static_cast<double>(unit(g, l)->fraction); });
        ZVU_SetLanes<W>(increment[g], [&](int l) { return static_cast<double>(unit(g, l)->rampTime.zvv_Value); });
    }
    const Lanes<W> one = ZVU_LANE_SPLAT(W, 1.0);
    FloatLanes<W> out[G][ZORV_BLOCK];
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        for (int g = 0; g < G; ++g) {
            out[g][i] = __builtin_convertvector(origin[g] + distance[g] * fraction[g], FloatLanes<W>);
            const Lanes<W> next = fraction[g] + increment[g];
            fraction[g] = next > one ? one : next;
        }
    }
    for (int g = 0; g < G; ++g) {
        StoreColumns<W>(output + g * W, out[g]);
        const FloatLanes<W> stored = __builtin_convertvector(fraction[g], FloatLanes<W>);
        ZVU_ForLanes<W>([&](int l) {
            LagLinearUnit* self = unit(g, l);
            self->fraction = stored[l];
            self->current = self->output.zvo_Values[ZORV_BLOCK - 1];
            ZVU_RestIfNotFinite(self->fraction, self->current, self->goal, self->origin);
        });
    }
}

// ---- The Schmitt trigger: its state the last frame of its Output ---------------

// G vectors of W triggers, frame by frame in single precision (no
// arithmetic, only comparisons and choices): high from the last Output frame
// above 0; a frame clears Triggered, goes low where it is high and the input
// is not above ResetLevel, then goes high with a pulse on Triggered where it
// is low and the input is above SetLevel. The one-unit compute clears
// Triggered before it reads the frame's inputs, so an input connected to its
// own Triggered reads 0 in every frame: here it reads a block of zeros.
template <int W, int G>
ZVU_ALWAYS_INLINE void SchmittLanes(ZorvUnit* const* units) {
    static constexpr float kZeros[ZORV_BLOCK] = {};
    constexpr int kUnits = G * W;
    const float* input[kUnits];
    const float* setLevel[kUnits];
    const float* resetLevel[kUnits];
    float* triggered[kUnits];
    float* output[kUnits];
    for (int j = 0; j < kUnits; ++j) {
        auto* self = reinterpret_cast<GateSchmittUnit*>(units[j]);
        triggered[j] = self->triggered.zvo_Values;
        output[j] = self->output.zvo_Values;
        auto read = [&](const ZorvInputPart& part) {
            const float* block = ZVU_Block(part);
            return block == triggered[j] ? kZeros : block;
        };
        input[j] = read(self->input);
        setLevel[j] = read(self->setLevel);
        resetLevel[j] = read(self->resetLevel);
    }
    // A block in which no trigger changes (each high one's input stays above
    // ResetLevel, each low one's at or below SetLevel) outputs each state in
    // every frame and no pulse: no frame computed in lanes.
    typedef float Floats8 __attribute__((vector_size(32)));
    typedef int32_t Ints8 __attribute__((vector_size(32)));
    // (The test stops at the first vector's units that change: in a busy
    // batch it costs one vector's.)
    bool quiet = true;
    for (int g = 0; g < G && quiet; ++g) {
        Ints8 changes{};
        for (int j = g * W; j < g * W + W; ++j) {
            Floats8 x, set, reset;
            std::memcpy(&x, input[j], sizeof x);
            std::memcpy(&set, setLevel[j], sizeof set);
            std::memcpy(&reset, resetLevel[j], sizeof reset);
            const bool up = output[j][ZORV_BLOCK - 1] > 0.0f;
            changes |= up ? ~(x > reset) : (x > set);
        }
        uint32_t changed = 0;
        for (int i = 0; i < ZORV_BLOCK; ++i) changed |= static_cast<uint32_t>(changes[i]);
        quiet = changed == 0;
    }
    if (quiet) {
        for (int j = 0; j < kUnits; ++j) {
            const float s = output[j][ZORV_BLOCK - 1];
            const Floats8 repeated = {s, s, s, s, s, s, s, s};
            std::memcpy(output[j], &repeated, sizeof repeated);
            std::memset(triggered[j], 0, sizeof(float) * ZORV_BLOCK);
        }
        return;
    }
    FloatLanes<W> x[G][ZORV_BLOCK];
    FloatLanes<W> state[G];
    Ints<W> high[G];
    ZVU_Repeats repeats;
    for (int j = 0; j < kUnits; ++j) {
        repeats.Add(setLevel[j]);
        repeats.Add(resetLevel[j]);
    }
    for (int g = 0; g < G; ++g) {
        LoadColumns<W>(x[g], input + g * W);
        ZVU_SetLanes<W>(state[g], [&](int l) { return output[g * W + l][ZORV_BLOCK - 1]; });
        high[g] = state[g] > FloatLanes<W>{};
    }
    auto run = [&](auto fixed) {
        constexpr bool kFixed = decltype(fixed)::value;
        Columns<W, kFixed> set[G], reset[G];
        for (int g = 0; g < G; ++g) {
            set[g].Load(setLevel + g * W);
            reset[g].Load(resetLevel + g * W);
        }
        const FloatLanes<W> zero{};
        const FloatLanes<W> one = FloatLanes<W>{} + 1.0f;
        FloatLanes<W> pulse[G][ZORV_BLOCK], out[G][ZORV_BLOCK];
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            for (int g = 0; g < G; ++g) {
                const Ints<W> falls = high[g] & ~(x[g][i] > reset[g][i]);
                state[g] = falls ? zero : state[g];
                high[g] = high[g] & ~falls;
                const Ints<W> rises = ~high[g] & (x[g][i] > set[g][i]);
                state[g] = rises ? one : state[g];
                high[g] = high[g] | rises;
                pulse[g][i] = rises ? one : zero;
                out[g][i] = state[g];
            }
        }
        for (int g = 0; g < G; ++g) {
            StoreColumns<W>(triggered + g * W, pulse[g]);
            StoreColumns<W>(output + g * W, out[g]);
        }
    };
    if (repeats.All()) {
        run(std::true_type{});
    } else {
        run(std::false_type{});
    }
}

// ---- The parabolic arch: a serial recurrence per lane --------------------------

// What a batch of arches keeps from block to block (units/lane_states.h)
// when every unit's amplitude and frequency are its own values, which repeat
// one value and change only when a port value is applied: those values as
// columns, and the arches' running values as the units store them.
template <int W, int G>
struct ArchKept {
    Columns<W, true> amplitude[G], frequency[G];
    FloatLanes<W> level[G], slope[G], curvature[G];
    Ints<W> active[G];
};

// The arch a trigger starts, from a frame's frequency and amplitude, as
// the one-unit compute's StartArch: inc clipped, q = inc^2 rounded to single
// precision, slope (inc - q) A 4, curvature q A -8.
template <int W>
ZVU_ALWAYS_INLINE void ArchStart(Lanes<W>& slope, Lanes<W>& curvature, const FloatLanes<W>& f,
                                 const FloatLanes<W>& a, double twoOverRate) {
    const Lanes<W> x = twoOverRate * ZVU_WIDEN(W, f);
    const Lanes<W> high = x > ZVU_LANE_SPLAT(W, 1.0) ? ZVU_LANE_SPLAT(W, 1.0) : x;
    const Lanes<W> inc = x >= ZVU_LANE_SPLAT(W, -1.0) ? high : ZVU_LANE_SPLAT(W, -1.0);
    const Lanes<W> q = ZVU_WIDEN(W, __builtin_convertvector(inc * inc, FloatLanes<W>));
    const Lanes<W> amplitude = ZVU_WIDEN(W, a);
    slope = (inc - q) * amplitude * 4.0;
    curvature = q * amplitude * -8.0;
}

// G vectors of W arches, frame by frame: where an arch runs its level and
// slope step (an arch whose level comes to 0 or below ends at 0) and
// TriggerIgnored takes the input; where none runs an input above 0 starts
// one (level 0) with a pulse on TriggerAccepted. The running values are
// carried in double precision through the block and stored in single
// precision after it, a unit whose values are not finite put back to rest,
// as alone. All inputs are read before any output is written.
template <int W, int G, bool Fixed>
ZVU_ALWAYS_INLINE void ArchFrames(const float* const* input, const Columns<W, Fixed>* a,
                                  const Columns<W, Fixed>* f, float* const* output, float* const* accepted,
                                  float* const* ignored, FloatLanes<W>* storedLevel, FloatLanes<W>* storedSlope,
                                  FloatLanes<W>* storedCurvature, Ints<W>* active) {
    typedef int64_t Masks __attribute__((vector_size(8 * W)));
    const double twoOverRate = ZVU_TwoOverRate();
    FloatLanes<W> x[G][ZORV_BLOCK];
    Lanes<W> level[G], slope[G], curvature[G];
    Masks running[G];
    for (int g = 0; g < G; ++g) {
        LoadColumns<W>(x[g], input + g * W);
        level[g] = ZVU_WIDEN(W, storedLevel[g]);
        slope[g] = ZVU_WIDEN(W, storedSlope[g]);
        curvature[g] = ZVU_WIDEN(W, storedCurvature[g]);
        running[g] = __builtin_convertvector(active[g], Masks);
    }
    // With fixed inputs every trigger of the block starts the same arch.
    Lanes<W> fixedSlope[G], fixedCurvature[G];
    if constexpr (Fixed) {
        for (int g = 0; g < G; ++g) ArchStart<W>(fixedSlope[g], fixedCurvature[g], f[g][0], a[g][0], twoOverRate);
    }
    const FloatLanes<W> zero{};
    const FloatLanes<W> one = FloatLanes<W>{} + 1.0f;
    // The frames' serial part, with the masks in double-precision lanes: the
    // single-precision ones (the inputs' tests, the outputs' choices) are
    // made before and after it, off its chain of dependent operations.
    Masks above[G][ZORV_BLOCK], ran[G][ZORV_BLOCK], started[G][ZORV_BLOCK];
    for (int g = 0; g < G; ++g) {
        for (int i = 0; i < ZORV_BLOCK; ++i) above[g][i] = __builtin_convertvector(x[g][i] > zero, Masks);
    }
    Lanes<W> levels[G][ZORV_BLOCK];
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        for (int g = 0; g < G; ++g) {
            Lanes<W> startSlope, startCurvature;
            if constexpr (Fixed) {
                startSlope = fixedSlope[g];
                startCurvature = fixedCurvature[g];
            } else {
                ArchStart<W>(startSlope, startCurvature, f[g][i], a[g][i], twoOverRate);
            }
            const Masks was = running[g];
            const Masks starts = ~was & above[g][i];
            const Lanes<W> stepped = level[g] + slope[g];
            const Masks ends = stepped <= ZVU_LANE_SPLAT(W, 0.0);
            const Lanes<W> held = starts ? ZVU_LANE_SPLAT(W, 0.0) : level[g];
            level[g] = was ? (ends ? ZVU_LANE_SPLAT(W, 0.0) : stepped) : held;
            const Lanes<W> kept = starts ? startSlope : slope[g];
            slope[g] = was ? slope[g] + curvature[g] : kept;
            curvature[g] = starts ? startCurvature : curvature[g];
            running[g] = (was & ~ends) | starts;
            levels[g][i] = level[g];
            ran[g][i] = was;
            started[g][i] = starts;
        }
    }
    FloatLanes<W> out[G][ZORV_BLOCK], pulse[G][ZORV_BLOCK], passed[G][ZORV_BLOCK];
    for (int g = 0; g < G; ++g) {
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            out[g][i] = __builtin_convertvector(levels[g][i], FloatLanes<W>);
            pulse[g][i] = __builtin_convertvector(started[g][i], Ints<W>) ? one : zero;
            passed[g][i] = __builtin_convertvector(ran[g][i], Ints<W>) ? x[g][i] : zero;
        }
    }
    for (int g = 0; g < G; ++g) {
        StoreColumns<W>(output + g * W, out[g]);
        StoreColumns<W>(accepted + g * W, pulse[g]);
        StoreColumns<W>(ignored + g * W, passed[g]);
        const FloatLanes<W> l = __builtin_convertvector(level[g], FloatLanes<W>);
        const FloatLanes<W> s = __builtin_convertvector(slope[g], FloatLanes<W>);
        const FloatLanes<W> c = __builtin_convertvector(curvature[g], FloatLanes<W>);
        const Ints<W> on = __builtin_convertvector(running[g], Ints<W>);
        // The one-unit compute's test: the sum of the stored values (the
        // flag 0 or 1) in double precision is finite exactly when each is.
        const Lanes<W> sum = ZVU_WIDEN(W, l) + ZVU_WIDEN(W, s) + ZVU_WIDEN(W, c) + ZVU_WIDEN(W, on & 1);
        const Ints<W> finite = ZVU_FINITE_MASK(W, sum);
        storedLevel[g] = finite ? l : zero;
        storedSlope[g] = finite ? s : zero;
        storedCurvature[g] = finite ? c : zero;
        active[g] = finite & on;
    }
}

// G vectors of W arches. A block in which no arch runs and no input frame
// is above 0 changes no running value (after every block they are finite,
// or were put back to rest): each unit's output repeats its level and both
// trigger outputs are 0, with no frame computed. Any other block computes
// its frames in lanes (LaneFrames), or unit by unit.
template <int W, int G, bool LaneFrames>
ZVU_ALWAYS_INLINE void ArchLanes(ZorvUnit* const* units) {
    using Kept = ArchKept<W, G>;
    constexpr int kUnits = G * W;
    typedef uint32_t Bits8 __attribute__((vector_size(32)));
    typedef float Floats8 __attribute__((vector_size(32)));
    auto unit = [units](int j) { return reinterpret_cast<EnvParabolicUnit*>(units[j]); };
    const float* input[kUnits];
    float* output[kUnits];
    float* accepted[kUnits];
    float* ignored[kUnits];
    for (int j = 0; j < kUnits; ++j) {
        input[j] = ZVU_Block(unit(j)->input);
        output[j] = unit(j)->output.zvo_Values;
        accepted[j] = unit(j)->triggerAccepted.zvo_Values;
        ignored[j] = unit(j)->triggerIgnored.zvo_Values;
    }
    // Busy where an arch runs, else where an input frame is above 0 (the
    // test stops at the first vector's units that have one).
    Kept* kept = ZVU_KeptLanes<Kept>(units[0]);
    bool busy = false;
    if (kept != nullptr) {
        for (int g = 0; g < G; ++g) {
            for (int l = 0; l < W; ++l) busy |= kept->active[g][l] != 0;
        }
    } else {
        for (int j = 0; j < kUnits; ++j) busy |= unit(j)->active != 0;
    }
    for (int g = 0; g < G && !busy; ++g) {
        Bits8 above{};
        for (int j = g * W; j < g * W + W; ++j) {
            Floats8 x;
            std::memcpy(&x, input[j], sizeof x);
            above |= reinterpret_cast<Bits8>(x > Floats8{});
        }
        for (int i = 0; i < ZORV_BLOCK; ++i) busy |= above[i] != 0;
    }
    if constexpr (!LaneFrames) {
        if (busy) {
            // Each unit by its one-unit compute, in the batch's order: as in
            // lanes, a unit reading a later member (or itself) sees its last
            // block. What the batch kept is stale now.
            const ZorvComputeFunction single = gZorvCompute.laneKinds[ZVU_LANE_ENV_PARABOLIC].single;
            for (int j = 0; j < kUnits; ++j) single(units[j]);
            if (kept != nullptr) units[0]->zvu_LaneState->epoch = 0;
            return;
        }
    }
    FloatLanes<W> level[G], slope[G], curvature[G];
    Ints<W> active[G];
    const float* amplitude[kUnits];
    const float* frequency[kUnits];
    bool fixed = true;
    bool own = true;
    if (kept != nullptr) {
        for (int g = 0; g < G; ++g) {
            level[g] = kept->level[g];
            slope[g] = kept->slope[g];
            curvature[g] = kept->curvature[g];
            active[g] = kept->active[g];
        }
    } else {
        for (int g = 0; g < G; ++g) {
            ZVU_SetLanes<W>(level[g], [&](int l) { return unit(g * W + l)->level; });
            ZVU_SetLanes<W>(slope[g], [&](int l) { return unit(g * W + l)->slope; });
            ZVU_SetLanes<W>(curvature[g], [&](int l) { return unit(g * W + l)->curvature; });
            ZVU_SetLanes<W>(active[g], [&](int l) { return unit(g * W + l)->active != 0 ? -1 : 0; });
        }
        ZVU_Repeats repeats;
        for (int j = 0; j < kUnits; ++j) {
            amplitude[j] = ZVU_Block(unit(j)->amplitude);
            frequency[j] = ZVU_Block(unit(j)->frequency);
            repeats.Add(amplitude[j]);
            repeats.Add(frequency[j]);
            own &= amplitude[j] == unit(j)->amplitude.zvi_Values && frequency[j] == unit(j)->frequency.zvi_Values;
        }
        fixed = repeats.All();
    }
    // Where the batch keeps its lanes from now on (their columns taken from
    // the fixed inputs), or none.
    auto keepNow = [&](const Columns<W, true>* a, const Columns<W, true>* f) -> Kept* {
        Kept* keep = own ? ZVU_KeepLanes<Kept>(units[0]) : nullptr;
        if (keep != nullptr) {
            for (int g = 0; g < G; ++g) {
                keep->amplitude[g] = a[g];
                keep->frequency[g] = f[g];
            }
        }
        return keep;
    };
    auto keepState = [&](Kept* keep) {
        for (int g = 0; g < G; ++g) {
            keep->level[g] = level[g];
            keep->slope[g] = slope[g];
            keep->curvature[g] = curvature[g];
            keep->active[g] = active[g];
        }
    };
    if (!busy) {
        for (int g = 0; g < G; ++g) {
            ZVU_ForLanes<W>([&](int l) {
                const float v = level[g][l];
                const Floats8 repeated = {v, v, v, v, v, v, v, v};
                std::memcpy(output[g * W + l], &repeated, sizeof repeated);
                std::memset(accepted[g * W + l], 0, sizeof(float) * ZORV_BLOCK);
                std::memset(ignored[g * W + l], 0, sizeof(float) * ZORV_BLOCK);
            });
        }
        // The records (and what the batch keeps) still hold.
        if (kept == nullptr && fixed) {
            Columns<W, true> a[G], f[G];
            for (int g = 0; g < G; ++g) {
                a[g].Load(amplitude + g * W);
                f[g].Load(frequency + g * W);
            }
            if (Kept* keep = keepNow(a, f)) keepState(keep);
        }
        return;
    }
    auto finish = [&](Kept* keep) {
        for (int g = 0; g < G; ++g) {
            ZVU_ForLanes<W>([&](int l) {
                EnvParabolicUnit* self = unit(g * W + l);
                self->level = level[g][l];
                self->slope = slope[g][l];
                self->curvature = curvature[g][l];
                self->active = active[g][l] != 0 ? 1 : 0;
            });
        }
        if (keep != nullptr) keepState(keep);
    };
    if (kept != nullptr) {
        ArchFrames<W, G, true>(input, kept->amplitude, kept->frequency, output, accepted, ignored, level, slope,
                               curvature, active);
        finish(kept);
        return;
    }
    if (!fixed) {
        Columns<W, false> a[G], f[G];
        for (int g = 0; g < G; ++g) {
            a[g].Load(amplitude + g * W);
            f[g].Load(frequency + g * W);
        }
        ArchFrames<W, G, false>(input, a, f, output, accepted, ignored, level, slope, curvature, active);
        finish(nullptr);
        return;
    }
    Columns<W, true> a[G], f[G];
    for (int g = 0; g < G; ++g) {
        a[g].Load(amplitude + g * W);
        f[g].Load(frequency + g * W);
    }
    ArchFrames<W, G, true>(input, a, f, output, accepted, ignored, level, slope, curvature, active);
    finish(keepNow(a, f));
}

// Whether a trigger reads an output (either) of one of the units before it.
struct SchmittReadsEarlier {
    bool operator()(ZorvUnit* unit, ZorvUnit* const* units, int count) const {
        auto* self = reinterpret_cast<GateSchmittUnit*>(unit);
        for (const ZorvInputPart* part : {&self->input, &self->setLevel, &self->resetLevel}) {
            const float* block = ZVU_Block(*part);
            for (int k = 0; k < count; ++k) {
                const auto* other = reinterpret_cast<const GateSchmittUnit*>(units[k]);
                if (block == other->output.zvo_Values || block == other->triggered.zvo_Values) return true;
            }
        }
        return false;
    }
};

#undef ZVU_FINITE_MASK

// Whether a unit reads (as input or coefficient) an output of one of the
// units before it in the batch.
template <typename Kind>
struct ReadsEarlier {
    bool operator()(ZorvUnit* unit, ZorvUnit* const* units, int count) const {
        using Record = typename Kind::Record;
        auto* self = reinterpret_cast<Record*>(unit);
        if (ZVU_ReadsOutputOf<Record>(self->input, units, count)) return true;
        if constexpr (Kind::kInputs > 0) {
            const float* c[Kind::kInputs];
            Kind::Coefficients(self, c);
            for (const float* block : c) {
                for (int k = 0; k < count; ++k) {
                    const float* out = reinterpret_cast<Record*>(units[k])->output.zvo_Values;
                    if (block == out) return true;
                }
            }
        }
        return false;
    }
};

template <int Index, typename Kind, void (*Lanes)(ZorvUnit* const*), void (*Pairs)(ZorvUnit* const*), int W>
ZVU_LaneKind Run() {
    return ZVU_BatchKind<W>(nullptr, nullptr, Lanes, Pairs);
}

// The linear lag reads no blocks, so no member of its batch reads another's.
struct ReadsNoBlock {
    bool operator()(ZorvUnit*, ZorvUnit* const*, int) const { return false; }
};
template <void (*Lanes)(ZorvUnit* const*), void (*Pairs)(ZorvUnit* const*), int W>
ZVU_LaneKind LagLinearRun() {
    return ZVU_BatchKind<W>(nullptr, nullptr, Lanes, Pairs);
}

#if defined(__x86_64__)
template <typename Kind, int G>
__attribute__((target("avx2"))) void Avx2Lanes(ZorvUnit* const* units) {
    RecursiveLanes<Kind, 4, G>(units);
}
template <typename Kind, int G>
__attribute__((target("avx512f"))) void Avx512Lanes(ZorvUnit* const* units) {
    RecursiveLanes<Kind, 8, G>(units);
}
// Avx2: false for a kind whose lanes were measured no faster than its
// scalar compute there.
template <int Index, typename Kind, bool Avx2 = true>
void SelectLanes(ZVU_SimdPath path, const ZorvUnitClass& cls) {
    gZorvCompute.laneKinds[Index] = ZVU_LanesOnVectorPaths(
        path, cls.zvc_Compute, Avx2 ? &Run<Index, Kind, Avx2Lanes<Kind, 1>, Avx2Lanes<Kind, 2>, 4> : nullptr,
        &Run<Index, Kind, Avx512Lanes<Kind, 1>, Avx512Lanes<Kind, 2>, 8>);
}
template <int G>
__attribute__((target("avx2"))) void LagLinearAvx2(ZorvUnit* const* units) {
    LagLinearLanes<4, G>(units);
}
template <int G>
__attribute__((target("avx512f"))) void LagLinearAvx512(ZorvUnit* const* units) {
    LagLinearLanes<8, G>(units);
}
void SelectLagLinearLanes(ZVU_SimdPath path, const ZorvUnitClass& cls) {
    gZorvCompute.laneKinds[ZVU_LANE_LAG_LINEAR] =
        ZVU_LanesOnVectorPaths(path, cls.zvc_Compute, &LagLinearRun<LagLinearAvx2<1>, LagLinearAvx2<2>, 4>,
                               &LagLinearRun<LagLinearAvx512<1>, LagLinearAvx512<2>, 8>);
}
template <int G>
__attribute__((target("avx2"))) void SchmittAvx2(ZorvUnit* const* units) {
    SchmittLanes<4, G>(units);
}
template <int G>
__attribute__((target("avx512f"))) void SchmittAvx512(ZorvUnit* const* units) {
    SchmittLanes<8, G>(units);
}
template <void (*Lanes)(ZorvUnit* const*), void (*Pairs)(ZorvUnit* const*), int W>
ZVU_LaneKind SchmittRun() {
    return ZVU_BatchKind<W>(nullptr, nullptr, Lanes, Pairs);
}
// Measured: quiet triggers 0.42 ns a unit-frame on AVX2 and 0.38 on
// AVX-512 against 0.71 for the one-unit compute (1000 units); triggers
// that fire every frame (500 units, whole process against whole process)
// 0.73 of the one-unit compute on AVX2, and on AVX-512 1.07 of these lanes
// without the test for a quiet block (0.63 of the one-unit compute).
// Without the quiet block the AVX2 lanes were no faster (0.71 against 0.70).
void SelectSchmittLanes(ZVU_SimdPath path, const ZorvUnitClass& cls) {
    gZorvCompute.laneKinds[ZVU_LANE_GATE_SCHMITT] =
        ZVU_LanesOnVectorPaths(path, cls.zvc_Compute, &SchmittRun<SchmittAvx2<1>, SchmittAvx2<2>, 4>,
                               &SchmittRun<SchmittAvx512<1>, SchmittAvx512<2>, 8>);
}
template <int G>
__attribute__((target("avx2"))) void ArchAvx2(ZorvUnit* const* units) {
    ArchLanes<4, G, false>(units);
}
template <int G>
__attribute__((target("avx512f"))) void ArchAvx512(ZorvUnit* const* units) {
    ArchLanes<8, G, true>(units);
}
// Idle arches cost 0.32 ns a unit-frame on AVX2 and 0.30 on AVX-512
// against 0.80 for the one-unit compute (1000 units). Busy ones (an arch
// running in every block, 500 units, whole process against whole process):
// the lane frames 0.93 of the one-unit compute on AVX-512, but 1.45 on
// AVX2, where a busy block therefore computes unit by unit (0.99).
void SelectArchLanes(ZVU_SimdPath path, const ZorvUnitClass& cls) {
    gZorvCompute.laneKinds[ZVU_LANE_ENV_PARABOLIC] =
        ZVU_LanesOnVectorPaths(path, cls.zvc_Compute, &SchmittRun<ArchAvx2<1>, ArchAvx2<2>, 4>,
                               &SchmittRun<ArchAvx512<1>, ArchAvx512<2>, 8>);
}
#else
template <int Index, typename Kind, bool Avx2 = true>
void SelectLanes(ZVU_SimdPath path, const ZorvUnitClass& cls) {
    gZorvCompute.laneKinds[Index] = ZVU_LanesOnVectorPaths(path, cls.zvc_Compute, nullptr, nullptr);
}
void SelectLagLinearLanes(ZVU_SimdPath path, const ZorvUnitClass& cls) {
    gZorvCompute.laneKinds[ZVU_LANE_LAG_LINEAR] = ZVU_LanesOnVectorPaths(path, cls.zvc_Compute, nullptr, nullptr);
}
void SelectSchmittLanes(ZVU_SimdPath path, const ZorvUnitClass& cls) {
    gZorvCompute.laneKinds[ZVU_LANE_GATE_SCHMITT] = ZVU_LanesOnVectorPaths(path, cls.zvc_Compute, nullptr, nullptr);
}
void SelectArchLanes(ZVU_SimdPath path, const ZorvUnitClass& cls) {
    gZorvCompute.laneKinds[ZVU_LANE_ENV_PARABOLIC] = ZVU_LanesOnVectorPaths(path, cls.zvc_Compute, nullptr, nullptr);
}
#endif

}  // namespace

void ZVU_SelectRecursiveLanes(ZVU_SimdPath path) {
    SelectLanes<ZVU_LANE_ONE_POLE, OnePole>(path, gZorvClassFilterOnePole);
    SelectLanes<ZVU_LANE_ONE_ZERO, OneZero>(path, gZorvClassFilterOneZero);
    SelectLanes<ZVU_LANE_ONE_POLE_ONE_ZERO, OnePoleOneZero>(path, gZorvClassFilterOnePoleOneZero);
    SelectLanes<ZVU_LANE_TWO_POLE, TwoPole>(path, gZorvClassFilterTwoPole);
    SelectLanes<ZVU_LANE_LAG_EXPONENTIAL, LagExponential>(path, gZorvClassLagExponential);
    SelectLanes<ZVU_LANE_SPRING_MASS, SpringMass>(path, gZorvClassFilterSpringMass);
    SelectLanes<ZVU_LANE_GATE_LATCH, GateLatch>(path, gZorvClassGateLatch);
    SelectLagLinearLanes(path, gZorvClassLagLinear);
    SelectSchmittLanes(path, gZorvClassGateSchmitt);
    SelectArchLanes(path, gZorvClassEnvParabolic);
    // The follower's lanes on AVX2: 0.50 against 0.51 ns a unit-frame.
    SelectLanes<ZVU_LANE_FOLLOWER_PEAK, FollowerPeak, false>(path, gZorvClassFollowerPeak);
}
