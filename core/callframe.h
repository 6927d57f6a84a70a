// The call frame that every state-changing call follows:
//   1. initialised check (-73);
//   2. enter the host mutex (-83 without a host, -80 on a second entry by the
//      same thread);
//   3. collect from the back: a pending back error, or the release of every
//      returned record (which may free things); either failure is the result;
//   4. (the caller) validate and act;
//   5. leave the host mutex on every path that entered it.
// Front only.
#pragma once

#include <cstdint>

class ZorvCallFrame {
public:
    // Steps 1 to 3. The mutex stays held only when they all succeed.
    ZorvCallFrame();
    // Only steps 1 and 2: for calls that must not collect from the back.
    struct NoCollect {};
    explicit ZorvCallFrame(NoCollect);
    ~ZorvCallFrame() { leave(); }
    ZorvCallFrame(const ZorvCallFrame&) = delete;
    ZorvCallFrame& operator=(const ZorvCallFrame&) = delete;

    bool entered() const { return status_ == 0; }
    int32_t status() const { return status_; }
    // Step 5, early; the destructor then does nothing.
    void leave();

private:
    int32_t status_;
    bool locked_ = false;
};

// Step 1 alone.
bool ZorvF_IsInitialized();

// How step 2 enters and step 5 leaves the host mutex: the host installs its
// lock at its creation, as it installs the wait for room of the bridge, and
// leaves it installed (its lock refuses with -83 once the host is gone).
// Without a lock installed step 2 fails with -83: there is no host.
// Front, inside the host's creation.
struct ZorvHostLock {
    int32_t (*lock)();
    int32_t (*unlock)();
};
void ZorvF_InstallHostLock(ZorvHostLock lock);
