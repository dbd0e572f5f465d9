"""The summary of skipped tests on a suite's XML as GoogleTest writes it: the
reason is what the test gave, without the place GoogleTest puts before it or
the test's traces after it."""

import os
import tempfile
import unittest

import test_skips

XML = """<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="5" failures="0" disabled="0" errors="0" time="1" name="AllTests">
  <testsuite name="Disk" tests="5" failures="0" disabled="0" skipped="4" errors="0" time="1">
    <testcase name="Plain" status="run" result="skipped" classname="Disk">
      <skipped message="../../tests/a_test.cpp:12&#x0A;mounting a small file system needs the superuser"/>
    </testcase>
    <testcase name="Traced" status="run" result="skipped" classname="Disk">
      <skipped message="../../tests/a_test.cpp:347&#x0A;no recorder&#x0A;Google Test trace:&#x0A;../../tests/a_test.cpp:343: filled at write 1"/>
    </testcase>
    <testcase name="Silent" status="run" result="skipped" classname="Disk">
      <skipped message="../../tests/a_test.cpp:20&#x0A;"/>
    </testcase>
    <testcase name="TwoLines" status="run" result="skipped" classname="Disk">
      <skipped message="../../tests/a_test.cpp:30&#x0A;the superuser here cannot give files to uid 65534:&#x0A;/tmp/x: Invalid argument"/>
    </testcase>
    <testcase name="Ran" status="run" result="completed" classname="Disk"/>
  </testsuite>
</testsuites>
"""


class TestSkipsTest(unittest.TestCase):
    def test_each_skip_with_its_own_reason(self):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "suite.Disk.xml"), "w") as f:
                f.write(XML)
            self.assertEqual(
                test_skips.skips(folder),
                [("Disk.Plain", "mounting a small file system needs the superuser"),
                 ("Disk.Silent", "no reason given"),
                 ("Disk.Traced", "no recorder"),
                 ("Disk.TwoLines", "the superuser here cannot give files to uid 65534: /tmp/x: Invalid argument")])


if __name__ == "__main__":
    unittest.main()
