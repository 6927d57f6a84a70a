// Things on the front: the token table, creating, finding and deleting
// things, the front's references, and freeing and retiring records
// (back/references.cpp releases the back's). Front only.
#include "core/things.h"

#include "core/atomic.h"
#include "core/bridge.h"
#include "core/callframe.h"
#include "core/front.h"
#include "core/memory.h"
#include "core/process.h"
#include "zorv.h"

namespace {
constexpr int32_t kSlotMask = 0xFFFF;

// By thing type (ZORV_THING_...). Front only; not reset by initialisation,
// since every fresh one registers the same handlers again.
constexpr uint8_t kThingTypes = 4;
ZorvThingRelease gThingReleases[kThingTypes] = {};

// A type beyond the table gets an empty record, so callers test each of the two pointers before
// calling it.
ZorvThingRelease ReleaseOf(const ZorvThing* thing) {
    return thing->zvt_Type < kThingTypes ? gThingReleases[thing->zvt_Type] : ZorvThingRelease{};
}
constexpr int32_t kGenerationMask = 0x7FFF;

int32_t SlotOf(int32_t token) { return token & kSlotMask; }

// The cast from node to thing holds only because zvt_Link is the first member of ZorvThing. The
// default reachableByBack applies here, so the record makes a second trip, as a retirement, before
// its memory is freed.
int32_t FreeReturnedThing(ZorvNode* record) { return ZorvF_FreeThing(reinterpret_cast<ZorvThing*>(record)); }

int32_t FreeReturnedRetired(ZorvNode* record) {
    ZorvF_FreeRetired(reinterpret_cast<ZorvThing*>(record));
    return 0;
}
}  // namespace

int32_t ZorvF_CreateThing(int32_t size, uint8_t type) { return ZorvF_CreateThingAt(size, type, 0); }

int32_t ZorvF_CreateThingAt(int32_t size, uint8_t type, uint8_t offset) {
    // Takes the lowest free slot. Nothing has been allocated or counted yet when the table turns
    // out to be full.
    int32_t slot = 0;
    while (slot < ZORV_MAX_THINGS && gZorvFront.zvf_Things[slot] != nullptr) ++slot;
    if (slot == ZORV_MAX_THINGS) return ZORV_ERR_TOO_MANY_TOKENS;

    // The record starts offset bytes into the block; zvt_Offset keeps that distance so that
    // ZorvF_FreeRetired can find the block's start again.
    auto* block = static_cast<uint8_t*>(ZorvF_AllocateLines(size + offset, "ZorvF_CreateThing"));
    if (block == nullptr) return ZORV_ERR_MEMORY;
    auto* thing = reinterpret_cast<ZorvThing*>(block + offset);
    thing->zvt_Offset = offset;
    ZorvL_Init(&thing->zvt_Link);
    // This first reference is the creator's, the one ZorvF_DeleteThing gives up through its
    // release message.
    thing->zvt_RefsTaken = 1;
    thing->zvt_RefsOutstanding = 1;
    thing->zvt_Type = type;

    // After 0x7FFF the masked sum is 0 and becomes 1. A generation of 0 would give slot 0 the
    // token 0, which ZorvF_FindThing rejects. Slot 5 with generation 3 gives 0x00030005.
    int32_t generation = (gZorvProcess.generations[slot] + 1) & kGenerationMask;
    if (generation == 0) generation = 1;
    const int32_t token = slot | (generation << 16);
    thing->zvt_Token = token;
    gZorvProcess.generations[slot] = static_cast<uint16_t>(generation);
    gZorvFront.zvf_Things[slot] = thing;
    ZorvA_StoreRelaxed(gZorvFront.zvf_ThingCount, gZorvFront.zvf_ThingCount + 1);  // read without the mutex
    return token;
}

ZorvThing* ZorvF_FindThing(int32_t token) {
    if (token <= 0) return nullptr;
    const int32_t slot = SlotOf(token);
    // The mask lets through slots up to 65535, so a made-up token must be stopped before it
    // indexes the table.
    if (slot >= ZORV_MAX_THINGS) return nullptr;
    ZorvThing* thing = gZorvFront.zvf_Things[slot];
    if (thing == nullptr) return nullptr;
    // Once slot 5 is reused with generation 4, the old token 0x00030005 fails here instead of
    // naming the new thing.
    if (((token >> 16) & kGenerationMask) != gZorvProcess.generations[slot]) return nullptr;
    return thing;
}

ZorvThing* ZorvF_FindThingOfType(int32_t token, uint8_t type) {
    ZorvThing* thing = ZorvF_FindThing(token);
    return (thing != nullptr && thing->zvt_Type == type) ? thing : nullptr;
}

