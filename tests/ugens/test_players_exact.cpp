// The players', recorders' and delays' computes against references written
// frame by frame, one reader step at a time: two units of a kind side by
// side, each with data of its own of the same contents and the same queue
// commands, fed the same inputs; one computes with the kind's compute, the
// other with the reference on a copy of the kind's record layout. After every
// block both must hold the same bits: outputs, private state, queue fields,
// stop requests, recorded samples and delay lines. Inputs and data are drawn
// from edge values (0, negative, huge, infinite, not a number, exact
// integers), segments come and go between ticks (loops, stops at the end,
// segments of one frame, clears while playing).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "back/back.h"
#include "core/atomic.h"
#include "core/front.h"
#include "core/memory.h"
#include "core/things.h"
#include "data/data.h"
#include "data/queues.h"
#include "tests/support/engine.h"
#include "tests/support/units.h"
#include "ugens/delay_line.h"
#include "ugens/kind.h"
#include "units/unit.h"
#include "zorv.h"

namespace {
using namespace zorv_test;

// The draws divide by this to turn counts of frames into seconds, and SetUp starts the engine with
// it. Both uses must stay on one constant, or the drawn delay times would no longer land around
// the ends of the lines.
constexpr double kRate = 44100.0;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// ---- The references: the computes frame by frame, on copies of the records ----

constexpr double kSampleScale = 0x1p-15;

// Moves the queue on by one frame of the given size, two bytes for each channel or one envelope
// frame. A negative result becomes the unit's stop request, which ExpectSame compares, so every
// reference player and recorder must move its queue through here.
void Advance(ZorvUnit* unit, ZorvQueuePort* queue, int32_t frameBytes) {
    if (ZVU_AdvanceQueue(queue, frameBytes) < 0) ZVU_RequestStop(unit);
}
// The scale is a double, so the product is formed in double and rounded once to float: -32768
// gives -1.0 and 32767 gives 0.999969. The relaxed load treats the sample as shared memory.
float LoadSample(const int16_t* samples, int channel) {
    return static_cast<float>(ZorvA_LoadRelaxed(samples[channel]) * kSampleScale);
}
void StoreSample(uint8_t* frame, int channel, float x) {
    ZorvA_StoreRelaxed(reinterpret_cast<int16_t*>(frame)[channel], ZorvS_FloatToShort(x));
}

// The references cast the unit to this struct, so the order and types of the fields are the
// engine's own. ExpectLayout compares just the total size; a change of order in the engine's
// record has to be followed here by hand. The five floats at the end are compared bit for bit as
// private state.
struct EnvelopeRecord {
    ZorvUnit unit;
    ZorvQueuePort queue;
    ZorvInputPart rate;
    ZorvInputPart amplitude;
    ZorvOutputPart output;
    float progress, increment, level, start, target;
};

// Loads the next queue frame and returns the progress at which the new segment starts. Time run
// past the old segment's end is carried over: progress 1.25 gives an overshoot of 0.25, and the
// new segment starts a quarter of the way in.
float TakeEnvelopeFrame(EnvelopeRecord* self, float overshoot) {
    // This tests the increment of the segment that just ended, so it has to come before the new
    // one is stored. A segment that took one frame or less, or an overshoot of a whole segment,
    // starts the next from 0.
    const float progress = self->increment >= 1.0f || overshoot >= 1.0f ? 0.0f : overshoot;
    Advance(&self->unit, &self->queue, ZORV_ENVELOPE_FRAME_BYTES);
    const uint8_t* frame = self->queue.zvqp_Position;
    // With no data left the increment of 0 holds the level. Both callers have made start equal to
    // target by then, so whatever progress is returned, the interpolation gives that same value.
    if (frame == nullptr) {
        self->increment = 0.0f;
        return progress;
    }
    // An envelope frame is a pair of doubles, duration first and value second. The queue position
    // is a byte pointer, hence the copy.
    double fields[2];
    std::memcpy(fields, frame, sizeof fields);
    float converted = 0.0f;
    // A conversion that returns anything but 0 leaves the old target in place, and the increment
    // below is guarded in the same way. The signal type is read for each frame, so a type changed
    // by ChangeQueues acts from the next frame taken.
    if (ZVU_ConvertSignal(self->queue.zvqp_SignalType, static_cast<float>(fields[1]), &converted) == 0) {
        self->target = converted;
    }
    const float duration = static_cast<float>(fields[0]);
    if (ZVU_ConvertSignal(ZV_SIGNAL_RAMP_TIME, std::isnan(duration) ? 0.0f : duration, &converted) == 0) {
        self->increment = converted;
    }
    return progress;
}

// For each frame the order is: take a new segment if due, compute the level, write the output,
// then move progress. The casts are part of the reference: the level is worked out in double but
// progress, start and target are kept as floats, and dropping a rounding would change the bits.
void ReferenceEnvelope(ZorvUnit* unit) {
    auto* self = reinterpret_cast<EnvelopeRecord*>(unit);
    const float* rate = ZVU_Block(self->rate);
    const float* amplitude = ZVU_Block(self->amplitude);
    float progress = self->progress;
    double level = self->level;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        // One queue frame at most is taken per output frame, however far progress ran. Progress
        // 3.0 gives an overshoot of 2.0, which TakeEnvelopeFrame turns into 0. Start is set to the
        // old target itself, so rounding errors don't add up from segment to segment.
        if (progress >= 1.0f) {
            self->start = self->target;
            progress = TakeEnvelopeFrame(self, static_cast<float>(static_cast<double>(progress) - 1.0));
        } else if (i == 0 && self->queue.zvqp_Position == nullptr) {
            self->start = static_cast<float>(level);
            self->target = self->start;
            self->increment = 0.0f;
            progress = TakeEnvelopeFrame(self, 0.0f);
        }
        const double start = self->start;
        level = start + (static_cast<double>(self->target) - start) * static_cast<double>(progress);
        self->output.zvo_Values[i] = static_cast<float>(static_cast<double>(amplitude[i]) * level);
        // The rate is read after this frame's output is written. When the rate input reads the
        // unit's own output, it therefore sees the value just computed, while the amplitude above
        // was read before that write.
        progress = static_cast<float>(static_cast<double>(progress) +
                                      static_cast<double>(rate[i]) * static_cast<double>(self->increment));
    }
    self->progress = progress;
    self->level = static_cast<float>(level);
    // The sum is taken in double, where four finite floats can't overflow, so it fails to be
    // finite exactly when one of them is infinite or not a number. An infinite rate times an
    // increment of 0 is one way to get there. The increment and the queue are left as they are.
    if (!std::isfinite(static_cast<double>(self->progress) + self->level + self->start + self->target)) {
        self->progress = self->level = self->start = self->target = 0.0f;
    }
}

