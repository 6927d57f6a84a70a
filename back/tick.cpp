// The tick engine: one tick is 64 frames, computed in 8 blocks of 8 frames.
// Each tick takes in the front's messages, executes the commands due, runs
// every running unit, and converts the stereo mix to 16-bit frames.
// Back only; ZorvS_InitBack and ZorvS_TermBack are run by the front, at a
// fresh initialisation and at the final termination, while no back runs.
#include <cmath>
#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif
#include <cstdio>

#include "back/back.h"
#include "core/atomic.h"
#include "core/bridge.h"
#include "core/front.h"
#include "core/memory.h"
#include "core/process.h"
#include "ugens/sawmulti.h"
#include "units/planner.h"
#include "units/unit.h"
#include "zorv.h"

ZorvBack gZorvBack;

namespace {

constexpr float kInputScale = 1.0f / 32767.0f;  // 3.0518509e-05 in single precision

void ConvertInput(const int16_t* input) {
    for (int i = 0; i < ZORV_TICK_FRAMES; ++i) {
        gZorvBack.inputLeft[i] = static_cast<float>(input[2 * i]) * kInputScale;
        gZorvBack.inputRight[i] = static_cast<float>(input[2 * i + 1]) * kInputScale;
    }
}

void ResetBlockPointers() {
    gZorvCompute.mixLeftBlock = gZorvBack.mixLeft;
    gZorvCompute.mixRightBlock = gZorvBack.mixRight;
    gZorvCompute.inputLeftBlock = gZorvBack.inputLeft;
    gZorvCompute.inputRightBlock = gZorvBack.inputRight;
}

void AdvanceBlockPointers() {
    gZorvCompute.mixLeftBlock += ZORV_BLOCK;
    gZorvCompute.mixRightBlock += ZORV_BLOCK;
    gZorvCompute.inputLeftBlock += ZORV_BLOCK;
    gZorvCompute.inputRightBlock += ZORV_BLOCK;
}

double ReadLoad() {
    const ZorvLoadSource source = gZorvProcess.loadSource;
    return source != nullptr ? source() : Zorv_GetUsage();
}

void RunBlock() {
    // While the audio library reports an overload the block is skipped:
    // silence instead of falling behind.
    if (!(gZorvFront.zvf_UsageLimit > ReadLoad())) return;
    for (int priority = ZORV_PRIORITIES - 1; priority >= 0; --priority) {
        ZorvS_RunUnitList(&gZorvCompute.runLists[priority]);
    }
}

void TraceFrame(int frame) {
    std::printf("%8d: ", gZorvProcess.traceLine);
    std::fflush(stdout);
    gZorvProcess.traceLine += 1;
    ZorvS_TraceSample(gZorvBack.mixLeft[frame]);
    ZorvS_TraceSample(gZorvBack.mixRight[frame]);
    std::printf("\n");
    std::fflush(stdout);
}

void ConvertFrame(int16_t* output, int i) {
    output[2 * i] = ZorvS_FloatToShort(gZorvBack.mixLeft[i]);
    output[2 * i + 1] = ZorvS_FloatToShort(gZorvBack.mixRight[i]);
}

void ConvertOutput(int16_t* output) {
    if ((gZorvFront.zvf_StartFlags & ZORV_START_TRACE_FLAG) != 0) {
        for (int i = 0; i < ZORV_TICK_FRAMES; ++i) {
            ConvertFrame(output, i);
            TraceFrame(i);
        }
        return;
    }
    ZorvS_FramesToShorts(gZorvBack.mixLeft, gZorvBack.mixRight, output, ZORV_TICK_FRAMES);
}

void AddToCount(int32_t& count, int32_t amount) {
    ZorvA_Store(count, static_cast<int32_t>(static_cast<uint32_t>(count) + static_cast<uint32_t>(amount)));
}

// Steps of one tick around its computation; the two ends (loading the line
// input, storing the mix) are the caller's, so that the 16-bit and the
// single-precision entries share every other step in the same order.
template <typename LoadInput, typename StoreOutput>
void ComputeTick(LoadInput loadInput, StoreOutput storeOutput) {
    ZorvS_BackScope back;
    ZorvS_DrainFifo();
    ZorvS_RunScheduler(&gZorvBack.scheduler, gZorvFront.zvf_TickCount);
    loadInput();
    for (int i = 0; i < ZORV_TICK_FRAMES; ++i) {
        gZorvBack.mixLeft[i] = 0.0f;
        gZorvBack.mixRight[i] = 0.0f;
    }
    ResetBlockPointers();
    for (int block = 0; block < ZORV_BLOCKS_PER_TICK; ++block) {
        RunBlock();
        AdvanceBlockPointers();
        AddToCount(gZorvFront.zvf_FrameCount, ZORV_BLOCK);
    }
    // In real time a caller's thread may read outputs while the callback
    // computes them: it reads what is published here, after each tick (before
    // the stops: a unit stopped now holds, and publishes, its block). In
    // non-real-time mode ticks and reads take turns in the host mutex, and
    // reads take the blocks themselves.
    if ((gZorvFront.zvf_StartFlags & ZORV_START_NRT_FLAG) == 0) {
        for (ZorvNode& list : gZorvCompute.runLists) ZVU_PublishRunList(&list);
    }
    if (gZorvCompute.stopRequests != 0) {  // else no unit needs a look
        for (int priority = ZORV_PRIORITIES - 1; priority >= 0; --priority) {
            ZorvS_ApplyStopRequests(&gZorvCompute.runLists[priority]);
        }
        gZorvCompute.stopRequests = 0;
    }
    storeOutput();
    AddToCount(gZorvFront.zvf_TickCount, 1);
}

// Taken as it is, but for subnormal values (units/unit.h).
void CopyInput(const float* input) {
    for (int i = 0; i < ZORV_TICK_FRAMES; ++i) {
        gZorvBack.inputLeft[i] = ZVU_FlushSubnormal(input[2 * i]);
        gZorvBack.inputRight[i] = ZVU_FlushSubnormal(input[2 * i + 1]);
    }
}

void CopyMix(float* output) {
    const bool trace = (gZorvFront.zvf_StartFlags & ZORV_START_TRACE_FLAG) != 0;
    for (int i = 0; i < ZORV_TICK_FRAMES; ++i) {
        output[2 * i] = gZorvBack.mixLeft[i];
        output[2 * i + 1] = gZorvBack.mixRight[i];
        if (trace) TraceFrame(i);
    }
}
}  // namespace