int32_t ZorvF_DeleteThing(ZorvThing* thing) {
    // Room is secured before anything changes, since an emptied slot could not be undone for the
    // caller.
    const int32_t room = ZorvF_MakeRoomToPost();
    if (room != 0) return room;  // the token stays valid: a later delete can succeed
    gZorvFront.zvf_Things[SlotOf(thing->zvt_Token)] = nullptr;
    // With the token at 0, the later ZorvF_FreeThing leaves the slot alone, which may hold a newer
    // thing by then. The thing count falls only there, so a deleted thing that is still referenced
    // stays counted.
    thing->zvt_Token = 0;
    return ZorvF_PostToBack(ZORV_MSG_RELEASE, thing);
}

void ZorvF_TakeReference(ZorvThing* thing) {
    // A separate load and store suffice because one side alone writes this counter; the
    // outstanding count needs the atomic change.
    ZorvA_StoreRelaxed(thing->zvt_RefsTaken, thing->zvt_RefsTaken + 1);
    ZorvA_ChangeOutstanding(thing, +1);
}

int32_t ZorvF_DropReference(ZorvThing* thing) {
    // The front takes back its own count, as zvt_RefsReleased belongs to the back.
    ZorvA_StoreRelaxed(thing->zvt_RefsTaken, thing->zvt_RefsTaken - 1);
    if (ZorvA_ChangeOutstanding(thing, -1) <= 0) ZorvF_FreeThing(thing);
    return 0;
}

void ZorvF_SetThingRelease(uint8_t type, ZorvThingRelease release) {
    if (type < kThingTypes) gThingReleases[type] = release;
}

int32_t ZorvF_FreeThing(ZorvThing* thing, bool reachableByBack) {
    int32_t result = 0;
    // Runs first, while the record is still whole; its error is passed on but does not stop the
    // freeing.
    if (const auto release = ReleaseOf(thing).release) result = release(thing);
    // Still set when the thing goes without ZorvF_DeleteThing, as after a failed creation.
    if (thing->zvt_Token != 0) gZorvFront.zvf_Things[SlotOf(thing->zvt_Token)] = nullptr;
    ZorvA_StoreRelaxed(gZorvFront.zvf_ThingCount, gZorvFront.zvf_ThingCount - 1);
    if (reachableByBack) {
        ZorvF_RetireThing(thing);
    } else {
        ZorvF_FreeRetired(thing);
    }
    return result;
}

void ZorvF_ClearThings() {
    // Forgets the pointers without freeing any record.
    for (ZorvThing*& slot : gZorvFront.zvf_Things) slot = nullptr;
    ZorvA_StoreRelaxed(gZorvFront.zvf_ThingCount, 0);
}

void ZorvF_RegisterThingReturns() {
    ZorvF_SetReturnHandler(ZORV_RETURN_THING, &FreeReturnedThing);
    ZorvF_SetReturnHandler(ZORV_RETURN_RETIRED, &FreeReturnedRetired);
}

void ZorvF_SetBackGone(bool gone) { gZorvFront.zvf_BackGone = gone; }

void ZorvF_RetireThing(ZorvThing* thing) {
    // The link must be on no list by now, as inserting overwrites both its pointers without
    // unlinking it. Joining at the end lets things already waiting go first.
    ZorvL_InsertBefore(&gZorvFront.zvf_Retiring, &thing->zvt_Link);
    ZorvF_RetirePending();
}

int32_t ZorvF_RetirePending() {
    ZorvNode* waiting = &gZorvFront.zvf_Retiring;
    int32_t retired = 0;
    while (!ZorvL_IsEmpty(waiting)) {
        auto* thing = reinterpret_cast<ZorvThing*>(waiting->next);
        // Checked before unlinking, so a thing that cannot be posted keeps its place at the head.
        if (!gZorvFront.zvf_BackGone && ZorvF_MakeRoomToPost() != 0) break;  // it waits for a later call
        // Unlinking writes to the record, so it must come before the record is freed or handed
        // over.
        ZorvL_Remove(&thing->zvt_Link);
        if (gZorvFront.zvf_BackGone) {
            ZorvF_FreeRetired(thing);
        } else {
            ZorvF_PostToBack(ZORV_MSG_RETIRE, thing);  // the room is there
        }
        ++retired;
    }
    return retired;
}

void ZorvF_FreeRetired(ZorvThing* thing) {
    // The contents go first, since the callback needs the record to find them.
    if (const auto freeContents = ReleaseOf(thing).freeContents) freeContents(thing);
    ZorvF_FreeMemory(reinterpret_cast<uint8_t*>(thing) - thing->zvt_Offset);
}

int32_t ZorvF_RefsTaken(ZorvThing* thing) { return ZorvA_LoadRelaxed(thing->zvt_RefsTaken); }
int32_t ZorvF_RefsReleased(ZorvThing* thing) { return ZorvA_LoadRelaxed(thing->zvt_RefsReleased); }

extern "C" int32_t Zorv_Delete(int32_t token) {
    ZorvCallFrame frame;
    if (!frame.entered()) return frame.status();
    // A second delete of the same token finds the slot empty, or a newer generation in it, and
    // ends as an invalid token.
    ZorvThing* thing = ZorvF_FindThing(token);
    if (thing == nullptr) return ZORV_ERR_INVALID_TOKEN;
    return ZorvF_DeleteThing(thing);
}
