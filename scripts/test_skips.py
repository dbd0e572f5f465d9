#!/usr/bin/env python3
"""Names every test of a run that skipped, with the reason it gave: tests
that need what the machine may not give (the superuser for a mount, a second
user, a device) pass silently under CTest otherwise.

  scripts/test_skips.py FOLDER

Reads the XML each suite writes into FOLDER (cmake/TestSuites.cmake) and
prints one line per skipped test, or nothing when none skipped.
"""
import re
import sys
import xml.etree.ElementTree as ET
from pathlib import Path


def reason_of(message):
    """The reason a skip gave: GoogleTest puts "file:line" before it and the
    test's SCOPED_TRACE lines after it."""
    message = message.split("Google Test trace:")[0]
    lines = [line.strip() for line in message.splitlines() if line.strip()]
    if lines and re.fullmatch(r"\S+:\d+", lines[0]):
        lines = lines[1:]
    return " ".join(lines) if lines else "no reason given"


def skips(folder):
    found = []
    for path in sorted(Path(folder).glob("*.xml")):
        try:
            root = ET.parse(path).getroot()
        except ET.ParseError:
            continue  # a suite killed while writing: its failure is told elsewhere
        for case in root.iter("testcase"):
            skipped = case.find("skipped")
            if skipped is None and case.get("result") != "skipped":
                continue
            message = skipped.get("message", "") if skipped is not None else ""
            found.append((f"{case.get('classname')}.{case.get('name')}", reason_of(message)))
    return sorted(set(found))


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    found = skips(argv[1])
    if found:
        print(f"== {len(found)} tests skipped, each with the reason it gave:")
        for name, reason in found:
            print(f"   {name}: {reason}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
