// Command nodes on the front: taking one from its pool, giving one back
// unused, and posting a filled one for its unit. Front only, inside the host
// mutex.
#pragma once

#include "core/bridge.h"

// A command node from the pool (none when it cannot be allocated), and a
// node given back to its pool unused.
ZorvCommand* ZorvF_TakeCommand();
void ZorvF_GiveBack(ZorvNode* pool, ZorvNode* node);
// The post takes the node's reference on the unit; when it fails, the node
// goes back to its pool and the reference is dropped again, so a failed post
// leaves everything as it was.
int32_t ZorvF_PostCommand(ZorvCommand* node);
