// The kinds' limits (bench/kind_limit.h) compute what the ticks compute: for
// every kind, on every path this processor runs, units started as the
// benchmark starts them compute two sleeps by the limit and, from a fresh
// start, two sleeps by the engine's ticks; every output part of every unit
// and the stereo mix hold the same bits after each sleep. A limit that
// missed units, read the plan's batches wrong, called another batch compute
// than the planner's or gave units the wrong block of the mix would differ.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "back/back.h"
#include "bench/kind_limit.h"
#include "bench/kind_setup.h"
#include "core/memory.h"
#include "core/process.h"
#include "ugens/simd.h"
#include "units/unit.h"
#include "zorv.h"

namespace {

// Every output part of the running units in list order, then the mix.
std::vector<float> Snapshot(const std::vector<ZorvUnit*>& units) {
    std::vector<float> values;
    for (ZorvUnit* unit : units) {
        ZVU_ForEachOutputPart(unit, [&](ZorvOutputPart* part) {
            values.insert(values.end(), part->zvo_Values, part->zvo_Values + ZORV_BLOCK);
        });
    }
    values.insert(values.end(), gZorvBack.mixLeft, gZorvBack.mixLeft + ZORV_TICK_FRAMES);
    values.insert(values.end(), gZorvBack.mixRight, gZorvBack.mixRight + ZORV_TICK_FRAMES);
    return values;
}

// Sets every input part of every running unit to a value of its own (the
// benchmark's units keep their defaults, mostly 0, which would hide a unit
// given another unit's block or the mix's), then lets the values apply.
void SetEveryInput() {
    bench::Limit running;
    ASSERT_EQ(bench::ReadPlan(running), nullptr);
    int sets = 0;
    for (size_t i = 0; i < running.units.size(); ++i) {
        const ZorvUnit* unit = running.units[i];
        const ZorvUnitClass* cls = unit->zvu_Class;
        for (int p = 0; p < cls->zvc_NumPorts; ++p) {
            const ZorvPortDesc& port = cls->zvc_Ports[p];
            if (port.zvp_Kind != ZV_PORT_INPUT) continue;
            for (int part = 0; part < port.zvp_NumParts; ++part) {
                const double value = 0.05 + 0.37 * static_cast<double>((i * 7 + p * 3 + part) % 11) / 11.0;
                Zorv_SetPort(unit->zvu_Thing.zvt_Token, static_cast<int32_t>(port.zvp_Id), part, value);
                if (++sets % 256 == 0) Zorv_SleepForTicks(0);  // the FIFO holds 1024 commands
            }
        }
    }
    Zorv_SleepForTicks(0);
}

// Two sleeps of `count` units of the kind after the one that plans them,
// each by the limit or by the engine; the snapshot after each. What the
// limit found goes to `found`.
std::vector<std::vector<float>> Render(int32_t typeId, int count, bool byLimit, bench::Limit& found) {
    std::vector<std::vector<float>> snapshots;
    gZorvProcess.randomState = 0x2545F491u;  // the noise kinds draw the same values in both renders
    EXPECT_EQ(Zorv_Initialize(), 0);
    EXPECT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    const char* failed = bench::StartUnits(typeId, count);
    EXPECT_EQ(failed, nullptr) << failed;
    if (failed == nullptr) SetEveryInput();
    const char* unread = failed == nullptr ? bench::ReadPlan(found) : "not started";
    EXPECT_EQ(unread, nullptr) << unread;
    if (unread == nullptr) {
        EXPECT_EQ(static_cast<int>(found.units.size()), count);
        for (int sleep = 0; sleep < 2; ++sleep) {
            if (byLimit) {
                ZorvS_BackScope back;
                ZorvS_DenormalScope flushDenormals;
                bench::ComputeSleep(found);
            } else {
                Zorv_SleepForTicks(0);
            }
            snapshots.push_back(Snapshot(found.units));
        }
    }
    EXPECT_EQ(Zorv_Terminate(), 0);
    return snapshots;
}

class KindLimit : public ::testing::TestWithParam<ZVU_SimdPath> {
protected:
    void SetUp() override {
        if (!ZVU_SimdPathRuns(GetParam())) GTEST_SKIP() << "the processor does not run this path";
        const char* saved = std::getenv("ZORV_SIMD");
        if (saved != nullptr) saved_ = saved;
        hadSaved_ = saved != nullptr;
        setenv("ZORV_SIMD", ZVU_SimdPathName(GetParam()), 1);
    }
    void TearDown() override {
        if (hadSaved_) {
            setenv("ZORV_SIMD", saved_.c_str(), 1);
        } else {
            unsetenv("ZORV_SIMD");
        }
    }

private:
    std::string saved_;
    bool hadSaved_ = false;
};

TEST_P(KindLimit, ComputesWhatTheTicksCompute) {
    int withLanes = 0;
    for (const bench::KindName& kind : bench::kKindNames) {
        for (int count : {45, 100}) {  // batches of every size a kind makes, and units left alone
            SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(count) + " units");
            bench::Limit byLimit, byTicks;
            const auto limit = Render(static_cast<int32_t>(kind.typeId), count, true, byLimit);
            EXPECT_EQ(ZVU_ActiveSimdPath(), GetParam());
            const auto ticks = Render(static_cast<int32_t>(kind.typeId), count, false, byTicks);
            ASSERT_EQ(limit.size(), ticks.size());
            for (size_t s = 0; s < limit.size(); ++s) {
                ASSERT_EQ(limit[s].size(), ticks[s].size());
                EXPECT_EQ(std::memcmp(limit[s].data(), ticks[s].data(), limit[s].size() * sizeof(float)), 0)
                    << "after sleep " << s;
            }
            EXPECT_EQ(byLimit.calls.size(), byTicks.calls.size());
            EXPECT_EQ(byLimit.batched, byTicks.batched);
            if (byLimit.batched > 0) withLanes += 1;
        }
    }
    // The vector paths batch most kinds: the batches were compared too.
    if (GetParam() == ZVU_SIMD_AVX2 || GetParam() == ZVU_SIMD_AVX512) {
        EXPECT_GT(withLanes, 2 * 40);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, KindLimit,
                         ::testing::Values(ZVU_SIMD_SCALAR, ZVU_SIMD_SSE2, ZVU_SIMD_AVX2, ZVU_SIMD_AVX512),
                         [](const ::testing::TestParamInfo<ZVU_SimdPath>& info) {
                             return std::string(ZVU_SimdPathName(info.param));
                         });

}  // namespace