// Nothing follows the output, so this kind has no private state. Its row in kKinds gives the
// record's size as the state offset, and the comparison of state covers 0 bytes.
struct MonoRecord {
    ZorvUnit unit;
    ZorvQueuePort queue;
    ZorvInputPart amplitude;
    ZorvOutputPart output;
};

// The value starts from 0 in each block and is replaced whenever the queue has a frame. If the
// data ends inside a block, the last sample is held to the end of that block and the next block is
// silent.
void ReferenceMono(ZorvUnit* unit) {
    auto* self = reinterpret_cast<MonoRecord*>(unit);
    const float* amplitude = ZVU_Block(self->amplitude);
    float value = 0.0f;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        // A player moves first and reads afterwards, so an idle queue yields its first sample in
        // the same frame. The recorders do it the other way round.
        Advance(unit, &self->queue, 2);
        if (const int16_t* frame = ZVU_CurrentSamples(&self->queue)) value = LoadSample(frame, 0);
        self->output.zvo_Values[i] = amplitude[i] * value;
    }
}

struct StereoRecord {
    ZorvUnit unit;
    ZorvQueuePort queue;
    ZorvInputPart amplitude;
    ZorvOutputPart output[2];
};

// A frame is two interleaved 16-bit samples, left first, and the queue moves 4 bytes at a time.
// Both channels are held together when the data ends inside a block.
void ReferenceStereo(ZorvUnit* unit) {
    auto* self = reinterpret_cast<StereoRecord*>(unit);
    const float* amplitude = ZVU_Block(self->amplitude);
    float left = 0.0f;
    float right = 0.0f;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        Advance(unit, &self->queue, 4);
        if (const int16_t* frame = ZVU_CurrentSamples(&self->queue)) {
            left = LoadSample(frame, 0);
            right = LoadSample(frame, 1);
        }
        self->output[0].zvo_Values[i] = amplitude[i] * left;
        // The amplitude is read again after the left output is written. If the amplitude input
        // reads that output, the right channel is scaled by the new value, so neither the order of
        // these two lines nor the second read may be changed.
        self->output[1].zvo_Values[i] = amplitude[i] * right;
    }
}

// The output lies between previous and next at the given fraction. All three outlast the block, so
// reading can stop between two samples and go on in the next block.
struct VarRateRecord {
    ZorvUnit unit;
    ZorvQueuePort queue;
    ZorvInputPart rate;
    ZorvInputPart amplitude;
    ZorvOutputPart output;
    float fraction, previous, next;
};

// The shift happens even when the queue has nothing more. Next then keeps its value, so one step
// past the end makes both samples equal and the output holds the last one.
void StepSample(VarRateRecord* self) {
    self->previous = self->next;
    Advance(&self->unit, &self->queue, 2);
    if (const int16_t* frame = ZVU_CurrentSamples(&self->queue)) self->next = LoadSample(frame, 0);
}

