/*
 * Builds the reference's table of how each described kind computes on every dispatch path.
 * WriteLanes installs one path's computes at a time, copies what every kind then has into a grid
 * indexed by kind and path, puts the chosen path back, and only then writes text. The installed
 * computes are shared engine state: the lookups through ClassOf, LaneKindOf and UnreachedLaneKind
 * give the answers of whichever path was put last, so they must run inside that loop. Cell and
 * PlannerMay turn the saved grid and the kind's sharing into wording.
 */
#include "docs/reference/lanes.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "back/back.h"
#include "docs/reference/descriptions.h"
#include "ugens/catalog.h"
#include "ugens/sharing.h"
#include "ugens/simd.h"
#include "units/unit.h"

namespace {

// What a kind has on one path.
struct PathLanes {
    ZorvComputeFunction single;  // its one-unit compute
    ZVU_LaneKind lanes;          // the lane kind its units are recognised in; width 0: none
};

// Null when no catalog class has this type id. The class returned is the live one, so its
// zvc_Compute is that of the path installed at the moment.
const ZorvUnitClass* ClassOf(uint32_t typeId) {
    for (const ZorvUnitClass* cls : ZorvCatalogClasses()) {
        if (cls->zvc_TypeId == typeId) return cls;
    }
    return nullptr;
}

// As the planner recognises a unit's lane kind: by its compute.
ZVU_LaneKind LaneKindOf(ZorvComputeFunction compute) {
    // An entry counts only with a width and a lanes function; the first whose one-unit compute
    // matches wins.
    for (const ZVU_LaneKind& kind : gZorvCompute.laneKinds) {
        if (kind.width > 0 && kind.lanes != nullptr && kind.single == compute) return kind;
    }
    // Width 0 is what Cell reads as computing alone.
    return ZVU_LaneKind{compute, 0, nullptr, nullptr, nullptr};
}

// A lane kind of the path that no kind's compute reaches, or -1.
int UnreachedLaneKind() {
    for (int k = 0; k < ZVU_LANE_KINDS; ++k) {
        const ZVU_LaneKind& kind = gZorvCompute.laneKinds[k];
        if (kind.width == 0 || kind.lanes == nullptr) continue;
        // A lane kind is reached when some catalog class currently has its one-unit compute.
        // Otherwise units could not be recognised for it, and its index goes back for the message.
        bool reached = false;
        for (const ZorvUnitClass* cls : ZorvCatalogClasses()) reached = reached || cls->zvc_Compute == kind.single;
        if (!reached) return k;
    }
    return -1;
}

// With width 8, pairs and runs, the cell reads "8, 16, up to N", N being ZVU_LONGEST_RUN. In the
// scalar column the compute is compared with itself, so "own compute" does not appear there.
std::string Cell(const PathLanes& path, ZorvComputeFunction scalar) {
    const bool own = path.single != scalar;
    const ZVU_LaneKind& kind = path.lanes;
    if (kind.width == 0) return own ? "alone, own compute" : "alone";
    std::string cell = std::to_string(kind.width);
    if (kind.pairs != nullptr) cell += ", " + std::to_string(2 * kind.width);
    if (kind.runs != nullptr) cell += ", up to " + std::to_string(ZVU_LONGEST_RUN);
    if (own) cell += "; own compute";
    return cell;
}

// What the planner may do with a kind's units, by what its compute shares.
const char* PlannerMay(uint8_t sharing) {
    switch (sharing) {
    case ZVU_SHARES_NOTHING: return "free to reorder and batch, across circuits";
    case ZVU_SHARES_MIX:
        return "kept in order with the other line outputs, batched with them in list order (the stereo mix)";
    case ZVU_SHARES_RANDOM: return "kept in order with the other users of the shared random generator";
    case ZVU_SHARES_RANDOM_IN_ORDER:
        return "kept in order with the other users of the shared random generator, batched in list order";
    case ZVU_SHARES_QUEUED_DATA: return "kept in order with every player and recorder (it writes queued data)";
    case ZVU_SHARES_READ_DATA:
        return "free to reorder and batch with other players, kept in order with recorders (it reads queued data)";
    // A sharing value without a case gets the strictest wording.
    default: return "kept in order with every unit";
    }
}

std::string Link(const char* name) {
    std::string anchor = name;
    // tolower needs a value in unsigned char's range, so a possibly negative char is cast first.
    for (char& c : anchor) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return "[" + std::string(name) + "](#" + anchor + ")";
}

void WriteIntroduction(std::string& out) {
    out += "## Paths, lanes and the planner\n\n";
    out +=
        "The engine computes on one of four dispatch paths, chosen at initialisation from the processor or\n"
        "forced with the environment variable `ZORV_SIMD`: `scalar`, `sse2`, `avx2` and `avx512` on x86-64\n"
        "(other processors take the scalar path). Every path gives the same bits. The batch planner orders\n"
        "each priority's run lists, circuits expanded, so that units of one kind from different voices and\n"
        "circuits compute together in batches. The table below is read from the engine's registration of\n"
        "each path's computes and from its table of what each kind shares.\n\n";
    out +=
        "- **A path's cell.** *alone*: each unit computes by itself, with the scalar path's compute.\n"
        "  Otherwise the sizes of the batches its units compute in: W units, 2W where the path has pairs,\n"
        "  and \"up to " +
        std::to_string(ZVU_LONGEST_RUN) +
        "\" where it has runs longer than 2W. *own compute*: a unit that computes by\n"
        "  itself takes a compute of the path's own.\n"
        "- **The planner.** Whatever its kind, a unit keeps its order with the units whose outputs it\n"
        "  reads and those that read its outputs; a bus's reader keeps its order with the bus's writers,\n"
        "  and the writers add into the bus in list order, batched or not. Beyond that, what the kind's\n"
        "  compute touches decides.\n\n";
}

}  // namespace

