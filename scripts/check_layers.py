#!/usr/bin/env python3
"""The engine's folders in layers: an include may point down or sideways,
never up.

The folders, lowest first:

    include < core < units < data < ugens < back < host < engine < java

  include/  the exported calls and constants: nothing of the engine.
  core/     the front's leaves: records, things, the bridge, errors,
            ring lists, the allocator, the call frame.
  units/    unit classes and records, ports, connections, run lists.
  data/     samples, envelopes, tables and the data queues on unit ports.
  ugens/    the kinds of the catalogue and their computes.
  back/     the tick engine and the scheduler, which run the units.
  host/     the host record and mutex, the audio stream that drives the back.
  engine/   the orchestration of the whole: life cycle, the class registry,
            engine time and waiting, rendering.
  java/     the JNI entry points.

Rule: a file in folder F may include headers of F and of folders below F.
The tests, benchmarks and examples sit above every folder and are not read.

Edges that still point up are listed in KNOWN with the reason each is
there; the check fails on any other upward edge, and on a listed edge that
is gone (so the list stays true). `--print` lists every edge between
folders, upward ones marked.
"""
import pathlib
import re
import sys

ORDER = ["include", "core", "units", "data", "ugens", "back", "host", "engine", "java"]
RANK = {folder: rank for rank, folder in enumerate(ORDER)}

# (including file, included header): why the edge still points up.
COMPUTE = ("reads the compute state (mix and input blocks, SawMulti sets, vector path, lane kinds) that still lives in the back's record gZorvBack")
KNOWN = {
    # The compute state shared by ugens/ and units/ is not yet a record of its own
    # below both: until it is, they reach into the back for it.
    ("ugens/arithmetic.cpp", "back/back.h"): COMPUTE,
    ("ugens/arithmetic_vector.cpp", "back/back.h"): COMPUTE,
    ("ugens/bandlimited.cpp", "back/back.h"): COMPUTE,
    ("ugens/bandlimited_shapes.cpp", "back/back.h"): COMPUTE,
    ("ugens/bandlimited_vector.cpp", "back/back.h"): COMPUTE,
    ("ugens/block_lanes.h", "back/back.h"): COMPUTE,
    ("ugens/call_batches.cpp", "back/back.h"): COMPUTE,
    ("ugens/delays_vector.cpp", "back/back.h"): COMPUTE,
    ("ugens/players.cpp", "back/back.h"): COMPUTE,
    ("ugens/players.h", "back/back.h"): COMPUTE,
    ("ugens/players_vector.cpp", "back/back.h"): COMPUTE,
    ("ugens/recursive_vector.cpp", "back/back.h"): COMPUTE,
    ("ugens/simd.cpp", "back/back.h"): COMPUTE,
    ("ugens/sum_batches.cpp", "back/back.h"): COMPUTE,
    ("ugens/waves_vector.cpp", "back/back.h"): COMPUTE,
    ("units/batches.h", "back/back.h"): "the lane kinds of the chosen path are in gZorvBack",
    ("units/connections.cpp", "back/back.h"): "an unconnected bus output adds into gZorvBack's scratch block",
    ("units/ports.cpp", "back/back.h"): "an unconnected bus output adds into gZorvBack's scratch block",
    ("units/lane_states.cpp", "back/back.h"): "the pool of lane states is in gZorvBack",
    ("units/running.cpp", "back/back.h"): "the run lists are in gZorvBack",
    # The batch planner is being reworked beside this list.
    ("units/planner.cpp", "back/back.h"): "plans over the run lists and lane kinds in gZorvBack",
    ("units/planner.cpp", "ugens/kind.h"): "reads what a kind's record holds to plan its lanes",
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCES = (".cpp", ".h", ".c")


def engine_files(root):
    for folder in ORDER:
        base = root / folder
        if not base.is_dir():
            continue
        for path in sorted(base.rglob("*")):
            rel = path.relative_to(root)
            if path.suffix in SOURCES and "tests" not in rel.parts and "src" not in rel.parts:
                yield rel


def edges(root):
    for rel in engine_files(root):
        for line in (root / rel).read_text(encoding="utf-8").splitlines():
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            folder = target.split("/")[0] if "/" in target else "include"
            if folder not in RANK:
                continue
            yield str(rel), target, rel.parts[0], folder


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    show = "--print" in sys.argv[1:]
    seen = set()
    failures = []
    for source, target, src_folder, dst_folder in edges(root):
        if src_folder == dst_folder:
            continue
        up = RANK[dst_folder] > RANK[src_folder]
        if show:
            print(f"{'UP ' if up else '   '}{src_folder} -> {dst_folder}\t{source} : {target}")
        if not up:
            continue
        seen.add((source, target))
        if (source, target) not in KNOWN:
            failures.append(f"{source} includes {target}: {src_folder}/ is below {dst_folder}/")
    for edge in sorted(set(KNOWN) - seen):
        failures.append(f"{edge[0]} no longer includes {edge[1]}: remove it from KNOWN")
    for failure in failures:
        print(f"check_layers: {failure}", file=sys.stderr)
    if not failures:
        print(f"check_layers: {' < '.join(ORDER)}: {len(seen)} known upward edges, no new one")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