#if defined(__SSE__) || defined(__x86_64__)
// Flush-to-zero and denormals-are-zero in the SSE control register: the
// ticks never compute on denormals, which decaying filters and lags would
// otherwise reach, at a large cost per operation on many processors. The
// caller's own mode comes back afterwards (a Java thread computing ticks in
// non-real-time mode must not be left with it).
ZorvS_DenormalScope::ZorvS_DenormalScope() : saved_(_mm_getcsr()) {
    constexpr unsigned kFlushToZero = 0x8000;
    constexpr unsigned kDenormalsAreZero = 0x0040;
    _mm_setcsr(saved_ | kFlushToZero | kDenormalsAreZero);
}
ZorvS_DenormalScope::~ZorvS_DenormalScope() { _mm_setcsr(saved_); }
#elif defined(__aarch64__)
// The same on aarch64: the FZ bit of the floating-point control register
// flushes denormal inputs and results of single and double operations alike.
namespace {
constexpr uint64_t kFlushToZeroBit = uint64_t{1} << 24;
uint64_t ReadFpcr() {
    uint64_t value;
    asm volatile("mrs %0, fpcr" : "=r"(value));
    return value;
}
void WriteFpcr(uint64_t value) { asm volatile("msr fpcr, %0" : : "r"(value)); }
}  // namespace
// The register's upper half is reserved (zero), so the lower half is all of it.
ZorvS_DenormalScope::ZorvS_DenormalScope() : saved_(static_cast<unsigned>(ReadFpcr())) {
    WriteFpcr(saved_ | kFlushToZeroBit);
}
ZorvS_DenormalScope::~ZorvS_DenormalScope() { WriteFpcr(saved_); }
#else
ZorvS_DenormalScope::ZorvS_DenormalScope() : saved_(0) {}
ZorvS_DenormalScope::~ZorvS_DenormalScope() {}
#endif

