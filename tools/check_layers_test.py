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
    # The program's entry installs every library's hooks: it may include from any folder.
    "app/cursor/Install.h": '#include "engine/cells/Cell.h"\n',
    "app/main.cpp": '#include "app/cursor/Install.h"\n',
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
    ("the application library reaches the cursor manager above it", "app/Wiring.cpp",
     '#include "app/cursor/Install.h"\n', "runs upward"),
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

    def test_folders_map_by_longest_prefix(self):
        self.assertEqual(check_layers.layer_of("framework/image/ops/detail/K.h"),
                         "framework/image/ops")
        self.assertEqual(check_layers.layer_of("framework/image/CImage.h"), "framework/image")
        self.assertIsNone(check_layers.layer_of("tools/respack/main.cpp"))
        self.assertEqual(check_layers.layer_of("engine/backbone/uihost/detail/D.h"),
                         "engine/backbone/uihost")
        self.assertEqual(check_layers.layer_of("engine/backbone/undo/Journal.h"), "engine/backbone")
        self.assertEqual(check_layers.layer_of("app/cursor/CCursorManager.h"), "app/cursor")
        self.assertEqual(check_layers.check_include("net/A.cpp", "script/recording/B.h"), [])
        self.assertEqual(len(check_layers.check_include("platform/A.cpp", "app/main.h")), 1)

    def test_the_interface_libraries_keep_their_order(self):
        # (including file, included file, whether it is reported)
        cases = [
            ("content/stickers/Sticker.cpp", "ui/controls/CButton.h", True),
            ("ui/panels/CLayerPanel.cpp", "content/stencils/CStencil.h", False),
            ("engine/backbone/core/Engine.cpp", "engine/backbone/uihost/CUIHost.h", True),
            ("engine/backbone/uihost/CUIHost.cpp", "engine/backbone/core/Engine.h", False),
            ("app/CDWXApp.cpp", "app/cursor/CCursorManager.h", True),
            ("app/cursor/CCursorManager.cpp", "app/CDWXApp.h", False),
            ("script/recording/Recorder.cpp", "script/language/Parser.h", False),
            ("script/language/Parser.cpp", "script/recording/Recorder.h", True),
            ("plugins/runner/main.cpp", "net/Socket.h", False),
            ("toolbox/Toolbox.cpp", "plugins/Host.h", True),
            ("ui/data/Swatches.cpp", "ui/floating/Pane.h", True),
            ("tests/support/peer/Peer.cpp", "net/Socket.h", False),
        ]
        for source, target, reported in cases:
            with self.subTest(f"{source} -> {target}"), tempfile.TemporaryDirectory() as root:
                make_tree(root, {**SOUND, target: "", source: f'#include "{target}"\n'})
                faults = check_layers.check_tree(root)
                if reported:
                    self.assertEqual(len(faults), 1, faults)
                    self.assertTrue(faults[0].startswith(source + ":1: "), faults[0])
                    self.assertIn("runs upward", faults[0])
                else:
                    self.assertEqual(faults, [])

    def test_long_source_files_outside_tests_are_reported(self):
        # (path, lines, whether it is reported)
        cases = [
            ("engine/cells/Long.cpp", 800, True),
            ("engine/cells/Long.h", 801, True),
            ("bench/bench_long.cpp", 800, True),
            ("engine/cells/Fits.cpp", 799, False),
            ("tests/engine/cells/LongTest.cpp", 5000, False),
            ("tests/support/LongFixture.h", 5000, False),
            ("tools/make_long.py", 5000, False),
        ]
        for path, lines, reported in cases:
            with self.subTest(f"{path} of {lines} lines"), tempfile.TemporaryDirectory() as root:
                make_tree(root, {**SOUND, path: "int x;\n" * lines})
                faults = check_layers.check_tree(root)
                if reported:
                    self.assertEqual(len(faults), 1, faults)
                    self.assertTrue(faults[0].startswith(f"{path}: {lines} lines"), faults[0])
                    self.assertEqual(check_layers.main(["check_layers.py", root]), 1)
                else:
                    self.assertEqual(faults, [])
        # The last line counts even without its newline.
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, {**SOUND, "engine/cells/NoEnd.cpp": "int x;\n" * 799 + "int y;"})
            self.assertEqual(len(check_layers.check_tree(root)), 1)

    def test_the_build_tree_is_not_searched(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, {**SOUND, "build/test/framework/core/Gen.h":
                             '#include "framework/shell/CApp.h"\n'})
            self.assertEqual(check_layers.check_tree(root), [])


if __name__ == "__main__":
    unittest.main()
