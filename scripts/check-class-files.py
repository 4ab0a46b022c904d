#!/usr/bin/env python3
"""Checks that each class's members live in the class's own file: check-class-files.py [source root]

A .cpp under src, base, HalvorenUI, Halvoren_Studio or bridge may define out-of-line members of a class
(`Room::Join(`, `Room::~Room(`) only when it is that class's own file: the class is declared in it, or in
a header of the same name (Room.h for Room.cpp), or it is the one file that defines the class's members
(a platform's implementation, KeychainLibsecret.cpp for Keychain). A class whose members are spread over
several files of other names is reported with each of them, so a big class is made smaller by giving its
parts classes of their own rather than files of their own. Definitions are read as text: a line that
starts (unindented) with a qualified name followed by "(" and whose first qualifier naming a class of
the tree is that class. Each offending file is printed with the classes it holds; the exit status is 1
when there is any. Tests and benchmarks are not checked.
"""

import os
import re
import sys

TREES = ("src", "base", "HalvorenUI", "Halvoren_Studio", "bridge")
SUFFIXES = (".h", ".hpp", ".cpp", ".mm")

# A class or struct with a body: `class X {`, `class EXPORT X final : public Y {`.
DECLARATION = re.compile(
    r"^\s*(?:template\s*<[^>]*>\s*)?(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(?:[A-Z_]+_EXPORT\s+)?(\w+)"
    r"\s*(?:final\s*)?(?::[^;{]*)?\{", re.M)
# An out-of-line definition at the start of a line: an optional return type, then `A::B::name(`.
DEFINITION = re.compile(r"^(?!\s)(?:[\w:<>,*&\s]+?\s+|[\w:<>,*&]*\s*)?((?:\w+::)+~?\w+)\s*\(", re.M)


def sources(root):
    for tree in TREES:
        for folder, _, files in sorted(os.walk(os.path.join(root, tree))):
            for file in sorted(files):
                if file.endswith(SUFFIXES):
                    path = os.path.join(folder, file)
                    with open(path, encoding="utf-8", errors="replace") as f:
                        yield os.path.relpath(path, root).replace(os.sep, "/"), f.read()


def stem(path):
    return os.path.splitext(os.path.basename(path))[0]


def check(root):
    files = list(sources(root))
    declared = {}
    for path, text in files:
        for match in DECLARATION.finditer(text):
            declared.setdefault(match.group(1), set()).add(path)
    definitions = []  # (file, class)
    for path, text in files:
        if not path.endswith(".cpp"):
            continue
        for match in DEFINITION.finditer(text):
            owner = next((name for name in match.group(1).split("::")[:-1] if name in declared), None)
            if owner:
                definitions.append((path, owner))
    defined_in = {}
    for path, owner in definitions:
        defined_in.setdefault(owner, set()).add(path)
    problems = {}
    for path, owner in definitions:
        homes = declared[owner]
        if path in homes or any(stem(home) == stem(path) for home in homes) or len(defined_in[owner]) == 1:
            continue
        problems.setdefault(path, set()).add(owner)
    return [f"{path}: members of {', '.join(sorted(owners))}, declared in "
            f"{', '.join(sorted(h for o in sorted(owners) for h in declared[o]))}"
            for path, owners in sorted(problems.items())]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    problems = check(root)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} file(s) hold members of a class declared in a file of another name: give the "
              "class's parts classes of their own, each in a file named after it")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
