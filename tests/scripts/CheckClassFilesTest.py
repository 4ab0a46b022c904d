#!/usr/bin/env python3
"""The class-file check against small trees written for each case, and against the source tree as it is:
CheckClassFilesTest.py <source root>. A class whose members are spread over files of other names must fail
naming each such file; a class's own file, a platform's one implementation file and a class declared in
the .cpp that defines it must pass."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "check-class-files.py")

ROOM_H = "class Room : public Base {\npublic:\n    void Join();\n    void Leave();\n    struct Part { void Run(); };\n};\n"


class CheckClassFilesTest(unittest.TestCase):
    def setUp(self):
        self.tree = tempfile.mkdtemp(prefix="check-class-files-")
        self.addCleanup(shutil.rmtree, self.tree, ignore_errors=True)

    def write(self, files):
        for path, text in files.items():
            full = os.path.join(self.tree, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        return subprocess.run([sys.executable, SCRIPT, self.tree], capture_output=True, text=True)

    def test_cases(self):
        cases = [
            # (files, the files the check must name; none: it passes)
            ({"src/Room.h": ROOM_H, "src/Room.cpp": "void Room::Join()\n{\n}\n",
              "src/RoomLeaving.cpp": "#include \"Room.h\"\nvoid Room::Leave()\n{\n}\n"},
             ["src/RoomLeaving.cpp"]),
            # a nested class is its outer class's, and a return type does not hide the name
            ({"src/Room.h": ROOM_H, "src/Room.cpp": "void Room::Join()\n{\n}\n",
              "src/RoomParts.cpp": "static int x;\nvoid Halvoren::Room::Part::Run()\n{\n}\n",
              "src/RoomMore.cpp": "std::vector<int> Room::Leave() const\n{\n}\n"},
             ["src/RoomMore.cpp", "src/RoomParts.cpp"]),
            # the class's own files
            ({"src/Room.h": ROOM_H, "src/Room.cpp": "void Room::Join()\n{\n}\nvoid Room::Part::Run()\n{\n}\n"}, []),
            # a platform's one implementation file of a class declared elsewhere
            ({"src/Keychain.h": "class Keychain {\n    static bool Store();\n};\n",
              "src/KeychainLibsecret.cpp": "bool Keychain::Store()\n{\n    return true;\n}\n"}, []),
            # a class declared in the .cpp that defines it, and calls that are no definitions
            ({"src/Room.h": ROOM_H, "src/Room.cpp": "void Room::Join()\n{\n    Room::Leave();\n}\n",
              "src/Other.cpp": "namespace {\nstruct Local {\n    void Go();\n};\n}\nvoid Local::Go()\n{\n"
                               "    Room::Part part;\n}\n"}, []),
        ]
        for files, named in cases:
            with self.subTest(files=sorted(files)):
                shutil.rmtree(self.tree)
                os.makedirs(self.tree)
                result = self.write(files)
                reported = sorted(line.split(":", 1)[0] for line in result.stdout.splitlines() if line.startswith("src/"))
                self.assertEqual(reported, named, result.stdout)
                self.assertEqual(result.returncode, 1 if named else 0, result.stdout)

    def test_the_tree_as_it_is_passes(self):
        result = subprocess.run([sys.executable, SCRIPT, ROOT], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()
