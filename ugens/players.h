// The records of the players and recorders and the pieces of their computes
// that their one-unit computes (ugens/players.cpp) and their lanes
// (ugens/players_vector.cpp, ugens/envelope_lanes.cpp) share, so that both
// make the same operations.
// Back only.
#pragma once

#include <cmath>
#include <cstdint>

#include "units/compute.h"
#include "core/atomic.h"
#include "data/queues.h"
#include "ugens/kind.h"
#include "ugens/simd.h"
#include "units/unit.h"

// Each envelope frame (duration in seconds, value) is a linear segment from
// the level reached so far to the value, run through by progress 0..1.
struct PlayerEnvelopeUnit {
    ZorvUnit unit;
    ZorvQueuePort queue;
    ZorvInputPart rate;
    ZorvInputPart amplitude;
    ZorvOutputPart output;
    float progress;   // within the current segment, 0..1
    float increment;  // of progress per frame at rate 1
    float level;      // the level reached
    float start;      // the level the segment starts from
    float target;     // the level the segment ends at
};

// The start of an idle envelope player's block: whatever is queued now
// starts from the level held. Returns the block's first progress.
float ZVU_EnvelopeIdleStart(PlayerEnvelopeUnit* self);

// The start of an envelope player's block; the idle check is made at the
// first frame only. Returns the block's first progress.
inline float ZVU_EnvelopeBlockStart(PlayerEnvelopeUnit* self) {
    if (self->progress >= 1.0f || self->queue.zvqp_Position != nullptr) return self->progress;
    return ZVU_EnvelopeIdleStart(self);
}

// The block's frames from `progress` on, frame by frame, taking the next
// envelope frame wherever a segment ends; stores progress and level and
// puts a non-finite envelope back to rest.
void ZVU_EnvelopeFrames(PlayerEnvelopeUnit* self, float progress, const float* rate, const float* amplitude);

// A progress or level that has left the finite numbers (a rate or a value
// that is not a number or infinite) would stay there: every later level is
// computed from them, and an idle start takes the level held. After the
// block the envelope is put back to rest instead: progress 0 within the
// current segment, start, target and level 0. Its increment, always finite,
// is kept, so a segment goes on once the rate is finite again. A double sum
// of single values cannot overflow, so it is finite exactly when every
// value is, and a finite envelope is left untouched.
inline void ZVU_EnvelopeRestIfNotFinite(PlayerEnvelopeUnit* self) {
    if (std::isfinite(static_cast<double>(self->progress) + static_cast<double>(self->level) +
                      static_cast<double>(self->start) + static_cast<double>(self->target))) {
        return;
    }
    self->progress = 0.0f;
    self->level = 0.0f;
    self->start = 0.0f;
    self->target = 0.0f;
}


// Play one sample frame per engine frame (mono, stereo).
struct PlayerSampleMonoUnit {
    ZorvUnit unit;
    ZorvQueuePort queue;
    ZorvInputPart amplitude;
    ZorvOutputPart output;
};

struct PlayerSampleStereoUnit {
    ZorvUnit unit;
    ZorvQueuePort queue;
    ZorvInputPart amplitude;
    ZorvOutputPart output[2];  // left, right
};

// Write each input frame into the current queue frame, then step on: the
// frame current when a block starts receives the block's first input.
struct RecorderSampleMonoUnit {
    ZorvUnit unit;
    ZorvInputPart input;
    ZorvQueuePort queue;
};

struct RecorderSampleStereoUnit {
    ZorvUnit unit;
    ZorvInputPart input[2];  // left, right
    ZorvQueuePort queue;
};

// Reads mono samples at Rate sample frames per second, interpolating between
// the previous sample A and the next sample B; the output lags the data by
// one frame.
struct PlayerSampleVarRateUnit {
    ZorvUnit unit;
    ZorvQueuePort queue;
    ZorvInputPart rate;
    ZorvInputPart amplitude;
    ZorvOutputPart output;
    float fraction;  // between A and B, 0..1
    float previous;  // A
    float next;      // B
};

constexpr int32_t ZVU_MONO_FRAME_BYTES = 2;
constexpr int32_t ZVU_STEREO_FRAME_BYTES = 4;
constexpr double ZVU_MAX_SAMPLES_PER_FRAME = 2.0;

// A 16-bit sample s reads as s * 2^-15. Sample values cross between the
// front's copies and the units in one atomic access each.
inline float ZVU_LoadSample(const int16_t* samples, int channel) {
    const int16_t s = ZorvA_LoadRelaxed(samples[channel]);
    return static_cast<float>(s * 0x1p-15);
}

// The same value in single precision arithmetic: s and s * 2^-15 are exact
// there, so it rounds to the same float with one conversion fewer.
inline float ZVU_LoadSampleSingle(const int16_t* sample) {
    return static_cast<float>(ZorvA_LoadRelaxed(*sample)) * 0x1p-15f;
}

// The interpolation's two samples through a block, in locals.
struct ZVU_SamplePair {
    float previous;  // A
    float next;      // B

