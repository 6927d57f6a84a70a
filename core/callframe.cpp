// The call frame of the front's state-changing calls. Front only.
#include "core/callframe.h"

#include "core/bridge.h"
#include "core/front.h"
#include "core/things.h"
#include "host/host.h"
#include "zorv.h"

bool ZorvF_IsInitialized() { return gZorvFront.zvf_InitCount > 0; }

ZorvCallFrame::ZorvCallFrame(NoCollect) : status_(0) {
    if (!ZorvF_IsInitialized()) {
        status_ = ZORV_ERR_NOT_INITIALIZED;
        return;
    }
    status_ = ZVHost_Lock();
    locked_ = status_ == 0;
}

ZorvCallFrame::ZorvCallFrame() : ZorvCallFrame(NoCollect{}) {
    if (!locked_) return;
    status_ = ZorvF_DrainReturnList();
    if (status_ != 0) {
        leave();
        return;
    }
    ZorvF_RetirePending();  // records a stalled stream kept from retiring
}

void ZorvCallFrame::leave() {
    if (!locked_) return;
    locked_ = false;
    ZVHost_Unlock();
}
