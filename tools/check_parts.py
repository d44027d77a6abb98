#!/usr/bin/env python3
"""Checks the map of what builds each section of the design (tools/parts.tsv) against the design's
documents, the tree and the README.

The documents are read from the design folder beside the checkout (or the folder given); without
them the check says so and passes, as a checkout without the design cannot be checked.

Usage: check_parts.py [--through N.NNN] [--absent-status N] REPO [DESIGN_FOLDER]
With --through, only the sections up to and including N.NNN (in the documents' order) are checked,
for a map still being written: rows beyond it are left alone, and the README is only asked to hold
the reasons of the rows checked.
Exit status 0 when the map holds, 1 with one line per fault otherwise, 2 for a wrong command line.
With --absent-status, a missing design folder ends with that status instead of 0 (ctest's skip).
"""

import os
import re
import sys

# How the design's documents are named and how they head a section: the one place either is said.
SECTION_WORD = "Part"
DOCUMENT_NAME = "piece-{:02d}.md"
DESIGN_FOLDER = os.path.join("..", "shared", "spec")
HEADING = re.compile(r"^# " + SECTION_WORD + r" (\d+)\.(\d+): (.+?)\s*$")
DOCUMENT = re.compile(re.escape(DOCUMENT_NAME.split("{")[0]) + r"(\d+)\.md")
TICKED = re.compile(r"`([^`\n]+)`")
NAME = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
STATES = ("built", "left out")
COLUMNS = ["part", "name", "sources", "tests", "state", "reason"]
README_SECTION = "## What Kolvane does not do yet"


def read_parts(design):
    """The documents' sections of subsystems 1 to 22 in their order: (number, name, body)."""
    documents = sorted((f for f in os.listdir(design) if DOCUMENT.fullmatch(f)),
                       key=lambda f: int(DOCUMENT.fullmatch(f).group(1)))
    parts = []
    for document in documents:
        current = None
        with open(os.path.join(design, document), encoding="utf-8") as text:
            for line in text:
                m = HEADING.match(line)
                if m:
                    subsystem = int(m.group(1))
                    current = None
                    if 1 <= subsystem <= 22:
                        current = [f"{subsystem}.{m.group(2)}", m.group(3), []]
                        parts.append(current)
                elif current is not None:
                    current[2].append(line)
    return [(number, name, "".join(body)) for number, name, body in parts]


def operation_names(body):
    """The names a part gives its operations, records and values: the last word of each ticked
    name, long enough to mean something when found in a test."""
    names = set()
    for ticked in TICKED.findall(body):
        words = NAME.findall(ticked.split("(")[0])
        if words and len(words[-1]) >= 5:
            names.add(words[-1])
    return names


def read_map(path):
    """The map's rows as dicts, with their line numbers, and the faults of its form."""
    rows, faults = [], []
    with open(path, encoding="utf-8") as text:
        lines = text.read().splitlines()
    if not lines or lines[0].split("\t") != COLUMNS:
        return rows, [f"parts.tsv:1: the header must be {' '.join(COLUMNS)}"]
    for number, line in enumerate(lines[1:], start=2):
        if not line.strip():
            continue
        cells = line.split("\t")
        if len(cells) != len(COLUMNS):
            faults.append(f"parts.tsv:{number}: {len(cells)} columns, not {len(COLUMNS)}")
            continue
        row = dict(zip(COLUMNS, (c.strip() for c in cells)))
        row["line"] = number
        rows.append(row)
    return rows, faults


def readme_items(path):
    """The items of the README's section on what the program does not do yet, each as one line."""
    items, inside, current = [], False, None
    with open(path, encoding="utf-8") as text:
        for line in text.read().splitlines():
            if line.startswith("## "):
                inside = line.strip() == README_SECTION
                current = None
                continue
            if not inside:
                continue
            if line.startswith("- "):
                current = [line[2:].strip()]
                items.append(current)
            elif current is not None and line.startswith("  ") and line.strip():
                current.append(line.strip())
            else:
                current = None
    return [" ".join(item) for item in items]


