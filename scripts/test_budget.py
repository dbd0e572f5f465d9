#!/usr/bin/env python3
"""Names the tests of a CTest run that took longer than the test budget.

A test may take TESS_TEST_BUDGET seconds (default 30) under the sanitizers:
one over it is named, so that it is cut down before it grows. A report, not a
verdict: how long a test takes depends on the machine and what else runs on
it, so the exit status is 0 whatever the times. Reads the GoogleTest XML files the suites of
the run wrote into one folder (one file per suite), so each test is timed on
its own although a suite's tests share a process.
"""
import os
import sys
import xml.etree.ElementTree as ET
from pathlib import Path


def read_times(folder):
    times = []
    for path in sorted(Path(folder).glob("*.xml")):
        try:
            root = ET.parse(path).getroot()
        except (OSError, ET.ParseError) as e:
            print(f"test budget: cannot read {path}: {e}", file=sys.stderr)
            continue
        for case in root.iter("testcase"):
            if case.get("result", "completed") == "suppressed":
                continue
            try:
                seconds = float(case.get("time", "0"))
            except ValueError:
                continue
            times.append((seconds, f"{case.get('classname', '?')}.{case.get('name', '?')}"))
    return times


def main(argv):
    if len(argv) != 2:
        print("usage: test_budget.py FOLDER_OF_GTEST_XML", file=sys.stderr)
        return 2
    budget = float(os.environ.get("TESS_TEST_BUDGET", "30"))
    if not Path(argv[1]).is_dir():
        print(f"test budget: no test times in {argv[1]}", file=sys.stderr)
        return 0
    times = read_times(argv[1])
    times.sort(reverse=True)
    total = sum(t for t, _ in times)
    print(f"== {len(times)} tests, {total:.0f} s of test time; the slowest:")
    for t, name in times[:20]:
        print(f"   {t:7.1f} s  {name}")
    for t, name in times:
        if t > budget:
            print(f"test budget: {name} took {t:.1f} s, over the budget of {budget:.0f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