bool WriteLanes(std::string& out) {
    // The first index is the position in ReferenceKinds() and the second the path; both loops over
    // the kinds must count k alike.
    std::vector<std::array<PathLanes, ZVU_SIMD_PATHS>> paths(ReferenceKinds().size());
    bool complete = true;
    for (int p = 0; p < ZVU_SIMD_PATHS; ++p) {
        // Must come before the lookups below, which read the computes this call installs.
        ZVU_PutPathComputes(static_cast<ZVU_SimdPath>(p));
        const int unreached = UnreachedLaneKind();
        if (unreached >= 0) {
            std::fprintf(stderr, "zorv_unitref: lane kind %d on the %s path belongs to no kind\n", unreached,
                         ZVU_SimdPathName(static_cast<ZVU_SimdPath>(p)));
            complete = false;
        }
        size_t k = 0;
        for (const KindText& text : ReferenceKinds()) {
            const ZorvUnitClass* cls = ClassOf(text.typeId);
            // Copied by value, because the next turn of the loop replaces the class's compute.
            if (cls != nullptr) paths[k][p] = PathLanes{cls->zvc_Compute, LaneKindOf(cls->zvc_Compute)};
            ++k;
        }
    }
    // The loop leaves the last path's computes installed; the caller goes on to measure the
    // engine, so a path must be chosen again first.
    ZVU_UseSimdPath(ZVU_ChooseSimdPath());

    WriteIntroduction(out);
    out += "| Kind |";
    for (int p = 0; p < ZVU_SIMD_PATHS; ++p) {
        out += std::string(" ") + ZVU_SimdPathName(static_cast<ZVU_SimdPath>(p)) + " |";
    }
    // Six columns: the kind, four paths and the planner. A change in ZVU_SIMD_PATHS needs a
    // matching separator here.
    out += " The planner |\n|---|---|---|---|---|---|\n";
    size_t k = 0;
    for (const KindText& text : ReferenceKinds()) {
        out += "| " + Link(text.name) + " |";
        for (int p = 0; p < ZVU_SIMD_PATHS; ++p) {
            out += " " + Cell(paths[k][p], paths[k][ZVU_SIMD_SCALAR].single) + " |";
        }
        out += std::string(" ") + PlannerMay(ZVU_KindSharing(text.typeId)) + " |\n";
        ++k;
    }
    out += "\n";
    return complete;
}