def mentions(path, names):
    with open(path, encoding="utf-8", errors="replace") as text:
        words = set(NAME.findall(text.read()))
    return bool(words & names)


def check(repo, design, through=None):
    parts = read_parts(design)
    rows, faults = read_map(os.path.join(repo, "tools", "parts.tsv"))
    known = {number: (name, body) for number, name, body in parts}
    order = {number: k for k, (number, _, _) in enumerate(parts)}
    if through is not None:
        if through not in known:
            return faults + [f"--through {through}: no such section in the design"]
        end = order[through]
        parts = parts[:end + 1]
        rows = [r for r in rows if r["part"] not in order or order[r["part"]] <= end]
    seen = {}
    last = -1
    for row in rows:
        where = f"parts.tsv:{row['line']}: {row['part']}"
        number = row["part"]
        if number not in known:
            faults.append(f"{where}: no such section in the design")
            continue
        if number in seen:
            faults.append(f"{where}: a second row (the first is line {seen[number]})")
            continue
        seen[number] = row["line"]
        if order[number] < last:
            faults.append(f"{where}: out of the design's order")
        last = max(last, order[number])
        name, body = known[number]
        if row["name"] != name:
            faults.append(f"{where}: named \"{row['name']}\", its heading says \"{name}\"")
        for column in ("sources", "tests"):
            for f in row[column].split():
                if not os.path.exists(os.path.join(repo, f)):
                    faults.append(f"{where}: {f} does not exist")
        if row["state"] not in STATES:
            faults.append(f"{where}: state \"{row['state']}\" is neither built nor left out")
        elif row["state"] == "built":
            tests = [f for f in row["tests"].split() if os.path.isfile(os.path.join(repo, f))]
            if not row["tests"].split():
                faults.append(f"{where}: built, with no test")
            elif tests and not any(
                    mentions(os.path.join(repo, f), operation_names(body) | {number})
                    for f in tests):
                faults.append(f"{where}: no test names any of its operations")
        elif not row["reason"]:
            faults.append(f"{where}: left out, with no reason")
    for number, name, _ in parts:
        if number not in seen:
            faults.append(f"parts.tsv: no row for {number} ({name})")

    reasons = {r["reason"] for r in rows if r["state"] == "left out" and r["reason"]}
    items = set(readme_items(os.path.join(repo, "README.md")))
    for reason in sorted(reasons - items):
        faults.append(f"README.md: no item for what is left out: {reason}")
    # Items for sections beyond the checked ones may come from rows not yet written.
    if through is None:
        for item in sorted(items - reasons):
            faults.append(f"README.md: an item no left-out row gives: {item}")
    return faults


USAGE = next(line for line in __doc__.splitlines() if line.startswith("Usage:"))


def take_option(args, option):
    """The value given after option, removed from args with it; None when the option is not
    there, False when its value is missing."""
    if option not in args:
        return None
    k = args.index(option)
    if k + 1 >= len(args):
        return False
    value = args[k + 1]
    del args[k:k + 2]
    return value


def main(argv):
    args = list(argv[1:])
    through = take_option(args, "--through")
    absent = take_option(args, "--absent-status")
    if through is False or absent is False or (absent is not None and not absent.isdigit()):
        print(USAGE, file=sys.stderr)
        return 2
    if not 1 <= len(args) <= 2 or any(a.startswith("--") for a in args):
        print(USAGE, file=sys.stderr)
        return 2
    repo = os.path.abspath(args[0])
    design = args[1] if len(args) > 1 else os.path.join(repo, DESIGN_FOLDER)
    if not os.path.isdir(design):
        print(f"check_parts: no design documents at {design}; nothing checked")
        return int(absent) if absent is not None else 0
    faults = check(repo, design, through)
    for fault in faults:
        print(fault)
    if faults:
        print(f"check_parts: {len(faults)} faults")
        return 1
    if through is None:
        print("check_parts: every part has its row")
    else:
        print(f"check_parts: every part through {through} has its row")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
