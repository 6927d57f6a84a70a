// The timed command scheduler: a timing wheel of 256 buckets keyed by a hash
// of the tick, each bucket a ring list sorted by time (equal times in the
// order they were scheduled). Ticks compare by signed 32-bit difference, so
// ordering survives the wrap of the tick counter.
// Back only.
#include "back/back.h"
#include "core/bridge.h"
#include "core/commands.h"
#include "core/memory.h"
#include "core/things.h"
#include "data/queues.h"
#include "units/unit.h"

namespace {
// a - b as a signed 32-bit difference, without signed overflow.
int32_t TickDifference(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

int32_t NextTick(int32_t tick) { return static_cast<int32_t>(static_cast<uint32_t>(tick) + 1u); }

ZorvCommand* CommandOf(ZorvNode* node) { return reinterpret_cast<ZorvCommand*>(node); }

// The queue commands carry the unit's queue port storage in zvn_Port.
ZorvQueuePort* QueueOf(ZorvCommand* node) {
    return static_cast<ZorvQueuePort*>(const_cast<void*>(node->zvn_Port));
}
}  // namespace

int32_t ZorvS_SchedulerBucket(int32_t tick) {
    const uint32_t t = static_cast<uint32_t>(tick);
    return static_cast<int32_t>(((t >> 8) & 0xFF) ^ (t & 0xFF));
}

void ZorvS_InitScheduler(ZorvScheduler* scheduler, int32_t tick) {
    scheduler->now = tick;
    for (ZorvNode& bucket : scheduler->buckets) ZorvL_Init(&bucket);
}

void ZorvS_Schedule(ZorvScheduler* scheduler, int32_t time, ZorvCommand* node) {
    if (TickDifference(scheduler->now, time) > 0) time = scheduler->now;  // past: run at now
    node->zvn_Time = time;
    ZorvNode* bucket = &scheduler->buckets[ZorvS_SchedulerBucket(time)];
    // Search from the end, so commands posted in time order append at once.
    ZorvNode* position = bucket->prev;
    while (position != bucket && TickDifference(CommandOf(position)->zvn_Time, time) > 0) {
        position = position->prev;
    }
    ZorvL_InsertAfter(position, &node->zvn_Link);
}

void ZorvS_RunSchedulerTick(ZorvScheduler* scheduler) {
    ZorvNode* bucket = &scheduler->buckets[ZorvS_SchedulerBucket(scheduler->now)];
    while (!ZorvL_IsEmpty(bucket) && CommandOf(bucket->next)->zvn_Time == scheduler->now) {
        ZorvNode* node = ZorvL_RemoveFirst(bucket);
        ZorvS_ExecuteCommand(CommandOf(node));
    }
    scheduler->now = NextTick(scheduler->now);
}

void ZorvS_RunScheduler(ZorvScheduler* scheduler, int32_t tick) {
    while (TickDifference(tick, scheduler->now) >= 0) ZorvS_RunSchedulerTick(scheduler);
}

void ZorvS_FlushScheduler(ZorvScheduler* scheduler) {
    ZorvS_BackScope back;
    for (ZorvNode& bucket : scheduler->buckets) {
        while (ZorvNode* node = ZorvL_RemoveFirst(&bucket)) ZorvS_ExecuteCommand(CommandOf(node));
    }
}

int32_t ZorvS_ExecuteCommand(ZorvCommand* node) {
    ZorvUnit* unit = node->zvn_Unit;
    switch (node->zvn_Command) {
        case ZORV_CMD_SET_PORT:
            ZVU_ApplyPortValue(unit, static_cast<const ZorvPortDesc*>(node->zvn_Port), node->zvn_Part,
                               node->zvn_Value);
            break;
        case ZORV_CMD_START_UNIT: ZVU_StartUnit(unit); break;
        case ZORV_CMD_STOP_UNIT: ZVU_StopUnit(unit); break;
        case ZORV_CMD_CLEAR_QUEUE: ZVU_ClearQueue(QueueOf(node)); break;
        case ZORV_CMD_QUEUE_DATA: ZVU_AppendSegment(QueueOf(node), node->zvn_Segment); break;
        default: break;  // an unknown kind does nothing
    }
    if (unit != nullptr) ZorvS_ReleaseReference(&unit->zvu_Thing);
    ZorvS_ReturnToFront(&node->zvn_Link, ZORV_RETURN_COMMAND);
    return 0;
}