void ReferenceVarRate(ZorvUnit* unit) {
    auto* self = reinterpret_cast<VarRateRecord*>(unit);
    const float* rate = ZVU_Block(self->rate);
    const float* amplitude = ZVU_Block(self->amplitude);
    float fraction = self->fraction;
    // On an idle queue one step is taken before the first output, and the fraction restarts at 0.
    // The output then begins at the sample held so far and moves towards the first new one. This
    // is tested at the start of a block only.
    if (self->queue.zvqp_Position == nullptr) {
        StepSample(self);
        fraction = 0.0f;
    }
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        const double a = self->previous;
        const double b = self->next;
        self->output.zvo_Values[i] =
            static_cast<float>((a + (b - a) * static_cast<double>(fraction)) * static_cast<double>(amplitude[i]));
        // The rate is in sample frames per second and the step in sample frames per output frame:
        // 22050 gives 0.5 at a frame rate of 44100. Clipping holds negative rates at 0 and fast
        // ones at 2. The rate is read after the output was written, which matters when it reads
        // that output.
        const double step = ZVU_Clip(static_cast<double>(rate[i]) * gZorvFront.zvf_FramePeriod, 0.0, 2.0);
        fraction = static_cast<float>(static_cast<double>(fraction) + step);
        // The whole part becomes steps through the queue and the rest stays for the next frame.
        // Fraction 0.75 and a step of 1.5 make 2.25: two samples are taken and 0.25 remains. The
        // sum is rounded to float first, and that rounding is part of the compared state.
        const int32_t whole = ZVU_FloorIndex(fraction);
        fraction = static_cast<float>(static_cast<double>(fraction) - whole);
        for (int32_t n = 0; n < whole; ++n) StepSample(self);
    }
    self->fraction = fraction;
}

// Here the input comes before the queue, unlike in the player records, where the queue comes
// first.
struct RecorderMonoRecord {
    ZorvUnit unit;
    ZorvInputPart input;
    ZorvQueuePort queue;
};

// Each frame is stored before the queue moves. With no position yet the input frame is not
// recorded; the move then brings the first position and the following input frame goes there.
void ReferenceRecorderMono(ZorvUnit* unit) {
    auto* self = reinterpret_cast<RecorderMonoRecord*>(unit);
    const float* input = ZVU_Block(self->input);
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        if (uint8_t* frame = self->queue.zvqp_Position) StoreSample(frame, 0, input[i]);
        Advance(unit, &self->queue, 2);
    }
}

struct RecorderStereoRecord {
    ZorvUnit unit;
    ZorvInputPart input[2];
    ZorvQueuePort queue;
};

void ReferenceRecorderStereo(ZorvUnit* unit) {
    auto* self = reinterpret_cast<RecorderStereoRecord*>(unit);
    const float* left = ZVU_Block(self->input[0]);
    const float* right = ZVU_Block(self->input[1]);
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        if (uint8_t* frame = self->queue.zvqp_Position) {
            StoreSample(frame, 0, left[i]);
            StoreSample(frame, 1, right[i]);
        }
        Advance(unit, &self->queue, 4);
    }
}

struct DelayFixedRecord {
    ZorvUnit unit;
    ZorvInputPart input;
    ZorvOutputPart output;
    ZorvDelayLine line;
};

// The slot is read before it is overwritten, so an input comes out again after as many frames as
// the line is long: on a line of 3, frame 0 returns at frame 3. If the input reads the unit's own
// output, each slot gets back the value just read from it and the line circulates unchanged.
void ReferenceDelayFixed(ZorvUnit* unit) {
    auto* self = reinterpret_cast<DelayFixedRecord*>(unit);
    ZorvDelayLine& line = self->line;
    const float* input = ZVU_Block(self->input);
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        self->output.zvo_Values[i] = line.buffer[line.index];
        line.buffer[line.index] = input[i];
        line.index += 1;
        if (line.index >= line.length) line.index = 0;
    }
}

struct DelayVariableRecord {
    ZorvUnit unit;
    ZorvInputPart input;
    ZorvInputPart delayTime;
    ZorvOutputPart output;
    ZorvDelayLine line;
};

// Reads between two neighbouring frames of the line, then writes the input. The buffer holds one
// float more than the length, a copy of entry 0, so that the newer neighbour at p + 1 can be read
// without wrapping.
void ReferenceDelayVariable(ZorvUnit* unit) {
    auto* self = reinterpret_cast<DelayVariableRecord*>(unit);
    ZorvDelayLine& line = self->line;
    const float* input = ZVU_Block(self->input);
    const float* delayTime = ZVU_Block(self->delayTime);
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        // The delay is rounded to float before it is compared with the length and split into whole
        // and fractional parts. Staying in double would move both the limits and the
        // interpolation.
        const float frames = static_cast<float>(gZorvFront.zvf_FrameRate * static_cast<double>(delayTime[i]));
        double d = frames;
        // Infinite or overlong times end up at length - 1, while a time between length - 1 and
        // length is kept: 99.5 stays 99.5 on a line of 100. The second test is written as a
        // negation so that a time that is not a number also becomes 1.
        if (frames >= static_cast<float>(line.length)) {
            d = static_cast<double>(line.length - 1);
        } else if (!(frames >= 1.0f)) {
            d = 1.0;
        }
        const int32_t j = ZVU_FloorIndex(d) + 1;
        const double f = static_cast<double>(j) - d;
        // On a line of 8 with index 2 and a delay of 2.25 frames, j is 3 and f is 0.75, and p
        // wraps from -1 to 7. The result is the frame three back plus 0.75 of the way to the one
        // two back, which is read from the extra entry 8.
        int32_t p = line.index - j;
        if (p < 0) p += line.length;
        const double older = line.buffer[p];
        self->output.zvo_Values[i] = static_cast<float>(older + (static_cast<double>(line.buffer[p + 1]) - older) * f);
        line.buffer[line.index] = input[i];
        // Keeps the extra entry equal to entry 0. Without it, a read with p on the last slot would
        // interpolate towards an old value.
        if (line.index == 0) line.buffer[line.length] = input[i];
        line.index += 1;
        if (line.index >= line.length) line.index = 0;
    }
}

