#!/usr/bin/env python3
"""The layer check against a copy of the source tree with one include or folder planted that breaks it:
check_layers_test.py <source root>. Each case must fail the check with its reason; the tree as it is must pass."""

import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "check-layers.py")


def load_checker():
    spec = importlib.util.spec_from_file_location("check_layers", SCRIPT)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


class CheckLayersTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="check-layers-")
        cls.pristine = os.path.join(cls.work, "pristine")
        os.makedirs(os.path.join(cls.pristine, "scripts"))
        shutil.copy(SCRIPT, os.path.join(cls.pristine, "scripts"))
        ignore = shutil.ignore_patterns("*.qml", "*.svg", "*.png", "*.ttf", "*.otf", "*.json", "*.js")
        for tree in ("src", "base", "HalvorenUI"):
            if os.path.isdir(os.path.join(ROOT, tree)):
                shutil.copytree(os.path.join(ROOT, tree), os.path.join(cls.pristine, tree), ignore=ignore)
        shutil.copy(os.path.join(ROOT, "README.md"), cls.pristine)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def run_check(self, tree):
        return subprocess.run([sys.executable, os.path.join(tree, "scripts", "check-layers.py"), tree],
                              capture_output=True, text=True)

    def copy(self):
        tree = tempfile.mkdtemp(dir=self.work)
        shutil.rmtree(tree)
        shutil.copytree(self.pristine, tree)
        return tree

    def test_the_tree_as_it_is_passes(self):
        result = self.run_check(self.pristine)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_a_planted_include_fails_with_its_reason(self):
        cases = [
            # (file under src, line added at its end, the reason the check must give)
            ("gui/modules/Room/StreamItem.h", '#include "windows/MainWindow/MainWindow.h"',
             "modules/Room may not use windows/MainWindow"),
            ("gui/modules/StreamModals/StreamModalCreate.cpp", '#include "modules/LiveRoom/LiveRoom.h"',
             "modules/StreamModals may not use modules/LiveRoom"),
            ("gui/modules/Chat/ChatSidePanelController.cpp", '#include "modules/ToolBar/ToolBarController.h"',
             "modules/Chat may not use modules/ToolBar"),
            ("gui/windows/VulkanWindow/VulkanWindow.cpp", '#include "HalvorenApp.h"',
             "windows/VulkanWindow may not use HalvorenApp"),
            # a bare name, as the build's include folders allow
            ("gui/modules/Drawings/DrawingsJson.h", '#include "StreamController.h"',
             "modules/Drawings may not use modules/Stream"),
            ("gui/Utils.cpp", '#include "modules/Room/StreamRoom.h"', "Utils may not use modules/Room"),
            # the whole room model, to the units that are handed its parts (by a bare name too)
            ("gui/modules/Chat/ChatSidePanelController.cpp", '#include "modules/Room/StreamRoom.h"',
             "modules/Chat may not include modules/Room/StreamRoom.h, which only modules/Room, modules/LiveRoom may"),
            ("gui/modules/ToolBar/ToolBarController.cpp", '#include "modules/Room/StreamRoom.h"',
             "modules/ToolBar may not include modules/Room/StreamRoom.h"),
            ("gui/modules/StreamModals/KLT/KLTModalController.cpp", '#include "StreamRoom.h"',
             "modules/StreamModals may not include modules/Room/StreamRoom.h"),
            ("gui/windows/StreamWindow/StreamWindow.h", '#include "Room/StreamRoom.h"',
             "windows/StreamWindow may not include modules/Room/StreamRoom.h"),
            ("core/log/Logger.h", '#include "room/VideoRoom.h"', "log may not use room"),
        ]
        for source, line, reason in cases:
            with self.subTest(source=source, line=line):
                tree = self.copy()
                with open(os.path.join(tree, "src", source), "a", encoding="utf-8") as f:
                    f.write("\n" + line + "\n")
                result = self.run_check(tree)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(line, result.stdout)
                self.assertIn(reason, result.stdout)

    def test_the_whole_room_through_a_part_of_it_fails(self):
        tree = self.copy()
        with open(os.path.join(tree, "src", "gui", "modules", "Room", "RoomServices.h"), "a", encoding="utf-8") as f:
            f.write('\n#include "modules/Room/StreamRoom.h"\n')
        result = self.run_check(tree)
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("modules/PlayBar may not include modules/Room/StreamRoom.h (through modules/Room/RoomServices.h)",
                      result.stdout)
        # The room's own files and the live room, which assembles it, still may.
        self.assertNotIn("modules/Room may not include", result.stdout)
        self.assertNotIn("modules/LiveRoom may not include", result.stdout)

    def test_a_folder_outside_the_table_fails(self):
        tree = self.copy()
        folder = os.path.join(tree, "src", "gui", "modules", "Newcomer")
        os.makedirs(folder)
        with open(os.path.join(folder, "Newcomer.cpp"), "w", encoding="utf-8") as f:
            f.write('#include "Utils.h"\n')
        result = self.run_check(tree)
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("modules/Newcomer is not in the GUI's layer table", result.stdout)

    def test_a_readme_that_says_the_gui_layers_otherwise_fails(self):
        cases = [
            # (text replaced in the README's GUI item, by what, what the check must say)
            ("`Renderer`", "`LiveRoom`", "`VulkanWindow` (windows/VulkanWindow, layer 2) is named after `LiveRoom` (layer 7)"),
            ("`Stream`", "`Streams`", "`Streams` in the GUI's Layout item is no folder or file of src/gui"),
            ("(`StreamWindow`, `ThumbnailsWindow`, `ScreenshareOverlay`)", "", "names no folder of layer 6"),
        ]
        for old, new, message in cases:
            with self.subTest(old=old, new=new):
                tree = self.copy()
                path = os.path.join(tree, "README.md")
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                start = text.index("- `src/gui`")
                self.assertIn(old, text[start:])
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text[:start] + text[start:].replace(old, new, 1))
                result = self.run_check(tree)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(message, result.stdout)

    def test_a_table_with_a_cycle_is_refused(self):
        checker = load_checker()
        problems = checker.table_problems({"a": ["b"], "b": ["a"], "c": ["d"]})
        self.assertIn("scripts/check-layers.py: a reaches itself through the units it may use", problems)
        self.assertIn("scripts/check-layers.py: c may use d, which is not in the table", problems)
        self.assertEqual(checker.table_problems(checker.GUI_MAY_USE), [])
        self.assertEqual(checker.table_problems(checker.MAY_USE), [])


if __name__ == "__main__":
    unittest.main()
