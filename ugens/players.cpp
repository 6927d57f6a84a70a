// Envelope and sample players and sample recorders. They own no audio data:
// they step through what is queued on their data-queue port, one queue
// frame at a time, and read or write the frame the queue makes current.
// A player whose data asks for a stop at its end requests it and computes the
// rest of its block as usual; the stop comes at the end of the tick.
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "units/compute.h"
#include "core/atomic.h"
#include "core/front.h"
#include "core/memory.h"
#include "data/data.h"
#include "data/queues.h"
#include "ugens/families.h"
#include "ugens/kind.h"
#include "ugens/players.h"
#include "ugens/vector_computes.h"
#include "zorv.h"

namespace {

constexpr float kMonoChannels = 1.0f;              // a queue port's channels travel as its default
constexpr float kStereoChannels = 2.0f;
constexpr int32_t kMonoFrameBytes = 2;
constexpr int32_t kStereoFrameBytes = 4;

// Of the next `most` steps of the reader, how many stay within the current
// segment (none when idle or on its last frame).
int32_t FramesWithin(const ZorvQueuePort* queue, int32_t most) {
    return queue->zvqp_FramesLeft < most ? queue->zvqp_FramesLeft : most;
}

// One step of the reader; data that asks for a stop at its end has the unit
// stopped at the end of this tick.
void Advance(ZorvUnit* unit, ZorvQueuePort* queue, int32_t frameBytes) {
    if (ZVU_StepQueue(queue, frameBytes) < 0) ZVU_RequestStop(unit);
}

float LoadSample(const int16_t* samples, int channel) { return ZVU_LoadSample(samples, channel); }

void StoreSample(uint8_t* frame, int channel, float x) {
    int16_t* samples = reinterpret_cast<int16_t*>(frame);
    ZorvA_StoreRelaxed(samples[channel], ZorvS_FloatToShort(x));
}

template <typename Record>
constexpr ZorvPortDesc QueuePort(uint8_t signalType, float channels) {
    return ZVU_Port(ZORV_PORT_DATA_QUEUE, ZV_PORT_QUEUE, signalType, 1, offsetof(Record, queue), channels);
}
// ---- PlayerEnvelope -------------------------------------------------------------

const ZorvPortDesc kPlayerEnvelopePorts[] = {
    QueuePort<PlayerEnvelopeUnit>(ZV_SIGNAL_RAW, kMonoChannels),
    ZVU_Port(ZORV_PORT_RATE, ZV_PORT_INPUT, ZV_SIGNAL_UNSIGNED, 1, offsetof(PlayerEnvelopeUnit, rate), 1.0f,
             ZV_APPLY_AT_CREATE),
    ZVU_AmplitudePort<PlayerEnvelopeUnit>(),
    ZVU_OutputPort<PlayerEnvelopeUnit>(),
};

// Steps to the next envelope frame and takes its target and increment; with
// no frame left the level stays where the segment ended. Returns the
// progress the next segment starts at, from the overshoot past the end of
// the last one. The overshoot carries on, so segments keep their lengths at
// any rate, except out of a jump (a segment under two frames, whose
// increment is 1): its overshoot is the rate's excess over one frame, not
// time the next segment has had. Nor does an overshoot of a whole segment
// carry, which only a rate above 2 can give. Either would skip the next
// breakpoint; that segment starts at 0.
float TakeEnvelopeFrame(PlayerEnvelopeUnit* self, float overshoot) {
    const float progress = self->increment >= 1.0f || overshoot >= 1.0f ? 0.0f : overshoot;
    Advance(&self->unit, &self->queue, ZORV_ENVELOPE_FRAME_BYTES);
    const uint8_t* frame = self->queue.zvqp_Position;
    if (frame == nullptr) {
        self->increment = 0.0f;
        return progress;
    }
    // Envelope data is 8-aligned and the front writes it a double at a time,
    // so each double is read whole. Only a sample misread as envelope frames
    // can be unaligned; its bytes are copied out.
    double fields[2];
    if (reinterpret_cast<uintptr_t>(frame) % alignof(double) == 0) {
        const auto* values = reinterpret_cast<const double*>(frame);
        fields[0] = ZorvA_LoadRelaxed(values[0]);
        fields[1] = ZorvA_LoadRelaxed(values[1]);
    } else {
        std::memcpy(fields, frame, sizeof fields);
    }
    const uint8_t valueType = ZorvA_LoadRelaxed(self->queue.zvqp_SignalType);
    float converted = 0.0f;
    if (ZVU_ConvertSignal(valueType, static_cast<float>(fields[1]), &converted) == 0) self->target = converted;
    // A duration that is not a number would make the segment endless at a
    // progress that is not one either; it counts as no duration (a jump).
    const float duration = static_cast<float>(fields[0]);
    if (ZVU_ConvertSignal(ZV_SIGNAL_RAMP_TIME, std::isnan(duration) ? 0.0f : duration, &converted) == 0) {
        self->increment = converted;
    }
    return progress;
}

void ComputePlayerEnvelope(ZorvUnit* unit) {
    auto* self = reinterpret_cast<PlayerEnvelopeUnit*>(unit);
    const float* rate = ZVU_Block(self->rate);
    const float* amplitude = ZVU_Block(self->amplitude);
    ZVU_EnvelopeFrames(self, ZVU_EnvelopeBlockStart(self), rate, amplitude);
}

// ---- PlayerSampleMono, PlayerSampleStereo -----------------------------------------

const ZorvPortDesc kPlayerSampleMonoPorts[] = {
    QueuePort<PlayerSampleMonoUnit>(ZV_SIGNAL_SIGNED, kMonoChannels),
    ZVU_AmplitudePort<PlayerSampleMonoUnit>(),
    ZVU_OutputPort<PlayerSampleMonoUnit>(),
};

// One sample frame per engine frame; a queue that empties within the block
// holds its last sample to the block's end, and the next block is silent.
// The frames that stay within the current segment are read in one run; the
// step across a segment's end (next segment, loop, stop signal or idle) is
// taken frame by frame.
void ComputePlayerSampleMono(ZorvUnit* unit) {
    auto* self = reinterpret_cast<PlayerSampleMonoUnit*>(unit);
    ZorvQueuePort* queue = &self->queue;
    const float* amplitude = ZVU_Block(self->amplitude);
    float* output = self->output.zvo_Values;
    float value = 0.0f;
    for (int i = 0; i < ZORV_BLOCK;) {
        const int32_t run = FramesWithin(queue, ZORV_BLOCK - i);
        if (run > 0) {
            const int16_t* frame = ZVU_CurrentSamples(queue);
            for (int32_t k = 1; k <= run; ++k, ++i) {
                value = LoadSample(frame + k, 0);
                output[i] = amplitude[i] * value;
            }
            ZVU_StepWithinSegment(queue, run, kMonoFrameBytes);
            continue;
        }
        Advance(unit, queue, kMonoFrameBytes);
        if (const int16_t* frame = ZVU_CurrentSamples(queue)) value = LoadSample(frame, 0);
        output[i] = amplitude[i] * value;
        ++i;
    }
}

const ZorvPortDesc kPlayerSampleStereoPorts[] = {
    QueuePort<PlayerSampleStereoUnit>(ZV_SIGNAL_SIGNED, kStereoChannels),
    ZVU_AmplitudePort<PlayerSampleStereoUnit>(),
    ZVU_OutputPort<PlayerSampleStereoUnit>(2),
};

void ComputePlayerSampleStereo(ZorvUnit* unit) {
    auto* self = reinterpret_cast<PlayerSampleStereoUnit*>(unit);
    ZorvQueuePort* queue = &self->queue;
    const float* amplitude = ZVU_Block(self->amplitude);
    float* leftOut = self->output[0].zvo_Values;
    float* rightOut = self->output[1].zvo_Values;
    float left = 0.0f;
    float right = 0.0f;
    for (int i = 0; i < ZORV_BLOCK;) {
        const int32_t run = FramesWithin(queue, ZORV_BLOCK - i);
        if (run > 0) {
            const int16_t* frame = ZVU_CurrentSamples(queue);
            for (int32_t k = 1; k <= run; ++k, ++i) {
                left = LoadSample(frame + 2 * k, 0);
                right = LoadSample(frame + 2 * k, 1);
                leftOut[i] = amplitude[i] * left;
                rightOut[i] = amplitude[i] * right;
            }
            ZVU_StepWithinSegment(queue, run, kStereoFrameBytes);
            continue;
        }
        Advance(unit, queue, kStereoFrameBytes);
        if (const int16_t* frame = ZVU_CurrentSamples(queue)) {
            left = LoadSample(frame, 0);
            right = LoadSample(frame, 1);
        }
        leftOut[i] = amplitude[i] * left;
        rightOut[i] = amplitude[i] * right;
        ++i;
    }
}

// ---- PlayerSampleVarRate -----------------------------------------------------------

const ZorvPortDesc kPlayerSampleVarRatePorts[] = {
    QueuePort<PlayerSampleVarRateUnit>(ZV_SIGNAL_SIGNED, kMonoChannels),
    ZVU_Port(ZORV_PORT_RATE, ZV_PORT_INPUT, ZV_SIGNAL_SAMPLE_RATE, 1, offsetof(PlayerSampleVarRateUnit, rate),
             44100.0f, ZV_APPLY_AT_CREATE),
    ZVU_AmplitudePort<PlayerSampleVarRateUnit>(),
    ZVU_OutputPort<PlayerSampleVarRateUnit>(),
};

// The fraction's chain depends on the rates alone, so it runs through the
// block first, unless the rate reads the unit's own output, which the
// block writes as it goes. Then the outputs and steps follow.
void ComputePlayerSampleVarRate(ZorvUnit* unit) {
    auto* self = reinterpret_cast<PlayerSampleVarRateUnit*>(unit);
    ZorvQueuePort* queue = &self->queue;
    const float* rate = ZVU_Block(self->rate);
    const float* amplitude = ZVU_Block(self->amplitude);
    float* output = self->output.zvo_Values;
    ZVU_SamplePair pair{self->previous, self->next};
    float fraction = ZVU_VarRateStart(self, pair);
    if (rate == output) {
        fraction = ZVU_VarRateFrames(unit, queue, pair, fraction, rate, amplitude, output);
    } else {
        const double framePeriod = gZorvFront.zvf_FramePeriod;
        float at[ZORV_BLOCK];
        int32_t whole[ZORV_BLOCK];
        int32_t steps = 0;
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            at[i] = fraction;
            fraction = ZVU_NextFraction(fraction, rate[i], framePeriod, &whole[i]);
            steps += whole[i];
        }
        ZVU_VarRateReads(unit, queue, pair, at, whole, steps, amplitude, output);
    }
    self->fraction = fraction;
    self->previous = pair.previous;
    self->next = pair.next;
}