// ---- The kinds ---------------------------------------------------------------------

struct KindCase {
    const char* name;
    uint32_t typeId;
    ZorvComputeFunction reference;
    size_t recordSize;
    size_t stateOffset;  // private state from here to the record's end
    int channels;        // of its sample data; 0: envelope data; -1: no queue
    // The order counts: in the self-reading test the unit's output is connected to the first input
    // listed.
    std::vector<uint32_t> inputs;
};

const KindCase kKinds[] = {
    {"PlayerEnvelope", ZORV_UNIT_PLAYER_ENVELOPE, &ReferenceEnvelope, sizeof(EnvelopeRecord),
     offsetof(EnvelopeRecord, progress), 0, {ZORV_PORT_RATE, ZORV_PORT_AMPLITUDE}},
    {"PlayerSampleMono", ZORV_UNIT_PLAYER_SAMPLE_MONO, &ReferenceMono, sizeof(MonoRecord), sizeof(MonoRecord), 1,
     {ZORV_PORT_AMPLITUDE}},
    {"PlayerSampleStereo", ZORV_UNIT_PLAYER_SAMPLE_STEREO, &ReferenceStereo, sizeof(StereoRecord),
     sizeof(StereoRecord), 2, {ZORV_PORT_AMPLITUDE}},
    {"PlayerSampleVarRate", ZORV_UNIT_PLAYER_SAMPLE_VAR_RATE, &ReferenceVarRate, sizeof(VarRateRecord),
     offsetof(VarRateRecord, fraction), 1, {ZORV_PORT_RATE, ZORV_PORT_AMPLITUDE}},
    {"RecorderSampleMono", ZORV_UNIT_RECORDER_SAMPLE_MONO, &ReferenceRecorderMono, sizeof(RecorderMonoRecord),
     sizeof(RecorderMonoRecord), 1, {ZORV_PORT_INPUT}},
    {"RecorderSampleStereo", ZORV_UNIT_RECORDER_SAMPLE_STEREO, &ReferenceRecorderStereo,
     sizeof(RecorderStereoRecord), sizeof(RecorderStereoRecord), 2, {ZORV_PORT_INPUT}},
};

// Draws from edge values and ordinary ones.
class Draw {
public:
    explicit Draw(uint32_t seed) : random_(seed) {}
    // n must not be 0, since it is the divisor.
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(random_() % n); }
    bool Chance(uint32_t percent) { return Below(100) < percent; }
    // Dropping 8 of the 32 bits leaves 24, which a float holds exactly. The result is a multiple
    // of 2 to the power of -24 and never reaches 1.
    float Unit() { return static_cast<float>(random_() >> 8) * 0x1p-24f; }  // 0..1

    // A rate in sample frames per second: mostly around the frame rate.
    float SampleRate() {
        static const float kEdges[] = {0.0f, -0.0f, -44100.0f, 44100.0f, 88200.0f, 88199.99f, 1e30f, -kInf,
                                       kInf, kNaN, 22050.0f, 14700.0f, 1.0f, 132300.0f, 3e-39f};
        if (Chance(25)) return kEdges[Below(std::size(kEdges))];
        // Gives steps from 0.25 to about 2 sample frames per output frame, the range the clip lets
        // through. The edge values above supply what lies outside it.
        return 44100.0f * (0.25f + 1.75f * Unit());
    }
    // An envelope rate: mostly 0..2.
    float EnvelopeRate() {
        static const float kEdges[] = {0.0f, -1.0f, 1.0f, 2.0f, 1e30f, kInf, kNaN, 1e6f, 0.5f};
        if (Chance(15)) return kEdges[Below(std::size(kEdges))];
        return 2.0f * Unit();
    }
    float Amplitude() {
        static const float kEdges[] = {0.0f, -0.0f, 1.0f, -1.0f, kFullScale, 1e38f, kInf, kNaN};
        if (Chance(15)) return kEdges[Below(std::size(kEdges))];
        return 2.0f * Unit() - 1.0f;
    }
    float Signal() {
        static const float kEdges[] = {0.0f, 1.0f, -1.0f, 1.5f, -2.0f, 0.99998f, kInf, -kInf, kNaN, 1e-40f};
        if (Chance(15)) return kEdges[Below(std::size(kEdges))];
        return 2.2f * Unit() - 1.1f;
    }
    // A delay time for a line of n frames: around and beyond its ends.
    float DelayTime(int32_t n) {
        const float frames = static_cast<float>(n);
        static const float kEdges[] = {0.0f, -1.0f, kInf, -kInf, kNaN, 1e30f};
        // Case 1 gives whole frames from 0 to n + 2, case 2 the last stretch between n - 1 and n,
        // and case 3 up to two frames, around the lower limit of 1. The other half of the draws is
        // spread over the whole line and a little beyond.
        switch (Below(8)) {
            case 0: return kEdges[Below(std::size(kEdges))];
            case 1: return static_cast<float>(Below(static_cast<uint32_t>(n) + 3)) / static_cast<float>(kRate);
            case 2: return (frames - 1.0f + Unit()) / static_cast<float>(kRate);
            case 3: return Unit() * 2.0f / static_cast<float>(kRate);
            default: return Unit() * (frames + 2.0f) / static_cast<float>(kRate);
        }
    }
    double EnvelopeDuration() {
        static const double kEdges[] = {0.0,    -1.0, 1e-6, 2.0 / kRate, 1.0 / kRate, 3.0 / kRate,
                                        1e300, std::numeric_limits<double>::quiet_NaN(),
                                        std::numeric_limits<double>::infinity()};
        if (Chance(30)) return kEdges[Below(std::size(kEdges))];
        // Up to 0.002 seconds is about 88 frames, or 11 blocks of 8, so at ordinary rates segments
        // both span blocks and end within a run.
        return 0.002 * Unit();
    }
    double EnvelopeValue() {
        static const double kEdges[] = {0.0, 1.0, -1.0, 2.0, 1e300, std::numeric_limits<double>::quiet_NaN(),
                                        -std::numeric_limits<double>::infinity()};
        if (Chance(15)) return kEdges[Below(std::size(kEdges))];
        return 2.0 * Unit() - 1.0;
    }
    int16_t Sample() {
        static const int16_t kEdges[] = {0, -32768, 32767, 1, -1};
        if (Chance(10)) return kEdges[Below(std::size(kEdges))];
        return static_cast<int16_t>(static_cast<int32_t>(Below(65536)) - 32768);
    }

