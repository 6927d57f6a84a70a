#!/usr/bin/env bash
# Moves code onto the compute state (units/compute.h): what the running units
# and their computes share, which used to sit in the back's record gZorvBack.
#
# Renames the fields that moved (gZorvBack.laneKinds -> gZorvCompute.laneKinds,
# ...) and the stop request (ZorvS_RequestStop -> ZVU_RequestStop) in every
# source of the engine, its tests, benchmarks, examples and tools; in units/
# and ugens/ the include of back/back.h becomes one of units/compute.h (those
# folders sit below back/). Also one prefix per meaning: the bridge's rings
# that both sides call (the FIFO and the return list) are ZorvR_, no longer
# ZorvS_ (the back's); the bridge's set-up, a front call, is ZorvF_; the
# process record's two zvf_ fields lose the front's prefix, as its other
# fields have none. Safe to run again: a file already moved is left as it
# is. Run from anywhere: bash scripts/layers_rename.sh [root]
set -euo pipefail

root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

fields=(runLists mixLeftBlock mixRightBlock inputLeftBlock inputRightBlock scratchBlock
        sawMulti triangleMulti simdPath laneKinds laneStates stopRequests)

expressions=()
for field in "${fields[@]}"; do
    expressions+=(-e "s/\\bgZorvBack\\.${field}\\b/gZorvCompute.${field}/g")
done
expressions+=(-e 's/\bZorvS_RequestStop\b/ZVU_RequestStop/g')
for ring in FifoInit FifoIsFull FifoIsEmpty FifoWriteSlot FifoReadSlot FifoAdvanceWrite FifoAdvanceRead \
            QueueInit QueueAppend QueuePop ReturnKindOf; do
    expressions+=(-e "s/\\bZorvS_${ring}\\b/ZorvR_${ring}/g")
done
expressions+=(-e 's/\bZorvS_InitBridge\b/ZorvF_InitBridge/g')
expressions+=(-e 's/\bzvf_Generations\b/generations/g' -e 's/\bzvf_TraceLine\b/traceLine/g')

sources() {
    find core units data ugens back host engine java tests bench examples docs \
        -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.cc' \) 2>/dev/null
}

sources | while read -r file; do
    if grep -qE 'gZorvBack\.|ZorvS_|zvf_Generations|zvf_TraceLine' "$file"; then
        sed -i -E "${expressions[@]}" "$file"
    fi
done

# units/ and ugens/: the compute state instead of the back; a second include
# of it (a file that had both) goes.
find units ugens -type f \( -name '*.cpp' -o -name '*.h' \) | while read -r file; do
    if grep -q '^#include "back/back.h"' "$file"; then
        sed -i 's|^#include "back/back.h"|#include "units/compute.h"|' "$file"
        awk '$0 == "#include \"units/compute.h\"" { if (seen++) next } { print }' "$file" > "$file.layers" &&
            cat "$file.layers" > "$file" && rm -f "$file.layers"
    fi
done
