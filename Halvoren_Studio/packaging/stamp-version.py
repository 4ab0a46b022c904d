#!/usr/bin/env python3
"""stamp-version.py PROGRAM VERSION: writes VERSION into the version field of a copy of Halvoren.

The program reports the version held in a fixed field of its executable (AppInfo.cpp), which the build
fills with its own; a package of another version gets that version written into its copy, so that one
built tree makes the packages of an update. The field is found by its marker, which occurs once."""
import sys

MARKER = b"HALVOREN-FULL-VERSION:"
FIELD_SIZE = 96  # the whole field, marker included, as AppInfo.cpp declares it


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    path, version = sys.argv[1], sys.argv[2].encode()
    room = FIELD_SIZE - len(MARKER) - 1
    if not version or len(version) > room or b"\0" in version:
        sys.exit(f"stamp-version.py: the version must be 1 to {room} bytes")
    with open(path, "rb") as program:
        data = bytearray(program.read())
    at = data.find(MARKER)
    if at < 0 or data.find(MARKER, at + 1) >= 0:
        sys.exit(f"stamp-version.py: {path} holds no single version field")
    start = at + len(MARKER)
    data[start:at + FIELD_SIZE] = version + b"\0" * (FIELD_SIZE - len(MARKER) - len(version))
    with open(path, "r+b") as program:
        program.write(data)


if __name__ == "__main__":
    main()