private:
    // The standard fixes this generator's sequence, and the draws use plain arithmetic on it
    // instead of the library's distributions. A seed named in a failure message therefore brings
    // back the same run.
    std::mt19937 random_;
};

class PlayersExactTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        StartNonRealTime(ZORV_START_NON_REAL_TIME, kRate);
    }
};

// The queue fields, with positions as offsets into each unit's own data.
struct QueueView {
    ptrdiff_t start, position;  // -1: none
    int32_t frames, framesLeft, frameCount;
    uint16_t flags;
    uint8_t signalType;
    // Only whether there is a current segment is kept, since each unit queues its own and the
    // pointers differ.
    bool current;

    static QueueView Of(const ZorvQueuePort* q, const uint8_t* data) {
        return {q->zvqp_Start == nullptr ? -1 : q->zvqp_Start - data,
                q->zvqp_Position == nullptr ? -1 : q->zvqp_Position - data,
                q->zvqp_Frames, q->zvqp_FramesLeft, q->zvqp_FrameCount, q->zvqp_Flags, q->zvqp_SignalType,
                q->zvqp_Current != nullptr};
    }
    // Compares every field, so a field added to the view is compared without further work.
    bool operator==(const QueueView&) const = default;
};

std::string Describe(const QueueView& v) {
    return "start " + std::to_string(v.start) + " position " + std::to_string(v.position) + " frames " +
           std::to_string(v.frames) + " left " + std::to_string(v.framesLeft) + " count " +
           std::to_string(v.frameCount) + " flags " + std::to_string(v.flags) + (v.current ? " current" : " idle");
}

// The two units of one kind: `unit[0]` computes with the kind's compute,
// `unit[1]` with the reference.
struct Pair {
    // Held by reference, so the case must outlive the pair; the rows of kKinds do.
    const KindCase& kind;
    int32_t unit[2];
    int32_t data[2];
    int32_t dataFrames;

    ZorvUnit* Record(int k) const { return UnitOf(unit[k]); }
    ZorvQueuePort* Queue(int k) const {
        return ZVU_QueuePort(Record(k), PortOf(unit[k], ZORV_PORT_DATA_QUEUE));
    }
    uint8_t* Data(int k) const {
        return reinterpret_cast<ZorvDataThing*>(ZorvF_FindThing(data[k]))->zvs_Data;
    }
};

