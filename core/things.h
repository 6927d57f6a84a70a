// Things: every engine object a caller can name (unit, circuit, sample,
// envelope, table) is a zero-filled heap record that starts with the thing
// header, addressed by a 32-bit token.
//
// Token: slot index in bits 0..15 (below 1024), the slot's generation at
// creation in bits 16..30 (1..32767), bit 31 clear.
//
// References: every holder of a pointer to a thing other than the token table
// holds one reference. zvt_RefsTaken is changed only by the front and
// zvt_RefsReleased only by the back, so neither side writes the other's
// counter. The decision to free is made on zvt_RefsOutstanding (taken minus
// released), which both sides change with one atomic read-modify-write each:
// the side whose change brings it to 0 is the only one that saw the last
// reference go, and it alone frees (front) or hands the record to the front
// for freeing (back). A side whose change leaves it above 0 never touches the
// record again in that operation.
//
// Shared: the thing record, and the operations of both sides, each marked.
#pragma once

#include <cstdint>

#include "core/atomic.h"
#include "core/ringlist.h"

enum : uint8_t {
    ZORV_THING_UNIT = 0,
    ZORV_THING_SAMPLE = 1,
    ZORV_THING_ENVELOPE = 2,
    ZORV_THING_TABLE = 3,
};

struct ZorvThing {
    ZorvNode zvt_Link;           // a run list or a circuit's member list
    int32_t zvt_Token;           // 0 after deletion
    int32_t zvt_RefsTaken;       // front only; 1 at creation
    int32_t zvt_RefsReleased;    // back only; 0 at creation
    int32_t zvt_RefsOutstanding; // taken - released; both sides, atomically
    uint8_t zvt_Type;
    uint8_t zvt_Offset;          // of the record within its allocation
};

// Both sides: the one atomic change each side makes to zvt_RefsOutstanding.
// Returns the count of references still outstanding after this change.
inline int32_t ZorvA_ChangeOutstanding(ZorvThing* thing, int32_t delta) {
    return ZorvA_FetchAdd(thing->zvt_RefsOutstanding, delta) + delta;
}

// What the owner of a type of thing does as one of its things goes, given
// by that owner at a fresh initialisation (the units for units, the data
// things for theirs): release runs when the last reference is gone, before
// the record is retired (a unit leaves its connections; 0 or an error);
// freeContents runs just before the record's memory is freed (a data
// thing's frames). Either may be none.
struct ZorvThingRelease {
    int32_t (*release)(ZorvThing* thing);
    void (*freeContents)(ZorvThing* thing);
};
// Front, at a fresh initialisation; a type above the table is ignored.
void ZorvF_SetThingRelease(uint8_t type, ZorvThingRelease release);

// Front, inside the host mutex unless stated.
int32_t ZorvF_CreateThing(int32_t size, uint8_t type);
int32_t ZorvF_CreateThingAt(int32_t size, uint8_t type, uint8_t offset);
ZorvThing* ZorvF_FindThing(int32_t token);
ZorvThing* ZorvF_FindThingOfType(int32_t token, uint8_t type);
// Empties the slot at once and posts the release of the creator's reference;
// when the release cannot be posted, the thing stays as it was.
int32_t ZorvF_DeleteThing(ZorvThing* thing);
// A reference for a new holder (a command node, a segment, a circuit, a unit).
void ZorvF_TakeReference(ZorvThing* thing);
// Drops a reference the front holds; frees the record when it was the last.
int32_t ZorvF_DropReference(ZorvThing* thing);
// The type-specific finalisation, then the record itself: retired through
// the back (see ZorvF_RetireThing), or freed at once when the back never
// had a way to reach it (a unit whose creation failed).
int32_t ZorvF_FreeThing(ZorvThing* thing, bool reachableByBack = true);
// Empties the token table (fresh initialisation).
void ZorvF_ClearThings();
// Gives the bridge what the front does with a thing the back returns: a
// thing whose last reference the back released is freed (retired), and a
// retired thing's memory is freed. At a fresh initialisation.
void ZorvF_RegisterThingReturns();
// A thing whose last reference is gone may still be read or written by a
// compute of the tick in progress, through a pointer loaded before its
// connections were switched away. Its memory goes to the back first and is
// freed when the back returns it: by then every tick that could have loaded
// such a pointer has finished, and later ticks see the switched pointers.
// When the retirement cannot be posted (in real time the stream stalled
// with the FIFO full) the back may still reach the record: it waits on a
// front list, and every later call frame posts what waits there, in order,
// until a post fails. After the final teardown's back is gone they are freed.
void ZorvF_RetireThing(ZorvThing* thing);
int32_t ZorvF_RetirePending();
void ZorvF_FreeRetired(ZorvThing* thing);
// At the final teardown no back runs any more: retiring frees at once.
void ZorvF_SetBackGone(bool gone);

// Back: releases a reference the back holds; the last one stops a unit and
// hands the record to the front with return kind 2.
void ZorvS_ReleaseReference(ZorvThing* thing);

// Observers for tests and the debug dump.
int32_t ZorvF_RefsTaken(ZorvThing* thing);
int32_t ZorvF_RefsReleased(ZorvThing* thing);
