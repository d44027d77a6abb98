#!/usr/bin/env python3
"""The section-map check on small planted trees: each fault is found, and a sound tree passes."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_parts  # noqa: E402

def heading(number, name):
    return f"# {check_parts.SECTION_WORD} {number}: {name}"


DOCUMENT_1 = f"""# Overview
Text before the sections.

{heading("0.3", "Services of something")}
`ShouldNotCount` is a shared slice.

{heading("1.101", "Object roots")}
The table `AllocHooks` and `gCCmdTarget::ForwardToUI` (message, a, b).

{heading("1.102", "Strings")}
`gCString::Append` grows the text.
"""

DOCUMENT_2 = f"""{heading("2.101", "Sounds")}
`CSound::PlayFromStream` plays.

{heading("23.101", "Beyond the subsystems")}
Not mapped.
"""

HEADER = "\t".join(check_parts.COLUMNS)
SOUND_ROWS = [
    "1.101\tObject roots\tframework/core/Roots.cpp\ttests/RootsTest.cpp\tbuilt\t",
    "1.102\tStrings\tframework/core/Str.cpp\ttests/StrTest.cpp\tbuilt\t",
    "2.101\tSounds\t\t\tleft out\tThere is no sound device here.",
]
README = """# Kolvane

## What Kolvane does not do yet

- There is no sound device
  here.