// Every bit the two units hold that a compute writes.
void ExpectSame(const Pair& p, const std::string& where) {
    ZorvUnit* a = p.Record(0);
    ZorvUnit* b = p.Record(1);
    const ZorvUnitClass* cls = a->zvu_Class;
    for (int i = 0; i < cls->zvc_NumPorts; ++i) {
        const ZorvPortDesc& port = cls->zvc_Ports[i];
        if (port.zvp_Kind != ZV_PORT_OUTPUT) continue;
        for (int part = 0; part < port.zvp_NumParts; ++part) {
            Block x{}, y{};
            std::memcpy(x.data(), ZVU_OutputPart(a, &port, part)->zvo_Values, sizeof x);
            std::memcpy(y.data(), ZVU_OutputPart(b, &port, part)->zvo_Values, sizeof y);
            ExpectBlock(x, y, where + " output part " + std::to_string(part));
        }
    }
    // The state is compared as bytes, not as floats: equal bits that are not a number match, and 0
    // differs from -0.
    const size_t state = p.kind.recordSize - p.kind.stateOffset;
    EXPECT_EQ(std::memcmp(reinterpret_cast<uint8_t*>(a) + p.kind.stateOffset,
                          reinterpret_cast<uint8_t*>(b) + p.kind.stateOffset, state),
              0)
        << where << ": private state";
    const QueueView qa = QueueView::Of(p.Queue(0), p.Data(0));
    const QueueView qb = QueueView::Of(p.Queue(1), p.Data(1));
    EXPECT_TRUE(qa == qb) << where << ": queue " << Describe(qa) << " against " << Describe(qb);
    EXPECT_EQ(a->zvu_Flags & ZVU_FLAG_STOP_REQUESTED, b->zvu_Flags & ZVU_FLAG_STOP_REQUESTED)
        << where << ": stop request";
    // An envelope frame is two doubles, 16 bytes, and a sample frame is 2 bytes per channel.
    // Comparing all of the data also shows a recorder writing outside its segment.
    const size_t bytes = p.kind.channels == 0 ? static_cast<size_t>(p.dataFrames) * 16
                                              : static_cast<size_t>(p.dataFrames) * 2 * p.kind.channels;
    EXPECT_EQ(std::memcmp(p.Data(0), p.Data(1), bytes), 0) << where << ": data";
}

// The same data in each unit's own object.
void MakeData(Pair& p, Draw& draw) {
    if (p.kind.channels == 0) {
        // Durations and values alternate, as TakeEnvelopeFrame reads them. The frames are drawn
        // once and written to both objects, because drawing for each unit would give them
        // different data.
        std::vector<double> frames;
        for (int32_t f = 0; f < p.dataFrames; ++f) {
            frames.push_back(draw.EnvelopeDuration());
            frames.push_back(draw.EnvelopeValue());
        }
        for (int k = 0; k < 2; ++k) {
            p.data[k] = Zorv_CreateEnvelope(p.dataFrames);
            ASSERT_GT(p.data[k], 0);
            ASSERT_EQ(Zorv_WriteEnvelope(p.data[k], 0, frames.data(), p.dataFrames), 0);
        }
        return;
    }
    std::vector<int16_t> values(static_cast<size_t>(p.dataFrames) * p.kind.channels);
    for (int16_t& v : values) v = draw.Sample();
    for (int k = 0; k < 2; ++k) {
        p.data[k] = Zorv_CreateSample(p.dataFrames, p.kind.channels);
        ASSERT_GT(p.data[k], 0);
        ASSERT_EQ(Zorv_WriteSample(p.data[k], 0, values.data(), p.dataFrames), 0);
    }
}

// Between ticks: segments queued (short, long, of one frame, looped,
// stopping at their end), a clear now and then, or nothing.
void ChangeQueues(const Pair& p, Draw& draw) {
    // Of 100 draws, 0 to 7 clear the queues, 8 to 44 queue a segment and the rest leave them
    // alone.
    const uint32_t what = draw.Below(100);
    if (what < 8) {
        for (int k = 0; k < 2; ++k) ASSERT_EQ(Zorv_ClearDataQueue(p.unit[k], ZORV_PORT_DATA_QUEUE), 0);
        return;
    }
    if (what >= 45) return;
    const auto frames = static_cast<uint32_t>(p.dataFrames);
    const uint32_t first = draw.Below(frames);
    // Since first is below frames, room is at least 1 and the segment stays inside the data: with
    // 10 frames and first 7, count is 1 to 3.
    const uint32_t room = frames - first;
    const uint32_t count = draw.Chance(20) ? 1 : 1 + draw.Below(room);
    int32_t flags = 0;
    if (draw.Chance(35)) flags |= ZORV_QUEUE_LOOP;
    if (draw.Chance(35)) flags |= ZORV_QUEUE_AUTO_STOP;
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(Zorv_QueueData(p.unit[k], ZORV_PORT_DATA_QUEUE, p.data[k], static_cast<int32_t>(first),
                                 static_cast<int32_t>(count), flags),
                  0);
    }
    if (p.kind.channels == 0 && draw.Chance(10)) {
        const auto type = static_cast<uint8_t>(draw.Below(8));  // the envelope's values converted anew
        // The type is written straight into both queue ports instead of going through a queue
        // command, so it holds from the next block computed.
        for (int k = 0; k < 2; ++k) p.Queue(k)->zvqp_SignalType = type;
    }
}

