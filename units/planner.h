// The plan of the run lists: in which order, and in which batches, the back
// computes their units.
//
// Each run list is flattened in list order, every circuit expanded into its
// members in member order (circuits within circuits too), so the circuits of
// one priority plan together. Two units of that sequence keep their
// relative order exactly where:
//   - a later one reads an output of an earlier one: the earlier computes
//     first, never in the same batch;
//   - an earlier one reads an output of a later one: it must see that unit's
//     last block, so it computes first or in the same batch (a batch reads
//     all its inputs before it writes its outputs);
//   - both add into one sum (bus writers into a bus, line outputs into the
//     mix): the earlier first, or both in one batch, which adds in list
//     order;
//   - both touch the same bus as its reader and a writer, the same shared
//     state (ZVU_SHARES_... in units/unit.h; queued data where one of them
//     writes into it: players that only read keep no order among
//     themselves), or one of them is of a kind that may touch anything: the
//     earlier first.
// Every constraint runs from an earlier to a later unit, so they form an
// acyclic graph, and any order that keeps them computes the same bits as
// the list order. The schedule is a list scheduling: all ready units without
// lanes first, then a batch: the largest its kind makes (a pair, or a run of
// sums; a run that would leave fewer units of its kind behind than a batch
// holds leaves a batch's worth), of the kind whose longest-queued ready unit
// is listed first. For voices listed voice after voice that is the next
// stage of the voices just computed: the plan takes a batch of voices
// through every stage of theirs, then the next batch of voices, while the
// blocks they pass on are still in the cache. When no kind has that many, a
// batch of the kind with the most ready units, as wide as it has lanes, and
// again; when no kind has enough for a batch, the ready units of one kind
// compute alone.
//
// The plan is made on the back, in fixed records, at the first pass after
// anything it depends on changed (the plan generation, units/batches.h), for
// all three run lists at once; a list too large for the records computes in
// list order, unit by unit. Where only starts and stops changed it, the last
// plan is changed instead (units/planner.cpp): a start plans its units after
// those of its list, a stop takes its units out, and the batches that lose
// none keep what they keep from block to block. A pass runs the plan it began with: the front
// may connect while a pass runs (the pass then reads the new block and the
// next pass plans anew).
#pragma once

#include <cstdint>

#include "core/ringlist.h"
#include "units/unit.h"

// The units of all run lists, circuits expanded, that a plan holds at most;
// constraints and output parts in proportion.
constexpr int32_t ZVU_PLAN_UNITS = 32768;
constexpr int32_t ZVU_PLAN_EDGES = 4 * ZVU_PLAN_UNITS;
constexpr int32_t ZVU_PLAN_OUTPUTS = 2 * ZVU_PLAN_UNITS;
constexpr int32_t ZVU_PLAN_SUMS = ZVU_PLAN_UNITS / 4;  // buses and other shared things

// Back: plans the run lists anew when the plan generation has changed.
void ZVU_PreparePlans();
// Back, in place of ZVU_ChangePlans: a unit was started onto the run list of
// `priority` (at its end), or was stopped; the next plan changes the last
// one by them where it can.
void ZVU_NoteStart(ZorvUnit* unit, int priority);
void ZVU_NoteStop(ZorvUnit* unit);
// Back: computes one block of a run list by its plan (list order for a list
// that is not one of the run lists, or did not fit).
void ZVU_RunPlan(ZorvNode* list);

// Tests: every run list computes in list order, unit by unit, without a
// plan (what every plan must compute the same bits as), or again by plans.
void ZVU_PlanInListOrder(bool listOrder);

// What the plan of a run list holds (for tests and benchmarks).
struct ZVU_PlanShape {
    int32_t units;     // computed, circuits expanded
    int32_t steps;     // single computes and batches
    int32_t batches;   // batches of two or more units
    int32_t batched;   // units in them
    bool listOrder;    // did not fit: list order, unit by unit
};
ZVU_PlanShape ZVU_PlanShapeOf(int priority);
// The units of step `step` of the plan of a run list, in the order they
// compute (for tests); their number, 0 past the last step. `batch`: they
// compute as one batch (else the one unit computes alone).
int32_t ZVU_PlanStepOf(int priority, int32_t step, ZorvUnit* const** units, bool* batch);
// The plans made since the initialisation by changing the last one with its
// starts and stops (for tests and benchmarks).
uint64_t ZVU_PlansChanged();

// Front, at a fresh initialisation: makes the plan empty; at the first one of
// the process it touches the plan's records, so that the back's first plan
// never waits for the system to map a page.
void ZVU_InitPlans();
