#!/usr/bin/env python3
"""Checks the include graph against the folders' layer order.

Every library keeps the repository root as its include root, so nothing in the build stops a
lower folder from including a higher one; this check does. It maps each quoted include to the
folder of the including file and the folder of the included one and reports:
  - an include that runs upward (the target folder comes later in LAYERS than the source);
  - a library or a fuzz target that includes tests/ (fuzz targets may use tests/support, the
    test-support library they link);
  - an include of another folder's detail/ header. A folder's own tests (tests/<folder>/) may
    include its detail headers, and so may bench/, which measures the private kernels directly.
It also reports any .cpp or .h outside tests/ of MAX_LINES lines or more: a file that long holds
more than one job and is split by job before it grows further.

Usage: check_layers.py [root]   (exit status 1 when anything is reported)
"""

import os
import re
import sys

# Direction: a folder uses only folders before it. Folders that do not exist yet are listed so
# the first file that lands in one is already held to its place. Peers share a rank.
LAYERS = [
    ["platform"],
    ["framework/core"],
    ["framework/richtext"],
    ["framework/image"],
    ["framework/image/ops"],
    ["framework/image/codecs"],
    ["framework/image/psd"],
    ["framework/shell"],
    ["framework/fonts"],
    ["framework/widgets"],
    ["framework/textwidgets"],
    ["engine/cells"],
    ["engine/layers"],
    ["engine/tools"],
    ["engine/backbone"],
    ["engine/backbone/uihost"],
    ["content/stickers"],
    ["content/stencils"],
    ["script/language"],
    ["script/recording"],
    ["toolbox"],
    ["net"],
    ["plugins"],
    ["ui/data"],
    ["ui/controls"],
    ["ui/panes"],
    ["ui/pods"],
    ["ui/packages"],
    ["ui/panels"],
    ["ui/floating"],
    ["app"],
    ["app/cursor"],
]
RANK = {folder: rank for rank, peers in enumerate(LAYERS) for folder in peers}
# The program's entry: it links every library and installs the hooks of each, so it may
# include from any folder.
PROGRAM_ENTRIES = {"app/main.cpp"}

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c", ".inc")
LENGTH_SUFFIXES = (".h", ".cpp")
MAX_LINES = 800
SKIPPED_DIRS = {".git", "build"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def layer_of(path):
    """The listed folder a repository path belongs to (its longest listed prefix), or None."""
    parts = path.split("/")[:-1]
    while parts:
        folder = "/".join(parts)
        if folder in RANK:
            return folder
        parts.pop()
    return None


def detail_owner(path):
    """For a header under some folder's detail/, that folder; else None."""
    parts = path.split("/")
    if "detail" not in parts[:-1]:
        return None
    return "/".join(parts[: parts.index("detail")])


def resolve(root, including, target):
    """The repository path an include names: beside the including file, from the root, or
    (for test and fuzz code, whose include path adds tests/) from tests/."""
    bases = [os.path.dirname(including), ""]
    if including.startswith(("tests/", "fuzz/", "bench/")):
        bases.append("tests")
    for base in bases:
        candidate = os.path.normpath(os.path.join(base, target)).replace(os.sep, "/")
        if not candidate.startswith("..") and os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def kind_of(path):
    """'library', 'test' (with the folder it tests), 'support', 'fuzz', 'bench' or 'other'."""
    if path.startswith("tests/support/"):
        return "support", None
    if path.startswith("tests/"):
        return "test", layer_of(path[len("tests/"):])
    for kind in ("fuzz", "bench"):
        if path.startswith(kind + "/"):
            return kind, None
    if path in PROGRAM_ENTRIES:
        return "program", None
    if layer_of(path) is not None:
        return "library", layer_of(path)
    return "other", None


def check_include(source, target):
    """The faults of one include (both repository paths), as texts."""
    faults = []
    kind, folder = kind_of(source)
    if target.startswith("tests/") and not target.startswith("tests/support/"):
        if kind in ("library", "fuzz", "support"):
            faults.append("reaches into tests/ (only tests/support is a library)")
    elif target.startswith("tests/support/") and kind == "library":
        faults.append("a library includes test support")
    to = layer_of(target)
    if kind == "library" and to is not None and RANK[to] > RANK[folder]:
        faults.append(f"runs upward: {folder} comes before {to}")
    if kind == "test" and folder is not None and to is not None and RANK[to] > RANK[folder]:
        faults.append(f"runs upward: the tests of {folder} include {to}")
    owner = detail_owner(target)
    if owner is not None:
        own = layer_of(source) == owner and not source.startswith("tests/")
        if not own and not (kind == "test" and folder == owner) and kind != "bench":
            faults.append(f"uses a private header of {owner}")
    return faults


def source_files(root):
    for directory, subdirs, files in os.walk(root):
        subdirs[:] = sorted(d for d in subdirs if d not in SKIPPED_DIRS and not d.startswith("."))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")


def check_length(path, text):
    """The fault of a source file outside tests/ that has grown too long, or None."""
    if path.startswith("tests/") or not path.endswith(LENGTH_SUFFIXES):
        return None
    lines = text.count("\n") + (1 if text and not text.endswith("\n") else 0)
    if lines >= MAX_LINES:
        return f"{path}: {lines} lines; split it by job into files under {MAX_LINES} lines"
    return None


def check_tree(root):
    faults = []
    for source in source_files(root):
        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as f:
            text = f.read()
        too_long = check_length(source, text)
        if too_long:
            faults.append(too_long)
        for match in INCLUDE.finditer(text):
            target = resolve(root, source, match.group(1))
            if target is None:
                continue  # a system header in quotes, or one the compiler will refuse anyway
            line = text.count("\n", 0, match.start()) + 1
            for fault in check_include(source, target):
                faults.append(f"{source}:{line}: \"{match.group(1)}\" {fault}")
    return faults


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    faults = check_tree(os.path.abspath(root))
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} fault(s): includes that break the layer order, or files too long",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
