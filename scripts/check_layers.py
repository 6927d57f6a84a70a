#!/usr/bin/env python3
"""The engine's folders in layers: an include may point down or sideways,
never up.

The folders, lowest first:

    include < core < units < data < ugens < back < host < engine < java

  include/  the exported calls and constants: nothing of the engine.
  core/     the front's leaves: records, things, the bridge, errors,
            ring lists, the allocator, the call frame.
  units/    unit classes and records, ports, connections, run lists, and
            the compute state the running units share (units/compute.h).
  data/     samples, envelopes, tables and the data queues on unit ports.
  ugens/    the kinds of the catalogue and their computes.
  back/     the tick engine and the scheduler, which run the units.
  host/     the host record and mutex, the audio stream that drives the back.
  engine/   the orchestration of the whole: life cycle, the class registry,
            engine time and waiting, rendering.
  java/     the JNI entry points.

Rule: a file in folder F may include headers of F and of folders below F.
The tests, benchmarks and examples sit above every folder and are not read.

An edge that must point up for a while is listed in KNOWN with its reason;
the check fails on any other upward edge, and on a listed edge that is gone
(so the list stays true). `--print` lists every edge between folders, upward
ones marked; `--root DIR` checks the tree at DIR instead of this one.
"""
import pathlib
import re
import sys

ORDER = ["include", "core", "units", "data", "ugens", "back", "host", "engine", "java"]
RANK = {folder: rank for rank, folder in enumerate(ORDER)}

# (including file, included header): why the edge still points up. None
# points up now; an edge that must, for a while, is listed here with its
# reason.
KNOWN = {}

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


def check(root, known):
    """The failures of the tree at root: upward edges not in known, and
    edges of known that are gone; with the number of known upward edges
    seen, and every edge between folders as (up, text) for --print."""
    seen = set()
    failures = []
    listing = []
    for source, target, src_folder, dst_folder in edges(root):
        if src_folder == dst_folder:
            continue
        up = RANK[dst_folder] > RANK[src_folder]
        listing.append((up, f"{src_folder} -> {dst_folder}\t{source} : {target}"))
        if not up:
            continue
        seen.add((source, target))
        if (source, target) not in known:
            failures.append(f"{source} includes {target}: {src_folder}/ is below {dst_folder}/")
    for edge in sorted(set(known) - seen):
        failures.append(f"{edge[0]} no longer includes {edge[1]}: remove it from KNOWN")
    return failures, len(seen), listing


def main():
    args = sys.argv[1:]
    show = "--print" in args
    # --root DIR checks another tree (the check's own test feeds it fixtures).
    root = pathlib.Path(args[args.index("--root") + 1]) if "--root" in args else pathlib.Path(__file__).resolve().parent.parent
    failures, known_seen, listing = check(root, KNOWN)
    if show:
        for up, text in listing:
            print(f"{'UP ' if up else '   '}{text}")
    for failure in failures:
        print(f"check_layers: {failure}", file=sys.stderr)
    if not failures:
        print(f"check_layers: {' < '.join(ORDER)}: {known_seen} known upward edges, no new one")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
