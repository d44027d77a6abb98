#!/usr/bin/env python3
"""Where a build tree's time went, from ninja's own log: the costliest translation units, and the
time by kind (library objects, test units, benchmarks, fuzz targets, tools, links).

Usage: tools/build_cost.py <build dir> [<build dir>...] [--top N]

A log entry's duration is the wall time of its command; in a build run at -j N on N otherwise
idle cores that is its CPU time. Only the last build of each output counts, so a tree built
from clean in one go gives that build's figures.
"""
import argparse
import os
import sys


def read_log(path):
    """Returns {output: milliseconds} of the newest entry of each output."""
    newest = {}
    with open(path, encoding="utf-8", errors="replace") as f:
        header = f.readline()
        if not header.startswith("# ninja log v"):
            raise ValueError(f"{path}: not a ninja log")
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) < 4 or not fields[0].isdigit():
                continue
            start, end, output = int(fields[0]), int(fields[1]), fields[3]
            # A later build of the same output replaces the earlier entry.
            newest[output] = (start, end)
    return {out: end - start for out, (start, end) in newest.items()}


def kind_of(output):
    name = output.replace("\\", "/")
    if not name.endswith(".o"):
        if name.endswith(".a") or "/bin/" in name or "." not in os.path.basename(name):
            return "links"
        return "other steps"
    if name.startswith("tests/") or "/tests/" in name:
        return "test units"
    if name.startswith("bench/"):
        return "benchmarks"
    if name.startswith("fuzz/"):
        return "fuzz targets"
    if name.startswith("tools/"):
        return "tools"
    return "library objects"


def unit_name(output):
    """The source a CMake object file came from, shorter than the object's path."""
    name = output
    if "/CMakeFiles/" in name:
        folder, rest = name.split("/CMakeFiles/", 1)
        rest = rest.split("/", 1)[1] if "/" in rest else rest
        name = f"{folder}/{rest}"
    for suffix in (".o", ".cpp"):
        if name.endswith(suffix):
            name = name[: -len(suffix)]
    return name


def report(tree, top):
    log = os.path.join(tree, ".ninja_log")
    if not os.path.exists(log):
        print(f"{tree}: no .ninja_log (not built yet)")
        return 1
    durations = read_log(log)
    kinds = {}
    for out, ms in durations.items():
        k = kind_of(out)
        count, total = kinds.get(k, (0, 0))
        kinds[k] = (count + 1, total + ms)
    total = sum(durations.values())
    print(f"== {tree}: {len(durations)} steps, {total / 60000:.1f} min of step time")
    for k, (count, ms) in sorted(kinds.items(), key=lambda kv: -kv[1][1]):
        print(f"   {k:16} {count:5} steps {ms / 60000:7.1f} min {100 * ms / max(total, 1):5.1f} %")
    units = sorted(((ms, out) for out, ms in durations.items() if out.endswith(".o")), reverse=True)
    print(f"   the {min(top, len(units))} costliest translation units:")
    for ms, out in units[:top]:
        print(f"   {ms / 1000:8.1f} s  {unit_name(out)}")
    return 0


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("trees", nargs="+")
    parser.add_argument("--top", type=int, default=20)
    args = parser.parse_args(argv)
    status = 0
    for tree in args.trees:
        try:
            status |= report(tree, args.top)
        except (OSError, ValueError) as e:
            print(f"build_cost: {e}", file=sys.stderr)
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
