// The back's dispatch of the front's messages: what each message kind of
// the FIFO does when the back drains it. Runs as the back; the handlers are
// given to the bridge at every fresh initialisation.
#include <cstdio>

#include "back/back.h"
#include "core/bridge.h"
#include "core/commands.h"
#include "core/things.h"

namespace {
void ScheduleCommand(void* record) {
    auto* node = static_cast<ZorvCommand*>(record);
    ZorvS_Schedule(&gZorvBack.scheduler, node->zvn_Time, node);
}

void ReleaseReference(void* record) { ZorvS_ReleaseReference(static_cast<ZorvThing*>(record)); }

// Printing is a debug feature, asked for by the caller.
void CountRunning(void* /*none*/) {
    std::printf("    Number of Audio   Units running = %d\n", ZorvS_CountRunningUnits());
    std::fflush(stdout);
}

// The back is past every pointer to the thing that a tick in progress may
// have loaded once it drains this message: hand the memory back.
void Retire(void* record) { ZorvS_ReturnToFront(&static_cast<ZorvThing*>(record)->zvt_Link, ZORV_RETURN_RETIRED); }
}  // namespace

void ZorvS_RegisterDispatch() {
    ZorvF_SetMessageHandler(ZORV_MSG_COMMAND, &ScheduleCommand);
    ZorvF_SetMessageHandler(ZORV_MSG_RELEASE, &ReleaseReference);
    ZorvF_SetMessageHandler(ZORV_MSG_COUNT_RUNNING, &CountRunning);
    ZorvF_SetMessageHandler(ZORV_MSG_RETIRE, &Retire);
}
