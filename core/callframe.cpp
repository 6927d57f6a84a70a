// The call frame of the front's state-changing calls. Front only.
#include "core/callframe.h"

#include "core/atomic.h"
#include "core/bridge.h"
#include "core/front.h"
#include "core/things.h"
#include "zorv.h"

namespace {
// Read by every caller's thread, so each pointer is one atomic word. Not
// reset by initialisation: the host installs the same lock every time.
ZorvHostLock gHostLock{nullptr, nullptr};

int32_t EnterHost() {
    int32_t (*lock)() = ZorvA_Load(gHostLock.lock);
    return lock != nullptr ? lock() : ZORV_ERR_HOST_INIT;
}

int32_t LeaveHost() {
    int32_t (*unlock)() = ZorvA_Load(gHostLock.unlock);
    return unlock != nullptr ? unlock() : ZORV_ERR_HOST_INIT;
}
}  // namespace

void ZorvF_InstallHostLock(ZorvHostLock lock) {
    ZorvA_Store(gHostLock.lock, lock.lock);
    ZorvA_Store(gHostLock.unlock, lock.unlock);
}

bool ZorvF_IsInitialized() { return gZorvFront.zvf_InitCount > 0; }

ZorvCallFrame::ZorvCallFrame(NoCollect) : status_(0) {
    if (!ZorvF_IsInitialized()) {
        status_ = ZORV_ERR_NOT_INITIALIZED;
        return;
    }
    status_ = EnterHost();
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
    LeaveHost();
}
