#!/usr/bin/env python3
"""Checks that the program's QML and JavaScript take their colours from the design system: check-colours.py [source root]

A hex colour ("#74CD72", "#80000000", "#fff", or one inside rich text's CSS, "color:#ffffff") in a string of
a .qml, .js or .mjs file under src, HalvorenUI, Halvoren_Studio or bridge is reported, except in the
colour tokens' own file (TOKENS), where every other document finds it as `Colors.<name>`. Comments and
regular expressions are not strings and are not read; neither are an HTML character reference
("&#8226;") nor a link's fragment ("page#top"). Each offending line is printed as file:line: text; the
exit status is 1 when there is any. Tests and benchmarks are not checked: they hold the values they
compare against.
"""

import os
import re
import sys

TREES = ("src", "HalvorenUI", "Halvoren_Studio", "bridge")
SUFFIXES = (".qml", ".js", ".mjs")
TOKENS = "src/gui/halvoren/gui/components/DesignSystem/Definitions/Colors.qml"

# Qt reads #RGB, #RRGGBB, #AARRGGBB, #RRRGGGBBB and #RRRRGGGGBBBB; CSS adds #RGBA.
HEX = re.compile(r"(?<![\w&/#])#([0-9A-Fa-f]+)(?![\w-])")
HEX_LENGTHS = (3, 4, 6, 8, 9, 12)

# After one of these (or at the start) a slash opens a regular expression rather than dividing.
REGEX_AFTER = set("(,=:[!&|?{};+-*%<>~^")
REGEX_KEYWORDS = ("return", "typeof", "case", "in", "of", "delete", "void", "throw", "new")


def strings(text):
    """Yields (offset, contents) of each string literal in QML or JavaScript source, template literals
    included, skipping comments and regular expression literals."""
    i, n = 0, len(text)
    last = ""  # the last significant character or word before i
    while i < n:
        c = text[i]
        if c in " \t\r\n":
            i += 1
            continue
        if text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
            continue
        if c in "\"'`":
            start = i + 1
            i = start
            while i < n and text[i] != c:
                i += 2 if text[i] == "\\" else 1
            yield start, text[start:min(i, n)]
            i += 1
            last = c
            continue
        if c == "/" and (last == "" or last in REGEX_AFTER or last in REGEX_KEYWORDS):
            i += 1
            in_class = False
            while i < n and text[i] != "\n":
                ch = text[i]
                if ch == "\\":
                    i += 2
                    continue
                if ch == "[":
                    in_class = True
                elif ch == "]":
                    in_class = False
                elif ch == "/" and not in_class:
                    break
                i += 1
            i += 1
            last = "/"
            continue
        word = re.match(r"[A-Za-z_$][\w$]*", text[i:i + 64])
        if word:
            last = word.group(0)
            i += len(last)
            continue
        last = c
        i += 1


def literals(text):
    """Yields (line number, colour) of each hex colour in the strings of a document."""
    for offset, contents in strings(text):
        for match in HEX.finditer(contents):
            if len(match.group(1)) in HEX_LENGTHS:
                yield text.count("\n", 0, offset + match.start()) + 1, match.group(0)


def source_files(root):
    for tree in TREES:
        top = os.path.join(root, tree)
        for folder, dirs, files in os.walk(top):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def check(root):
    problems = []
    if not os.path.isfile(os.path.join(root, TOKENS)):
        problems.append(f"{TOKENS}: the colour tokens' file is missing (scripts/check-colours.py names it)")
    for source in source_files(root):
        if source == TOKENS:
            continue
        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as f:
            text = f.read()
        lines = text.splitlines()
        for lineno, colour in literals(text):
            problems.append(f"{source}:{lineno}: {lines[lineno - 1].strip()}\n"
                            f"    {colour} is not a colour token: use or add one in {TOKENS}")
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    problems = check(root)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} colour(s) outside the design system's tokens")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