// Each block is drawn once and fed to both units. A steady block repeats its first value, which
// gives the computes inputs that don't change within a block.
void FeedInputs(const Pair& p, Draw& draw, bool steady) {
    for (uint32_t port : p.kind.inputs) {
        const int parts = PortOf(p.unit[0], port)->zvp_NumParts;
        for (int part = 0; part < parts; ++part) {
            Block values{};
            for (int i = 0; i < ZORV_BLOCK; ++i) {
                if (steady && i > 0) {
                    values[i] = values[0];
                    continue;
                }
                switch (port) {
                    case ZORV_PORT_RATE:
                        // The same port number carries two scales: about 0 to 2 for the envelope
                        // and sample frames per second for the variable-rate player.
                        values[i] = p.kind.typeId == ZORV_UNIT_PLAYER_ENVELOPE ? draw.EnvelopeRate() : draw.SampleRate();
                        break;
                    case ZORV_PORT_AMPLITUDE: values[i] = draw.Amplitude(); break;
                    default: values[i] = draw.Signal(); break;
                }
            }
            for (int k = 0; k < 2; ++k) Feed(p.unit[k], port, part, values);
        }
    }
}

// The two units' records have the layout the references take.
void ExpectLayout(const Pair& p) {
    const ZorvUnitClass* cls = p.Record(0)->zvu_Class;
    ASSERT_EQ(cls->zvc_InstanceSize, p.kind.recordSize) << p.kind.name;
}

// Builds a pair, swaps the reference into the second unit, then lets queue changes, ticks and
// blocks alternate and compares after every block. All random choices come from one generator, so
// adding or moving a draw changes every run that follows from a seed.
void RunPair(const KindCase& kind, uint32_t seed, bool selfRead, int ticks) {
    Draw draw(seed);
    Pair p{kind, {Create(kind.typeId), Create(kind.typeId)}, {0, 0}, static_cast<int32_t>(1 + draw.Below(40))};
    if (draw.Chance(20)) p.dataFrames = 1;
    ExpectLayout(p);
    MakeData(p, draw);
    // Done after the layout check and after both units were created alike, so the compute function
    // is the one thing that tells them apart.
    p.Record(1)->zvu_Compute = kind.reference;
    if (selfRead) {
        // The first input reads the unit's own output: it sees each frame as the block writes it.
        for (int k = 0; k < 2; ++k) Connect(p.unit[k], ZORV_PORT_OUTPUT, p.unit[k], kind.inputs[0]);
    }
    // A failed ASSERT in a helper leaves that helper only. The test for failures here is what
    // keeps the loop from running on a pair whose layout or data was refused.
    for (int t = 0; t < ticks && !::testing::Test::HasFailure(); ++t) {
        ChangeQueues(p, draw);
        ZorvS_Tick(nullptr, nullptr);  // the queue commands take effect
        for (int b = 0; b < ZORV_BLOCKS_PER_TICK; ++b) {
            if (!selfRead) FeedInputs(p, draw, draw.Chance(40));
            for (int k = 0; k < 2; ++k) ComputeBlock(p.unit[k]);
            ExpectSame(p, std::string(kind.name) + " seed " + std::to_string(seed) + " tick " + std::to_string(t) +
                              " block " + std::to_string(b));
            // Clearing the request now and then lets a later one show up in the comparison; a flag
            // left set would hide whether a block asked again. It is cleared in both units, or
            // they would differ from then on.
            if (draw.Chance(20)) {
                for (int k = 0; k < 2; ++k) p.Record(k)->zvu_Flags &= static_cast<uint8_t>(~ZVU_FLAG_STOP_REQUESTED);
            }
        }
    }
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(Zorv_Delete(p.unit[k]), 0);
        EXPECT_EQ(Zorv_Delete(p.data[k]), 0);
    }
    ZorvS_Tick(nullptr, nullptr);
}

// Every player and recorder through random queues and inputs.
TEST_F(PlayersExactTest, PlayersAndRecordersComputeWhatTheyComputeFrameByFrame) {
    // After a failure the inner condition is false for the remaining kinds too, so the first
    // difference found is the one reported.
    for (const KindCase& kind : kKinds) {
        for (uint32_t seed = 1; seed <= 12 && !HasFailure(); ++seed) RunPair(kind, seed * 7919u, false, 60);
    }
}

// A player whose first input reads its own output (the variable-rate
// player's rate, the envelope's rate, an amplitude, a recorder's input).
TEST_F(PlayersExactTest, PlayersReadingTheirOwnOutputComputeWhatTheyComputeFrameByFrame) {
    for (const KindCase& kind : kKinds) {
        if (kind.typeId == ZORV_UNIT_RECORDER_SAMPLE_MONO || kind.typeId == ZORV_UNIT_RECORDER_SAMPLE_STEREO) {
            continue;  // a recorder has no output
        }
        for (uint32_t seed = 1; seed <= 4 && !HasFailure(); ++seed) RunPair(kind, seed * 104729u, true, 30);
    }
}