## Layout
- framework/: not an item of the section above.
"""
FILES = {
    "framework/core/Roots.cpp": "",
    "framework/core/Str.cpp": "",
    "tests/RootsTest.cpp": "TEST(Roots, ForwardToUIReachesTheTarget) { ForwardToUI(1, 2, 3); }\n",
    "tests/StrTest.cpp": "TEST(Str, Grows) { s.Append(\"x\"); }\n",
    "tests/Other.cpp": "TEST(Other, Nothing) {}\n",
}


def make_tree(root, rows, readme=README, extra=None):
    repo = os.path.join(root, "repo")
    design = os.path.normpath(os.path.join(repo, check_parts.DESIGN_FOLDER))
    os.makedirs(design)
    for index, text in ((1, DOCUMENT_1), (2, DOCUMENT_2)):
        name = check_parts.DOCUMENT_NAME.format(index)
        with open(os.path.join(design, name), "w", encoding="utf-8") as f:
            f.write(text)
    files = dict(FILES)
    files.update(extra or {})
    files["tools/parts.tsv"] = "\n".join([HEADER] + rows) + "\n"
    files["README.md"] = readme
    for path, text in files.items():
        full = os.path.join(repo, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)
    return repo, design


def faults_of(rows, readme=README, extra=None):
    with tempfile.TemporaryDirectory() as root:
        repo, design = make_tree(root, rows, readme, extra)
        return check_parts.check(repo, design)


def replaced(index, row):
    rows = list(SOUND_ROWS)
    rows[index] = row
    return rows


class CheckParts(unittest.TestCase):
    def test_a_sound_tree_passes(self):
        self.assertEqual(faults_of(SOUND_ROWS), [])

    def test_each_planted_fault_is_reported(self):
        cases = [
            ("a part without a row", SOUND_ROWS[:1] + SOUND_ROWS[2:], README,
             "no row for 1.102"),
            ("a row for a section the design does not have",
             SOUND_ROWS + ["1.199\tNothing\t\ttests/Other.cpp\tbuilt\t"], README,
             "no such section"),
            ("a row for a part beyond the mapped subsystems",
             SOUND_ROWS + ["23.101\tBeyond the subsystems\t\t\tbuilt\t"], README,
             "no such section"),
            ("a shared slice mapped as a part",
             ["0.3\tServices of something\t\t\tbuilt\t"] + SOUND_ROWS, README,
             "no such section"),
            ("a second row for one part", SOUND_ROWS + [SOUND_ROWS[1]], README,
             "a second row"),
            ("rows out of the design's order", [SOUND_ROWS[1], SOUND_ROWS[0], SOUND_ROWS[2]],
             README, "out of the design's order"),
            ("a row naming a missing source",
             replaced(0, "1.101\tObject roots\tframework/core/Gone.cpp\ttests/RootsTest.cpp"
                         "\tbuilt\t"), README, "Gone.cpp does not exist"),
            ("a row naming a missing test",
             replaced(0, "1.101\tObject roots\tframework/core/Roots.cpp\ttests/GoneTest.cpp"
                         "\tbuilt\t"), README, "GoneTest.cpp does not exist"),
            ("a built row without a test",
             replaced(1, "1.102\tStrings\tframework/core/Str.cpp\t\tbuilt\t"), README,
             "built, with no test"),
            ("a built row whose test never names the part's operations",
             replaced(1, "1.102\tStrings\tframework/core/Str.cpp\ttests/Other.cpp\tbuilt\t"),
             README, "no test names any of its operations"),
            ("a slice's name does not count for a part",
             replaced(1, "1.102\tStrings\tframework/core/Str.cpp\ttests/Slice.cpp\tbuilt\t"),
             README, "no test names any of its operations"),
            ("a row named otherwise than its heading",
             replaced(1, "1.102\tText\tframework/core/Str.cpp\ttests/StrTest.cpp\tbuilt\t"),
             README, "its heading says \"Strings\""),
            ("a state that is neither",
             replaced(1, "1.102\tStrings\tframework/core/Str.cpp\ttests/StrTest.cpp\thalf\t"),
             README, "neither built nor left out"),
            ("a left-out row without a reason",
             replaced(2, "2.101\tSounds\t\t\tleft out\t"), README.replace(
                 "- There is no sound device\n  here.\n", ""), "left out, with no reason"),
            ("a row with too few columns", SOUND_ROWS + ["2.101\tSounds"], README,
             "columns, not 6"),
            ("a README item more than the map's left-out rows", SOUND_ROWS,
             README.replace("  here.\n", "  here.\n- Plug-ins do not run.\n"),
             "an item no left-out row gives: Plug-ins do not run."),
            ("a README item fewer than the map's left-out rows", SOUND_ROWS,
             README.replace("- There is no sound device\n  here.\n", ""),
             "no item for what is left out: There is no sound device here."),
        ]
        extra = {"tests/Slice.cpp": "TEST(Slice, X) { ShouldNotCount(); }\n"}
        for what, rows, readme, words in cases:
            with self.subTest(what):
                faults = faults_of(rows, readme, extra)
                self.assertTrue(any(words in f for f in faults),
                                f"{what}: {words!r} not in {faults}")

    def test_a_wrong_header_is_reported_before_any_row(self):
        with tempfile.TemporaryDirectory() as root:
            repo, design = make_tree(root, SOUND_ROWS)
            with open(os.path.join(repo, "tools", "parts.tsv"), "w", encoding="utf-8") as f:
                f.write("part\tname\n" + "\n".join(SOUND_ROWS) + "\n")
            faults = check_parts.check(repo, design)
            self.assertIn("the header must be", faults[0])

    def test_a_map_checked_through_a_part(self):
        def through(rows, number, readme=README):
            with tempfile.TemporaryDirectory() as root:
                repo, design = make_tree(root, rows, readme)
                return check_parts.check(repo, design, number)

        # The rows up to the part hold; the part after it has no row yet.
        self.assertEqual(through(SOUND_ROWS[:2], "1.102", README.replace(
            "- There is no sound device\n  here.\n", "")), [])
        self.assertEqual(through(SOUND_ROWS[:1], "1.101"), [])
        # An item for a section beyond the one checked is no fault yet; a reason checked without
        # its item still is.
        self.assertEqual(through(SOUND_ROWS, "1.102"), [])
        missing = through(SOUND_ROWS, "2.101", README.replace(
            "- There is no sound device\n  here.\n", ""))
        self.assertTrue(any("no item for what is left out" in f for f in missing), missing)
        cases = [
            ("a part within the range without its row", SOUND_ROWS[:1], "1.102",
             "no row for 1.102"),
            ("a fault in a row within the range", replaced(1, "1.102\tStrings\t"
             "framework/core/Str.cpp\ttests/Other.cpp\tbuilt\t")[:2], "1.102",
             "no test names any of its operations"),
            ("a row for no section, whatever the range", SOUND_ROWS[:1] +
             ["1.199\tNothing\t\ttests/Other.cpp\tbuilt\t"], "1.101", "no such section"),
            ("a range ending at no section", SOUND_ROWS, "1.150", "--through 1.150"),
        ]
        for what, rows, number, words in cases:
            with self.subTest(what):
                faults = through(rows, number)
                self.assertTrue(any(words in f for f in faults), f"{what}: {words!r} not in {faults}")
        # Faults beyond the range are not this check's: a row for 2.101 naming a missing file.
        beyond = SOUND_ROWS[:2] + ["2.101\tSounds\tgone/Sound.cpp\t\tbuilt\t"]
        self.assertEqual(through(beyond, "1.102"), [])
        self.assertTrue(any("gone/Sound.cpp" in f for f in faults_of(beyond)))

    def test_the_command_line_takes_the_range(self):
        with tempfile.TemporaryDirectory() as root:
            repo, design = make_tree(root, SOUND_ROWS[:1])
            self.assertEqual(check_parts.main(["check_parts.py", "--through", "1.101", repo,
                                               design]), 0)
            self.assertEqual(check_parts.main(["check_parts.py", repo, design, "--through",
                                               "1.102"]), 1)
            self.assertEqual(check_parts.main(["check_parts.py", repo, design]), 1)
            self.assertEqual(check_parts.main(["check_parts.py", repo, "--through"]), 2)
            self.assertEqual(check_parts.main(["check_parts.py", "--thru", "1.101", repo]), 2)

    def test_without_the_design_nothing_is_checked(self):
        with tempfile.TemporaryDirectory() as root:
            repo, design = make_tree(root, SOUND_ROWS[:1])
            self.assertEqual(check_parts.main(["check_parts.py", repo,
                                               os.path.join(root, "absent")]), 0)
            # Beside the checkout, where the check looks without being told.
            self.assertEqual(check_parts.main(["check_parts.py", repo]), 1)
            # ctest's run asks for a status of its own, so the case shows as skipped.
            self.assertEqual(check_parts.main(["check_parts.py", "--absent-status", "77", repo,
                                               os.path.join(root, "absent")]), 77)
            self.assertEqual(check_parts.main(["check_parts.py", "--absent-status", "77", repo,
                                               design]), 1)
            for wrong in (["--absent-status"], ["--absent-status", "skip"]):
                self.assertEqual(check_parts.main(["check_parts.py", repo] + wrong), 2)


if __name__ == "__main__":
    unittest.main()