// ---- RecorderSampleMono, RecorderSampleStereo -------------------------------------

const ZorvPortDesc kRecorderSampleMonoPorts[] = {
    ZVU_Port(ZORV_PORT_INPUT, ZV_PORT_INPUT, ZV_SIGNAL_SIGNED, 1, offsetof(RecorderSampleMonoUnit, input)),
    QueuePort<RecorderSampleMonoUnit>(ZV_SIGNAL_SIGNED, kMonoChannels),
};

void ComputeRecorderSampleMono(ZorvUnit* unit) {
    auto* self = reinterpret_cast<RecorderSampleMonoUnit*>(unit);
    ZorvQueuePort* queue = &self->queue;
    const float* input = ZVU_Block(self->input);
    for (int i = 0; i < ZORV_BLOCK;) {
        const int32_t run = FramesWithin(queue, ZORV_BLOCK - i);
        if (run > 0) {
            uint8_t* frame = queue->zvqp_Position;
            for (int32_t k = 0; k < run; ++k, ++i) StoreSample(frame + k * kMonoFrameBytes, 0, input[i]);
            ZVU_StepWithinSegment(queue, run, kMonoFrameBytes);
            continue;
        }
        if (uint8_t* frame = queue->zvqp_Position) StoreSample(frame, 0, input[i]);
        Advance(unit, queue, kMonoFrameBytes);
        ++i;
    }
}