void ZorvS_SetLoadSource(ZorvLoadSource source) { gZorvProcess.loadSource = source; }

void ZorvS_InitBack() {
    ZorvS_RegisterDispatch();
    for (ZorvNode& list : gZorvCompute.runLists) ZorvL_Init(&list);
    ResetBlockPointers();
    SawMulti_Build(&gZorvCompute.sawMulti, 8, 1024);  // the band-limited kinds cope without it
    SawMulti_BuildTriangles(&gZorvCompute.triangleMulti, 8, 1024);
    ZorvS_InitScheduler(&gZorvBack.scheduler, gZorvFront.zvf_TickCount);
    gZorvCompute.stopRequests = 0;
    ZVU_InitLaneStates();
    ZVU_InitPlans();
}

void ZorvS_TermBack() {
    {
        ZorvS_BackScope back;
        ZorvS_DrainFifo();
        ZorvS_FlushScheduler(&gZorvBack.scheduler);
    }
    SawMulti_Free(&gZorvCompute.sawMulti);  // the front's own memory, freed outside the back
    SawMulti_Free(&gZorvCompute.triangleMulti);
}

int32_t ZorvS_RunTicks(const int16_t* input, int16_t* output) {
    constexpr int kSamplesPerTick = 2 * ZORV_TICK_FRAMES;
    ZorvS_DenormalScope flushDenormals;
    ZorvS_Tick(input, output);
    ZorvS_Tick(input != nullptr ? input + kSamplesPerTick : nullptr, output != nullptr ? output + kSamplesPerTick : nullptr);
    return 0;
}

int32_t ZorvS_Tick(const int16_t* input, int16_t* output) {
    ComputeTick([input] { if (input != nullptr) ConvertInput(input); },
                [output] { if (output != nullptr) ConvertOutput(output); });
    return 0;
}

int32_t ZorvS_TickFloat(const float* input, float* output) {
    ComputeTick([input] { CopyInput(input); }, [output] { CopyMix(output); });
    return 0;
}

int32_t ZorvS_RunUnitList(ZorvNode* list) {
    ZVU_RunPlan(list);  // in its units' list order, or an order that computes the same
    return 0;
}

void ZorvS_ApplyStopRequests(ZorvNode* list) {
    for (ZorvNode* n = list->next; n != list;) {
        ZorvNode* next = n->next;
        ZorvUnit* unit = ZVU_FromLink(n);
        if ((unit->zvu_Flags & ZVU_FLAG_STOP_REQUESTED) != 0) {
            ZVU_StopUnit(unit);
            unit->zvu_Flags &= static_cast<uint8_t>(~ZVU_FLAG_STOP_REQUESTED);
        }
        n = next;
    }
}

void ZorvS_TraceSample(float x) {
    // x * 32768 truncated toward zero, reduced to its low 16 bits as a signed
    // 16-bit number (out-of-range values wrap; a value that is not a number
    // traces as 0).
    const double scaled = std::trunc(static_cast<double>(x) * 32768.0);
    const double low = std::isfinite(scaled) ? std::fmod(scaled, 65536.0) : 0.0;
    const int32_t wrapped = static_cast<int32_t>(low) & 0xFFFF;
    const int32_t v = static_cast<int16_t>(static_cast<uint16_t>(wrapped));
    std::printf(" 0x%8x : ", static_cast<unsigned>(v));
    const int stars = (v >> 11) + 16;
    char bar[33];
    for (int i = 0; i < 32; ++i) bar[i] = i < stars ? '*' : '.';
    bar[32] = '\0';
    std::printf("%s", bar);
    std::fflush(stdout);
}

int32_t ZorvS_CountRunningUnits() {
    int32_t count = 0;
    for (ZorvNode& list : gZorvCompute.runLists) count += ZorvL_Count(&list);
    return count;
}
