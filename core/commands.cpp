// Command nodes on the front. Front only, inside the host mutex.
#include "core/commands.h"

#include "core/bridge.h"
#include "core/front.h"
#include "core/memory.h"
#include "core/things.h"

namespace {
int32_t PoolCommand(ZorvNode* record) {
    ZorvF_GiveBack(&gZorvFront.zvf_FreeCommands, record);
    return 0;
}
}  // namespace

void ZorvF_RegisterCommandReturns() { ZorvF_SetReturnHandler(ZORV_RETURN_COMMAND, &PoolCommand); }

ZorvCommand* ZorvF_TakeCommand() {
    return reinterpret_cast<ZorvCommand*>(ZorvF_AllocateQueuedNode(&gZorvFront.zvf_FreeCommands, sizeof(ZorvCommand)));
}

// Only the links are reset; the other fields keep their last values, so the next taker must fill
// those its command uses.
void ZorvF_GiveBack(ZorvNode* pool, ZorvNode* node) {
    ZorvL_Init(node);
    ZorvL_InsertBefore(pool, node);
}

int32_t ZorvF_PostCommand(ZorvCommand* node) {
    ZorvThing* unit = reinterpret_cast<ZorvThing*>(node->zvn_Unit);
    // Taken before the post, so that the unit is already held when the back can first see the
    // node.
    ZorvF_TakeReference(unit);
    const int32_t posted = ZorvF_PostToBack(ZORV_MSG_COMMAND, node);
    if (posted != 0) {
        ZorvF_GiveBack(&gZorvFront.zvf_FreeCommands, &node->zvn_Link);
        // Uses the local pointer, since the node already belongs to the pool again.
        ZorvF_DropReference(unit);
    }
    return posted;
}
