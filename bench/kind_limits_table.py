#!/usr/bin/env python3
"""The table of bench/kind_limits.sh from its measurements.

Input: one line a measurement, "round path core what kind ns lane width
batched" (what: Unit or KindLimit; ns: per unit-frame; lane, width, batched:
the lane kind the limit found, its width and the share of the units it
computed in batches, "-" for the engine), or "round path core what kind
error message - -". The paths to show follow the file name.

Per kind: the engine's and the limit's median on each path; engine / limit,
each process's own ratio (its engine median over its limit median), the
median over the processes; the worst vector path's median over scalar's.
Flags: a path whose engine / limit is above 1.2; a vector path slower than
scalar in every measurement, of at least three on each side (its fastest run
slower than scalar's slowest).
"""
import os
import re
import statistics
import sys

LIMIT = 1.2
MIN_RUNS = 3  # measurements of each side before a path is called slower than scalar


def read(name):
    samples, errors, lanes = {}, {}, {}
    for line in open(name):
        f = line.split()
        if len(f) != 9:
            continue
        rnd, path, _core, what, kind, value, lane, width, batched = f
        if value == "error":
            errors[(path, what, kind)] = lane.replace("_", " ")
            continue
        samples.setdefault((path, what, kind), []).append((rnd, float(value)))
        if what == "KindLimit" and lane != "-":
            lanes[(path, kind)] = (int(float(lane)), int(float(width)), float(batched))
    return samples, errors, lanes


def values(samples, key):
    return [v for _, v in samples.get(key, [])]


def median(xs):
    return statistics.median(xs) if xs else None


def spread(xs):
    """(max - min) / median, or None."""
    return (max(xs) - min(xs)) / statistics.median(xs) if len(xs) > 1 else None


def process_ratios(samples, path, kind):
    """Engine over limit within each process (round) of the path."""
    by_round = {}
    for what in ("Unit", "KindLimit"):
        for rnd, v in samples.get((path, what, kind), []):
            by_round.setdefault(rnd, {}).setdefault(what, []).append(v)
    return [statistics.median(w["Unit"]) / statistics.median(w["KindLimit"])
            for w in by_round.values() if "Unit" in w and "KindLimit" in w]


def cell(x, digits=3):
    return "-" if x is None else "%.*g" % (digits, x)


def lane_cell(lanes, paths, kind):
    parts = []
    for p in paths:
        if (p, kind) not in lanes:
            continue
        lane, width, batched = lanes[(p, kind)]
        if width == 0:
            continue
        text = "%s:%d" % (p, width) if batched >= 0.999 else "%s:%d (%d%%)" % (p, width, round(100 * batched))
        parts.append((lane, text))
    if not parts:
        return "-"
    return "#%d " % parts[0][0] + " ".join(t for _, t in parts)


def catalogue_order():
    """The kinds' names in the order bench/kind_setup.h lists them."""
    setup = os.path.join(os.path.dirname(os.path.abspath(__file__)), "kind_setup.h")
    try:
        return re.findall(r'\{ZORV_UNIT_\w+, "(\w+)"\}', open(setup).read())
    except OSError:
        return []


def table(samples, errors, lanes, paths):
    kinds = []
    for (_, what, kind) in list(samples) + list(errors):
        if what == "Unit" and kind not in kinds:
            kinds.append(kind)
    order = {k: i for i, k in enumerate(catalogue_order())}
    kinds.sort(key=lambda k: (order.get(k, len(order)), k))
    vector = [p for p in paths if p != "scalar"]
    head = ["kind", "lanes (#kind path:W)"]
    for p in paths:
        head += ["%s engine" % p, "limit", "e/l"]
    if "scalar" in paths and vector:
        head.append("worst / scalar")
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    over, slower, spreads, ratio_spreads = [], [], [], []
    for kind in kinds:
        row = [kind, lane_cell(lanes, paths, kind)]
        for p in paths:
            e, l = values(samples, (p, "Unit", kind)), values(samples, (p, "KindLimit", kind))
            ratios = process_ratios(samples, p, kind)
            r = median(ratios)
            for xs in (e, l):
                if spread(xs) is not None:
                    spreads.append(spread(xs))
            if len(ratios) > 1:
                ratio_spreads.append(max(ratios) - min(ratios))
            mark = ""
            if r is not None and r > LIMIT:
                mark = " **!**"
                over.append((kind, p, r, min(ratios), max(ratios)))
            err = errors.get((p, "Unit", kind)) or errors.get((p, "KindLimit", kind))
            row += [cell(median(e)) if e else ("error: " + err if err else "-"), cell(median(l)),
                    cell(r) + mark]
        if "scalar" in paths and vector:
            s = values(samples, ("scalar", "Unit", kind))
            worst, worst_path = None, None
            for p in vector:
                x = values(samples, (p, "Unit", kind))
                if not x or not s:
                    continue
                ratio = median(x) / median(s)
                if worst is None or ratio > worst:
                    worst, worst_path = ratio, p
                if min(len(x), len(s)) >= MIN_RUNS and min(x) > max(s):
                    slower.append((kind, p, ratio, min(x), max(s)))
            mark = " **!**" if any(k == kind for k, *_ in slower) else ""
            row.append((cell(worst) + " (%s)" % worst_path if worst is not None else "-") + mark)
        lines.append("| " + " | ".join(row) + " |")
    print("ns per unit-frame (median of every measurement); e/l: engine / limit, the median of each")
    print("process's own ratio; worst / scalar: the slowest vector path's engine over scalar's.\n")
    print("\n".join(lines))
    if spreads:
        spreads.sort()
        print("\nspread of a cell's measurements, (max - min) / median: median %.1f %%, 90th percentile %.1f %%,"
              " largest %.1f %%" % (100 * spreads[len(spreads) // 2], 100 * spreads[int(len(spreads) * 0.9)],
                                    100 * spreads[-1]))
    if ratio_spreads:
        ratio_spreads.sort()
        print("spread of e/l over the processes (max - min): median %.3f, largest %.3f"
              % (ratio_spreads[len(ratio_spreads) // 2], ratio_spreads[-1]))
    print("\nabove %.1fx of the limit (path: median e/l, its range over the processes):" % LIMIT)
    for kind, p, r, lo, hi in over:
        print("  %s on %s: %.2f (%.2f-%.2f)" % (kind, p, r, lo, hi))
    if not over:
        print("  none")
    print("slower than scalar in every measurement, of %d or more (path: median ratio; fastest run, scalar's slowest):"
          % MIN_RUNS)
    for kind, p, r, lo, hi in slower:
        print("  %s on %s: %.2f (%.3g ns against %.3g ns)" % (kind, p, r, lo, hi))
    if not slower:
        print("  none")
    for (p, what, kind), message in sorted(errors.items()):
        print("error: %s %s on %s: %s" % (what, kind, p, message))


def main():
    samples, errors, lanes = read(sys.argv[1])
    paths = sys.argv[2:] or ["scalar", "sse2", "avx2", "avx512"]
    table(samples, errors, lanes, paths)


if __name__ == "__main__":
    main()