// The inline whole part against the engine's rounding: every float from
// 1/4 to 3.5 (the fractions the variable-rate player holds and around),
// the small ones, and delays in frames up to the longest lines.
TEST_F(PlayersExactTest, TheInlineWholePartIsTheRoundedOne) {
    uint32_t mismatches = 0;
    // Walks through some 31 million neighbouring floats, so mismatches are counted and checked
    // once at the end.
    for (float f = 0.25f; f <= 3.5f; f = std::nextafter(f, kInf)) {
        if (ZVU_FloorIndexNear(f) != ZVU_FloorIndex(f)) ++mismatches;
    }
    for (float f : {0.0f, 1e-45f, 1e-20f, 0.1f, 0.5f, std::nextafter(0.5f, 1.0f)}) {
        if (ZVU_FloorIndexNear(f) != ZVU_FloorIndex(f)) ++mismatches;
    }
    // Grows by about a thousandth each time and stops below the largest 32-bit index. Around each
    // value it also tries the double just below it, the whole number and the half above that,
    // where a whole part got by rounding could tip over.
    for (double d = 1.0; d < 2147483647.0; d = d * 1.0009765625 + 0.25) {
        for (double e : {d, std::nextafter(d, 0.0), std::floor(d), std::floor(d) + 0.5}) {
            if (ZVU_FloorIndexNear(e) != ZVU_FloorIndex(e)) ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

// ---- Delays ------------------------------------------------------------------------

// Both delays of every length around the block's 8 frames and the wrap,
// through random inputs and delay times (also reading their own output).
TEST_F(PlayersExactTest, DelaysComputeWhatTheyComputeFrameByFrame) {
    struct DelayKind {
        uint32_t typeId;
        ZorvComputeFunction reference;
        size_t recordSize;
        // Where the delay line sits in the record, so that one loop can reach the line of either
        // kind.
        size_t lineOffset;
    };
    const DelayKind kinds[] = {
        {ZORV_UNIT_DELAY_FIXED, &ReferenceDelayFixed, sizeof(DelayFixedRecord), offsetof(DelayFixedRecord, line)},
        {ZORV_UNIT_DELAY_VARIABLE, &ReferenceDelayVariable, sizeof(DelayVariableRecord),
         offsetof(DelayVariableRecord, line)},
    };
    Draw draw(424242);
    for (const DelayKind& kind : kinds) {
        for (int32_t length : {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 23, 24, 25, 64, 100, 4410}) {
            for (bool selfRead : {false, true}) {
                const int32_t unit[2] = {Create(kind.typeId, length), Create(kind.typeId, length)};
                ASSERT_EQ(UnitOf(unit[0])->zvu_Class->zvc_InstanceSize, kind.recordSize);
                UnitOf(unit[1])->zvu_Compute = kind.reference;
                // Enough frames to go round the line three times, plus 40 blocks for the short
                // ones: a length of 100 gives 37 + 40 = 77 blocks.
                const int blocks = 3 * length / ZORV_BLOCK + 40;
                for (int b = 0; b < blocks && !HasFailure(); ++b) {
                    Block in{}, time{};
                    for (int i = 0; i < ZORV_BLOCK; ++i) {
                        in[i] = draw.Signal();
                        time[i] = draw.DelayTime(length);
                    }
                    if (draw.Chance(30)) time = Constant(time[0]);
                    // Reading its own output from a block on whose line holds more than silence.
                    const bool connectNow = selfRead && b == length / ZORV_BLOCK + 2;
                    for (int k = 0; k < 2; ++k) {
                        if (connectNow) Connect(unit[k], ZORV_PORT_OUTPUT, unit[k], ZORV_PORT_INPUT);
                        Feed(unit[k], ZORV_PORT_INPUT, in);  // no effect once connected
                        // Of the two kinds, only the variable delay is given a delay time. The
                        // times are drawn for the fixed one as well, which just moves the
                        // generator on.
                        if (kind.typeId == ZORV_UNIT_DELAY_VARIABLE) Feed(unit[k], ZORV_PORT_DELAY_TIME, time);
                        ComputeBlock(unit[k]);
                    }
                    const std::string where = "type " + std::to_string(kind.typeId) + " length " +
                                              std::to_string(length) + " block " + std::to_string(b);
                    ExpectBlock(OutputBlock(unit[0], ZORV_PORT_OUTPUT), OutputBlock(unit[1], ZORV_PORT_OUTPUT), where);
                    const auto* a = reinterpret_cast<const ZorvDelayLine*>(
                        reinterpret_cast<const uint8_t*>(UnitOf(unit[0])) + kind.lineOffset);
                    const auto* r = reinterpret_cast<const ZorvDelayLine*>(
                        reinterpret_cast<const uint8_t*>(UnitOf(unit[1])) + kind.lineOffset);
                    ASSERT_EQ(a->index, r->index) << where;
                    // Takes in the extra float after the line, where the variable delay keeps its
                    // copy of entry 0, so a missed update of that copy shows here even before it
                    // is read.
                    ASSERT_EQ(std::memcmp(a->buffer, r->buffer, sizeof(float) * (static_cast<size_t>(length) + 1)), 0)
                        << where << ": the line";
                }
                for (int k = 0; k < 2; ++k) EXPECT_EQ(Zorv_Delete(unit[k]), 0);
                ZorvS_Tick(nullptr, nullptr);
            }
        }
    }
}

}  // namespace