    // Moves one sample on: B becomes A, and the next queued sample (if any)
    // becomes B; with none left B is held.
    void Step(ZorvUnit* unit, ZorvQueuePort* queue) {
        previous = next;
        if (ZVU_StepQueue(queue, ZVU_MONO_FRAME_BYTES) < 0) ZVU_RequestStop(unit);
        if (const int16_t* frame = ZVU_CurrentSamples(queue)) next = ZVU_LoadSample(frame, 0);
    }
};

// A block steps by 2 samples a frame at most.
constexpr int32_t ZVU_MAX_BLOCK_STEPS = 2 * ZORV_BLOCK;

// The pairs a block passes through where all its steps stay within the
// segment: value[k] and value[k + 1] are A and B after k steps (A and B
// themselves, then the frames after the current one), so each frame takes
// its pair at once, with no branch on the steps, as stepping would.
struct ZVU_HeldSamples {
    float value[ZVU_MAX_BLOCK_STEPS + 2];

    // `available`: the frames left in the segment after the current one.
    // Where the block cannot reach the end, as many as it could take are
    // read, a count the compiler knows, so no branch depends on the steps.
    void Load(const ZVU_SamplePair& pair, const int16_t* current, int32_t steps, int32_t available) {
        value[0] = pair.previous;
        value[1] = pair.next;
        if (available >= ZVU_MAX_BLOCK_STEPS) {
#pragma GCC unroll 16
            for (int32_t k = 1; k <= ZVU_MAX_BLOCK_STEPS; ++k) value[k + 1] = ZVU_LoadSampleSingle(current + k);
            return;
        }
        for (int32_t k = 1; k <= steps; ++k) value[k + 1] = ZVU_LoadSampleSingle(current + k);
    }
    ZVU_SamplePair PairAfter(int32_t steps) const { return ZVU_SamplePair{value[steps], value[steps + 1]}; }
};

// Output[i] from A and B at the fraction the frame starts with.
inline float ZVU_Interpolated(const ZVU_SamplePair& pair, float fraction, float amplitude) {
    const double a = pair.previous;
    const double b = pair.next;
    return static_cast<float>((a + (b - a) * static_cast<double>(fraction)) * static_cast<double>(amplitude));
}

// The whole part of the fraction as ZVU_FloorIndex takes it: f - 0.5
// rounded to the nearest integer, ties to even. The fraction stays within
// 0..3 (it is 0..1 between frames, an exact integer keeping its whole part,
// and a frame adds 0..2), where that is 0 up to 1, 1 above 1 and below 2,
// and 2 from 2 to 3; it is taken by two comparisons there, which keeps the
// frame-to-frame chain of the fraction short. Outside, by the rounding.
inline int32_t ZVU_WholeSamples(float f) {
    if (!(f >= 0.0f && f <= 3.0f)) return ZVU_FloorIndexNear(f);
    return static_cast<int32_t>(f > 1.0f) + static_cast<int32_t>(f >= 2.0f);
}

// One frame's fraction: moved on by the rate, less the whole samples it
// passed, which the frame then steps by. Within 0..3 the difference (the
// fraction less 1 above 1, less 2 from 2) is exact in single precision, so
// it is taken there, as the lanes take it (ugens/players_vector.cpp).
inline float ZVU_NextFraction(float fraction, float rate, double framePeriod, int32_t* whole) {
    const double step = ZVU_Clip(static_cast<double>(rate) * framePeriod, 0.0, ZVU_MAX_SAMPLES_PER_FRAME);
    const float moved = static_cast<float>(static_cast<double>(fraction) + step);
    *whole = ZVU_WholeSamples(moved);
    if (!(moved >= 0.0f && moved <= 3.0f)) return static_cast<float>(static_cast<double>(moved) - *whole);
    return moved - static_cast<float>(*whole);
}

// The start of a block: an idle queue starts from the sample held, towards
// whatever is queued now, at fraction 0. Returns the block's first fraction.
inline float ZVU_VarRateStart(PlayerSampleVarRateUnit* self, ZVU_SamplePair& pair) {
    if (self->queue.zvqp_Position != nullptr) return self->fraction;
    pair.Step(&self->unit, &self->queue);
    return 0.0f;
}

// A block frame by frame, each frame's steps right after its output: what
// the block computes whatever reads what (a rate that reads the unit's own
// output sees each frame as it is written). Returns the last fraction.
float ZVU_VarRateFrames(ZorvUnit* unit, ZorvQueuePort* queue, ZVU_SamplePair& pair, float fraction,
                        const float* rate, const float* amplitude, float* output);

// The outputs and steps of a block whose fractions (at[i], the one frame i
// starts with) and whole steps are known, `steps` of them in all: where they
// all stay within the segment they are taken without a call.
void ZVU_VarRateReads(ZorvUnit* unit, ZorvQueuePort* queue, ZVU_SamplePair& pair, const float* at,
                      const int32_t* whole, int32_t steps, const float* amplitude, float* output);

// The batches of the sample players and recorders of one frame per engine
// frame on the vector paths (ugens/players_vector.cpp).
void ZVU_SelectSampleLanes(ZVU_SimdPath path);
