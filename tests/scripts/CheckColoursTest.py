#!/usr/bin/env python3
"""The colour check against a copy of the program's QML and JavaScript with one line planted in a document:
CheckColoursTest.py <source root>. A hex colour must fail the check naming its file and line; what is not a
colour literal (a comment, an HTML character reference, a regular expression), the token file and the
tree as it is must pass."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "check-colours.py")
TOKENS = "src/gui/halvoren/gui/components/DesignSystem/Definitions/Colors.qml"
DOCUMENT = "src/gui/halvoren/gui/components/DashboardView/DashboardRooms.qml"
SCRIPT_FILE = "src/gui/halvoren/gui/components/Stream/PointerRest.js"


class CheckColoursTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="check-colours-")
        cls.pristine = os.path.join(cls.work, "pristine")
        os.makedirs(os.path.join(cls.pristine, "scripts"))
        shutil.copy(SCRIPT, os.path.join(cls.pristine, "scripts"))
        keep = lambda folder, names: [n for n in names if not os.path.isdir(os.path.join(folder, n))
                                      and not n.endswith((".qml", ".js", ".mjs"))]
        for tree in ("src", "HalvorenUI", "Halvoren_Studio", "bridge"):
            if os.path.isdir(os.path.join(ROOT, tree)):
                shutil.copytree(os.path.join(ROOT, tree), os.path.join(cls.pristine, tree), ignore=keep)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def run_check(self, tree):
        return subprocess.run([sys.executable, os.path.join(tree, "scripts", "check-colours.py"), tree],
                              capture_output=True, text=True)

    def planted(self, document, text):
        """A copy of the tree with text added at the end of document, and the number of its first line."""
        tree = tempfile.mkdtemp(dir=self.work)
        shutil.rmtree(tree)
        shutil.copytree(self.pristine, tree)
        path = os.path.join(tree, document)
        with open(path, encoding="utf-8") as f:
            lineno = f.read().count("\n") + 2
        with open(path, "a", encoding="utf-8") as f:
            f.write("\n" + text + "\n")
        return tree, lineno

    def test_the_tree_as_it_is_passes(self):
        result = self.run_check(self.pristine)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_a_planted_colour_fails_naming_its_file_and_line(self):
        cases = [
            # (document, text added at its end, the colour the check must name)
            (DOCUMENT, 'Rectangle { color: "#74CD72" }', "#74CD72"),
            (DOCUMENT, 'Rectangle { color: "#80000000" }', "#80000000"),
            (DOCUMENT, "Rectangle { border.color: '#fff' }", "#fff"),
            (DOCUMENT, 'Text { text: "<a style=\\"color:#ffffff;\\">More</a>" }', "#ffffff"),
            (DOCUMENT, 'Rectangle { color: Qt.color("#FC2C03") }', "#FC2C03"),
            (DOCUMENT, 'Rectangle { color: enabled ? Colors.text_1 : "#D32F2F" }', "#D32F2F"),
            (DOCUMENT, "Text { text: `<span style='color:#999'>${name}</span>` }", "#999"),
            (SCRIPT_FILE, 'var highlight = "#FFFF0000"', "#FFFF0000"),
        ]
        for document, text, colour in cases:
            with self.subTest(document=document, text=text):
                tree, lineno = self.planted(document, text)
                result = self.run_check(tree)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(f"{document}:{lineno}: {text}", result.stdout)
                self.assertIn(f"{colour} is not a colour token", result.stdout)
                self.assertEqual(result.stdout.count("is not a colour token"), 1, result.stdout)

    def test_what_is_not_a_colour_literal_passes(self):
        cases = [
            (DOCUMENT, "// drawn as in #123, where #abc was"),
            (DOCUMENT, "/* #FFFFFF */ Item {}"),
            (DOCUMENT, 'Text { text: "&#8226; &#x2022;" }'),
            (DOCUMENT, 'Text { text: "<a href=\\"https://example.invalid/page#face\\">x</a>" }'),
            (DOCUMENT, 'Text { text: "#" + count; color: Colors.text_1 }'),
            (DOCUMENT, 'Text { text: "#12 and #12345" }'),
            (SCRIPT_FILE, 'var hashed = /^#?([a-f\\d]{2})([a-f\\d]{2})$/i.exec("ab")'),
            (SCRIPT_FILE, "var ratio = width / 2 /* #fff */ / height"),
            (TOKENS, 'QtObject { readonly property color planted: "#123456" }'),
        ]
        for document, text in cases:
            with self.subTest(document=document, text=text):
                tree, _ = self.planted(document, text)
                result = self.run_check(tree)
                self.assertEqual(result.returncode, 0, result.stdout)

    def test_the_token_file_must_be_there(self):
        tree, _ = self.planted(DOCUMENT, "")
        os.remove(os.path.join(tree, TOKENS))
        result = self.run_check(tree)
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn(f"{TOKENS}: the colour tokens' file is missing", result.stdout)


if __name__ == "__main__":
    unittest.main()
