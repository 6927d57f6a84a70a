// The reference's section on paths and the planner: how each kind computes
// on each dispatch path and what the batch planner may do with its units,
// read from the engine's own registration of every path's computes (the lane
// kinds the planner recognises units by) and from its table of what each
// kind shares.
#pragma once

#include <string>

// Front, on a started engine while no unit computes: puts each path's
// computes in turn, writes the section, and takes the processor's path
// again. False, with a message, when a path has lanes that no kind's
// compute reaches.
bool WriteLanes(std::string& out);
