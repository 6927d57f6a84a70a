/*
 * Puts a recording unit into the engine and drives commands and ticks directly. CreateProbe ties a
 * new record to gProbeClass, which leads the engine to ComputeProbe when it computes that unit.
 * PostCommand queues work, and RunOneTick then computes one tick and hands back its output.
 */
#include "core/commands.h"
#include "tests/support/engine.h"

#include <cstddef>

#include "core/memory.h"
#include "host/host.h"

namespace zorv_test {
namespace {
void ComputeProbe(ZorvUnit* unit) {
    // The cast relies on `unit` being the first member of ProbeUnit.
    auto* probe = reinterpret_cast<ProbeUnit*>(unit);
    probe->computed += 1;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        gZorvCompute.mixLeftBlock[i] += probe->mixValue;
        gZorvCompute.mixRightBlock[i] += probe->mixValue;
    }
    if (probe->order != nullptr) probe->order->push_back(probe->tag);
    // Equality asks for the stop once: with stopAfter 3 the third block asks, a fourth does not.
    if (probe->stopAfter > 0 && probe->computed == probe->stopAfter) ZVU_RequestStop(unit);
}
}  // namespace

ZorvUnitClass gProbeClass = {nullptr, 0x7E57, sizeof(ProbeUnit), 0, nullptr, nullptr, nullptr, &ComputeProbe};

void ExpectHostMutexFree() {
    ASSERT_NE(gZorvHost, nullptr);
    // This fatal check returns before the lock below is tried on a mutex still held.
    ASSERT_EQ(gZorvHost->zvh_Held, 0) << "host mutex left held";
    EXPECT_EQ(ZVHost_Lock(), 0);
    EXPECT_EQ(ZVHost_Unlock(), 0);
}

ProbeUnit* CreateProbe(int tag, std::vector<int>* order) {
    const int32_t token = ZorvF_CreateThing(sizeof(ProbeUnit), ZORV_THING_UNIT);
    EXPECT_GT(token, 0);
    auto* probe = reinterpret_cast<ProbeUnit*>(ZorvF_FindThing(token));
    probe->unit.zvu_Class = &gProbeClass;
    probe->unit.zvu_Compute = gProbeClass.zvc_Compute;
    probe->unit.zvu_Priority = 1;
    probe->tag = tag;
    probe->order = order;
    return probe;
}

int32_t PostCommand(int8_t kind, int32_t time, ZorvUnit* unit) {
    ZorvCommand* node = ZorvF_TakeCommand();
    if (node == nullptr) return ZORV_ERR_MEMORY;
    node->zvn_Command = kind;
    node->zvn_Time = time;
    node->zvn_Unit = unit;
    if (unit == nullptr) return ZorvF_PostToBack(ZORV_MSG_COMMAND, node);
    return ZorvF_PostCommand(node);
}

std::vector<int16_t> RunOneTick(const int16_t* input) {
    // The fill makes a sample the tick leaves unwritten read 21845 instead of passing for silence.
    std::vector<int16_t> frames(2 * ZORV_TICK_FRAMES, int16_t{0x5555});
    ZorvS_Tick(input, frames.data());
    return frames;
}

}  // namespace zorv_test