const ZorvPortDesc kRecorderSampleStereoPorts[] = {
    ZVU_Port(ZORV_PORT_INPUT, ZV_PORT_INPUT, ZV_SIGNAL_SIGNED, 2, offsetof(RecorderSampleStereoUnit, input)),
    QueuePort<RecorderSampleStereoUnit>(ZV_SIGNAL_SIGNED, kStereoChannels),
};

void ComputeRecorderSampleStereo(ZorvUnit* unit) {
    auto* self = reinterpret_cast<RecorderSampleStereoUnit*>(unit);
    const float* left = ZVU_Block(self->input[0]);
    const float* right = ZVU_Block(self->input[1]);
    ZorvQueuePort* queue = &self->queue;
    for (int i = 0; i < ZORV_BLOCK;) {
        const int32_t run = FramesWithin(queue, ZORV_BLOCK - i);
        if (run > 0) {
            uint8_t* frame = queue->zvqp_Position;
            for (int32_t k = 0; k < run; ++k, ++i) {
                StoreSample(frame + k * kStereoFrameBytes, 0, left[i]);
                StoreSample(frame + k * kStereoFrameBytes, 1, right[i]);
            }
            ZVU_StepWithinSegment(queue, run, kStereoFrameBytes);
            continue;
        }
        if (uint8_t* frame = queue->zvqp_Position) {
            StoreSample(frame, 0, left[i]);
            StoreSample(frame, 1, right[i]);
        }
        Advance(unit, queue, kStereoFrameBytes);
        ++i;
    }
}

}  // namespace

float ZVU_EnvelopeIdleStart(PlayerEnvelopeUnit* self) {
    self->start = self->level;
    self->target = self->start;
    self->increment = 0.0f;
    return TakeEnvelopeFrame(self, 0.0f);
}

