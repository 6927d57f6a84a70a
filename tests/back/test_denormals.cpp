// Ticks compute with denormals flushed to zero, and the caller's own
// floating-point mode is restored after them.
#include <gtest/gtest.h>
#if defined(__x86_64__) || defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <cfloat>
#include <cstdint>

#include "core/commands.h"
#include "tests/support/engine.h"
#include "zorv.h"

namespace {
float gSeen = -1.0f;
volatile float gTiny = FLT_MIN;  // the smallest normal float

void ComputeTinyProduct(ZorvUnit*) { gSeen = gTiny * 0.5f; }  // a denormal result unless flushed

// The thread's floating-point mode, and its flush bits.
#if defined(__x86_64__) || defined(__SSE__)
uint64_t ReadMode() { return _mm_getcsr() & ~0x3Fu; }  // the low six bits are sticky exception flags
constexpr uint64_t kFlushBits = 0x8040;
#elif defined(__aarch64__)
uint64_t ReadMode() {
    uint64_t value;
    asm volatile("mrs %0, fpcr" : "=r"(value));
    return value;
}
constexpr uint64_t kFlushBits = uint64_t{1} << 24;
#endif

ZorvUnitClass gTinyClass = {nullptr, 0x7E57DE40, sizeof(ZorvUnit), 0, nullptr, nullptr, nullptr, &ComputeTinyProduct};
}  // namespace

using DenormalTest = zorv_test::EngineTest;

TEST_F(DenormalTest, TicksFlushDenormalsAndRestoreTheCallersMode) {
    StartNonRealTime();
    const int32_t token = ZorvF_CreateThing(sizeof(ZorvUnit), ZORV_THING_UNIT);
    auto* unit = reinterpret_cast<ZorvUnit*>(ZorvF_FindThing(token));
    unit->zvu_Class = &gTinyClass;
    unit->zvu_Compute = &ComputeTinyProduct;
    unit->zvu_Priority = 1;
    ASSERT_EQ(zorv_test::PostCommand(ZORV_CMD_START_UNIT, 0, unit), 0);

    ASSERT_NE(gTiny * 0.5f, 0.0f) << "outside the ticks the product is a denormal";
    const uint64_t before = ReadMode();
    ASSERT_EQ(before & kFlushBits, 0u) << "the test thread starts without flush-to-zero";
    ASSERT_EQ(Zorv_SleepUntilTick(0), 0);
    EXPECT_EQ(gSeen, 0.0f) << "inside a tick the denormal is flushed";
    EXPECT_EQ(ReadMode(), before) << "the caller's mode is restored";
    EXPECT_NE(gTiny * 0.5f, 0.0f);
}
