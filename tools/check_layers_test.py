#!/usr/bin/env python3
"""The layer-order check on small planted trees: each fault is found, and a sound tree passes."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

# A sound tree: every include runs downward or stays in its folder, tests and bench use what
# they may.
SOUND = {
    "platform/Clock.h": "",
    "framework/core/gCString.h": '#include "platform/Clock.h"\n',
    "framework/image/ops/detail/Kernels.h": '#include "framework/core/gCString.h"\n',
    "framework/image/ops/Blur.cpp": '#include "framework/image/ops/detail/Kernels.h"\n',
    "framework/image/ops/detail/More.h": '#include "framework/image/ops/detail/Kernels.h"\n',
    "framework/shell/CApp.h": '#include "framework/image/ops/Blur.cpp"\n',
    "tests/support/Fixture.h": '#include "framework/shell/CApp.h"\n',
    "tests/framework/image/ops/BlurTest.cpp": (
        '#include "framework/image/ops/detail/Kernels.h"\n#include "support/Fixture.h"\n'),
    "tests/framework/core/Local.h": "",
    "tests/framework/core/StringTest.cpp": '#include "Local.h"\n#include <gtest/gtest.h>\n',
    "bench/bench_blur.cpp": '#include "framework/image/ops/detail/Kernels.h"\n',
    "fuzz/fuzz_blur.cpp": '#include "support/Fixture.h"\n#include "stdio.h"\n',
    "engine/cells/Cell.h": "",
}

# One planted fault each, added to the sound tree, with the words its report must carry.
PLANTED = [
    ("upward include in a library", "framework/core/Up.h",
     '#include "framework/shell/CApp.h"\n', "runs upward"),
    ("upward include into a folder not yet there", "framework/shell/Later.h",
     '  #  include "engine/cells/Cell.h"\n', "runs upward"),
    ("a folder's tests include a later folder", "tests/framework/core/UpTest.cpp",
     '#include "framework/shell/CApp.h"\n', "runs upward"),
    ("a library reaches into tests", "framework/shell/Bad.cpp",
     '#include "tests/framework/core/Local.h"\n', "reaches into tests/"),
    ("a library uses test support", "framework/shell/Bad.cpp",
     '#include "tests/support/Fixture.h"\n', "includes test support"),
    ("a fuzz target reaches into tests", "fuzz/fuzz_bad.cpp",
     '#include "tests/framework/core/Local.h"\n', "reaches into tests/"),
    ("another folder's detail header", "framework/shell/Peek.cpp",
     '#include "framework/image/ops/detail/Kernels.h"\n', "private header"),
    ("another folder's tests use a detail header", "tests/framework/shell/PeekTest.cpp",
     '#include "framework/image/ops/detail/Kernels.h"\n', "private header"),
    ("a fuzz target uses a detail header", "fuzz/fuzz_peek.cpp",
     '#include "framework/image/ops/detail/Kernels.h"\n', "private header"),
]


def make_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


class CheckLayersTest(unittest.TestCase):
    def test_a_sound_tree_passes(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, SOUND)
            self.assertEqual(check_layers.check_tree(root), [])
            self.assertEqual(check_layers.main(["check_layers.py", root]), 0)

    def test_each_planted_fault_is_found_where_it_is(self):
        for what, path, text, words in PLANTED:
            with self.subTest(what), tempfile.TemporaryDirectory() as root:
                make_tree(root, {**SOUND, path: text})
                faults = check_layers.check_tree(root)
                self.assertEqual(len(faults), 1, faults)
                self.assertTrue(faults[0].startswith(path + ":1: "), faults[0])
                self.assertIn(words, faults[0])
                self.assertEqual(check_layers.main(["check_layers.py", root]), 1)

    def test_peers_may_include_each_other_and_folders_map_by_longest_prefix(self):
        self.assertEqual(check_layers.layer_of("framework/image/ops/detail/K.h"),
                         "framework/image/ops")
        self.assertEqual(check_layers.layer_of("framework/image/CImage.h"), "framework/image")
        self.assertIsNone(check_layers.layer_of("tools/respack/main.cpp"))
        self.assertEqual(check_layers.check_include("net/A.cpp", "script/B.h"), [])
        self.assertEqual(len(check_layers.check_include("platform/A.cpp", "app/main.h")), 1)

    def test_the_build_tree_is_not_searched(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, {**SOUND, "build/test/framework/core/Gen.h":
                             '#include "framework/shell/CApp.h"\n'})
            self.assertEqual(check_layers.check_tree(root), [])


if __name__ == "__main__":
    unittest.main()