// The segment's start, target and increment live in locals through the
// block and in the record wherever a frame is taken (which reads and changes
// them there) and at the block's end.
void ZVU_EnvelopeFrames(PlayerEnvelopeUnit* self, float progress, const float* rate, const float* amplitude) {
    float* output = self->output.zvo_Values;
    float target = self->target;
    float increment = self->increment;
    double start = self->start;
    double span = static_cast<double>(target) - start;
    double level = 0.0;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        if (progress >= 1.0f) {
            self->start = target;
            progress = TakeEnvelopeFrame(self, static_cast<float>(static_cast<double>(progress) - 1.0));
            start = self->start;
            target = self->target;
            increment = self->increment;
            span = static_cast<double>(target) - start;
        }
        level = start + span * static_cast<double>(progress);
        output[i] = static_cast<float>(static_cast<double>(amplitude[i]) * level);
        progress = static_cast<float>(static_cast<double>(progress) +
                                      static_cast<double>(rate[i]) * static_cast<double>(increment));
    }
    self->progress = progress;
    self->level = static_cast<float>(level);
    ZVU_EnvelopeRestIfNotFinite(self);
}

ZorvUnitClass gZorvClassPlayerEnvelope =
    ZVU_Class<PlayerEnvelopeUnit>(ZORV_UNIT_PLAYER_ENVELOPE, kPlayerEnvelopePorts, &ComputePlayerEnvelope);
ZorvUnitClass gZorvClassPlayerSampleMono =
    ZVU_Class<PlayerSampleMonoUnit>(ZORV_UNIT_PLAYER_SAMPLE_MONO, kPlayerSampleMonoPorts, &ComputePlayerSampleMono);
ZorvUnitClass gZorvClassPlayerSampleStereo = ZVU_Class<PlayerSampleStereoUnit>(
    ZORV_UNIT_PLAYER_SAMPLE_STEREO, kPlayerSampleStereoPorts, &ComputePlayerSampleStereo);
ZorvUnitClass gZorvClassPlayerSampleVarRate = ZVU_Class<PlayerSampleVarRateUnit>(
    ZORV_UNIT_PLAYER_SAMPLE_VAR_RATE, kPlayerSampleVarRatePorts, &ComputePlayerSampleVarRate);
ZorvUnitClass gZorvClassRecorderSampleMono = ZVU_Class<RecorderSampleMonoUnit>(
    ZORV_UNIT_RECORDER_SAMPLE_MONO, kRecorderSampleMonoPorts, &ComputeRecorderSampleMono);
ZorvUnitClass gZorvClassRecorderSampleStereo = ZVU_Class<RecorderSampleStereoUnit>(
    ZORV_UNIT_RECORDER_SAMPLE_STEREO, kRecorderSampleStereoPorts, &ComputeRecorderSampleStereo);

float ZVU_VarRateFrames(ZorvUnit* unit, ZorvQueuePort* queue, ZVU_SamplePair& pair, float fraction,
                        const float* rate, const float* amplitude, float* output) {
    const double framePeriod = gZorvFront.zvf_FramePeriod;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        output[i] = ZVU_Interpolated(pair, fraction, amplitude[i]);
        int32_t whole = 0;
        fraction = ZVU_NextFraction(fraction, rate[i], framePeriod, &whole);
        for (int32_t n = 0; n < whole; ++n) pair.Step(unit, queue);
    }
    return fraction;
}

void ZVU_VarRateReads(ZorvUnit* unit, ZorvQueuePort* queue, ZVU_SamplePair& pair, const float* at,
                      const int32_t* whole, int32_t steps, const float* amplitude, float* output) {
    if (steps <= queue->zvqp_FramesLeft && steps <= ZVU_MAX_BLOCK_STEPS) {
        ZVU_HeldSamples held;
        // Alone, only the samples stepped to are read: the unrolled read of 16
        // that the batches take measured 1.2x slower here.
        held.Load(pair, ZVU_CurrentSamples(queue), steps, 0);
        int32_t taken = 0;
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            output[i] = ZVU_Interpolated(held.PairAfter(taken), at[i], amplitude[i]);
            taken += whole[i];
        }
        pair = held.PairAfter(steps);
        ZVU_StepWithinSegment(queue, steps, ZVU_MONO_FRAME_BYTES);
        return;
    }
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        output[i] = ZVU_Interpolated(pair, at[i], amplitude[i]);
        for (int32_t n = 0; n < whole[i]; ++n) pair.Step(unit, queue);
    }
}

void ZVU_SelectPlayerComputes(ZVU_SimdPath path) {
    gZorvCompute.laneKinds[ZVU_LANE_VAR_RATE] = ZVU_PlayerSampleVarRateLanesFor(path, &ComputePlayerSampleVarRate);
    gZorvCompute.laneKinds[ZVU_LANE_ENVELOPE] = ZVU_PlayerEnvelopeLanesFor(path, &ComputePlayerEnvelope);
    ZVU_SelectSampleLanes(path);
}
