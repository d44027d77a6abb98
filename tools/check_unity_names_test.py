#!/usr/bin/env python3
"""The unit-name check on small planted units: each clash is found, and sound units pass."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_unity_names  # noqa: E402

# Names a source defines for itself, and those it does not.
NAMES = [
    ("anonymous function", "namespace {\nint Clip(int v) { return v; }\n}  // namespace\n",
     {"Clip"}),
    ("static function and variable", "static float Half(float v) {\n  return v / 2;\n}\n"
     "static int gCount = 0;\n", {"Half", "gCount"}),
    ("inline function in a named namespace", "namespace ops {\ninline int Row(int y) { return y; }\n}"
     "  // namespace ops\n", {"ops::Row"}),
    ("constant array, type and template", "namespace {\nconstexpr char kLetters[] = \"AB\";\n"
     "struct Span {\n  int a;\n};\ntemplate <typename T>\nT Twice(T v) {\n  return v + v;\n}\n}\n",
     {"kLetters", "Span", "Twice"}),
    ("a function's closing brace ends no namespace",
     "namespace {\nint A() {\n  return 1;\n}\nint B() { return 2; }\n}  // namespace\nint C() {}\n",
     {"A", "B"}),
    ("external definitions and members are not local",
     "namespace kv {\nint Exported(int v) { return v; }\nvoid CFoo::Bar() {}\n}  // namespace kv\n",
     set()),
    ("braces in strings and comments", "namespace {\nconst char* kOpen = \"{\";  // }\n/* { */\n"
     "int After() { return 0; }\n}\n", {"kOpen", "After"}),
    ("nested anonymous namespace", "namespace a::b {\nnamespace {\nint Deep() { return 0; }\n}\n}\n",
     {"a::b::Deep"}),
    ("a forward declaration of a type defines nothing", "namespace {\nstruct Later;\n}\n", set()),
]

# Two members of one unit, and whether the check must report them.
PAIRS = [
    ("same helper in two files", "namespace {\nint Clip(int v) { return v; }\n}\n",
     "namespace {\nfloat Clip(float v) { return v; }\n}\n", 1),
    ("same name in different named namespaces",
     "namespace one {\nnamespace {\nint Clip() { return 1; }\n}\n}\n",
     "namespace two {\nnamespace {\nint Clip() { return 2; }\n}\n}\n", 0),
    ("distinct names", "namespace {\nint A() { return 1; }\n}\n",
     "namespace {\nint B() { return 2; }\n}\n", 0),
    ("an alias of one name to one namespace", "namespace fs = std::filesystem;\n",
     "namespace fs = std::filesystem;\n", 0),
    ("an alias of one name to two namespaces", "namespace ids = first_ids;\n",
     "namespace ids = second_ids;\n", 1),
]


class LocalNames(unittest.TestCase):
    def test_table(self):
        for what, text, names in NAMES:
            with self.subTest(what):
                got = {n for n in check_unity_names.local_names(text) if ' = ' not in n}
                self.assertEqual(got, names)


class Units(unittest.TestCase):
    def run_pair(self, first, second):
        with tempfile.TemporaryDirectory() as root, tempfile.TemporaryDirectory() as build:
            os.makedirs(os.path.join(root, "lib"))
            for name, text in (("A.cpp", first), ("B.cpp", second)):
                with open(os.path.join(root, "lib", name), "w") as f:
                    f.write(text)
            # Members of one target spread over two units clash as much as in one.
            for i, name in enumerate(("A.cpp", "B.cpp")):
                with open(os.path.join(build, f"kv_lib_unity_{i}.cpp"), "w") as f:
                    f.write(f'#include "lib/{name}"\n')
            return check_unity_names.check(build, root)

    def test_pairs(self):
        for what, first, second, count in PAIRS:
            with self.subTest(what):
                faults = self.run_pair(first, second)
                self.assertEqual(len(faults), count, faults)
                if count:
                    self.assertIn("lib/A.cpp", faults[0])
                    self.assertIn("lib/B.cpp", faults[0])

    def test_exit_status(self):
        with tempfile.TemporaryDirectory() as build:
            self.assertEqual(check_unity_names.main(["check_unity_names.py", build]), 0)
        self.assertEqual(check_unity_names.main(["check_unity_names.py"]), 2)


if __name__ == "__main__":
    unittest.main()
