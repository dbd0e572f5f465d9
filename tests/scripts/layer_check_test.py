"""The layer check on a small tree of five libraries (the model in layers,
a toolkit-free ui/ folder and a window folder) and two test binaries, each
case one change to the clean tree."""

import contextlib
import copy
import io
import json
import os
import tempfile
import unittest

import layer_check

ARCHITECTURE = """# Architecture

## Libraries, in dependency order

| library | folder | holds |
|---|---|---|
| `tess_low` | `low/` | the bottom |
| `tess_low_ui` | `low/ui/` | the core's face to the user, without a toolkit |
| `tess_model` | `model/` | the middle, in layers |
| `tess_high` | `high/` | the top of the core |
| `tess_high_ui` | `high/ui/` | the windows |

## Layers inside a library

1. `model/base/`: first
2. `model/store/`: second

## Layer exceptions

The list:

"""

FILES = {
    "low/low.h": "#pragma once\n",
    "low/low.cpp": '#include "low/low.h"\n',
    "low/ui/ask.h": '#pragma once\n',
    "low/ui/ask.cpp": '#include "low/ui/ask.h"\n',
    "model/base/prim.h": '#pragma once\n#include "low/low.h"\n',
    "model/base/prim.cpp": '#include "model/base/prim.h"\n#include <vector>\n',
    "model/store/sample.h": '#pragma once\n#include "model/base/prim.h"\n',
    "model/store/sample.cpp": '#include "sample.h"\n#include "model/base/prim.h"\n',
    "high/doc.h": '#pragma once\n#include "model/store/sample.h"\n',
    "high/doc.cpp": '#include "high/doc.h"\n#include "generated_by_the_build.h"\n',
    "high/ui/window.h": '#pragma once\n#include "high/doc.h"\n',
    "high/ui/window.cpp": '#include "high/ui/window.h"\n',
    "tests/support/helper.h": '#pragma once\n#include "model/base/prim.h"\n',
    "tests/high/doc_test.cpp": '#include "high/doc.h"\n#include "tests/support/helper.h"\n',
    "tests/low/low_test.cpp": '#include "low/low.h"\n',
}


def library(sources, links=()):
    return {"type": "STATIC_LIBRARY", "sources": sources, "links": list(links)}


def program(sources, links):
    return {"type": "EXECUTABLE", "sources": sources, "links": list(links)}


TARGETS = {
    "tess_low": library(["low/low.cpp"]),
    "tess_low_ui": library(["low/ui/ask.cpp"], ["tess_low"]),
    "tess_model": library(["model/base/prim.cpp", "model/store/sample.cpp"], ["tess_low"]),
    "tess_high": library(["high/doc.cpp"], ["tess_model", "tess_low_ui"]),
    "tess_high_ui": library(["high/ui/window.cpp"], ["tess_high", "Qt6::Widgets"]),
    "doc_test": program(["tests/high/doc_test.cpp"],
                        ["$<LINK_LIBRARY:WHOLE_ARCHIVE,tess_high>", "GTest::gtest"]),
    "low_test": program(["tests/low/low_test.cpp"], ["tess_low"]),
}


def add(path, text):
    return lambda files, targets: files.__setitem__(path, files.get(path, "") + text)


def link(target, other):
    return lambda files, targets: targets[target]["links"].append(other)


def build(target, *sources):
    return lambda files, targets: targets[target]["sources"].extend(sources)


def new_library(name, *sources):
    return lambda files, targets: targets.__setitem__(name, library(list(sources)))


def listed(row):
    return lambda files, targets: files.__setitem__(
        "ARCHITECTURE.md", files["ARCHITECTURE.md"].replace("\n\n## Layers", f"\n{row}\n\n## Layers"))


def excepted(line):
    return lambda files, targets: files.__setitem__(
        "ARCHITECTURE.md", files["ARCHITECTURE.md"] + line + "\n")


# (case, changes, what the check must say; None: it passes)
CASES = [
    ("the clean tree", [], None),
    ("a backward include between libraries",
     [add("model/base/prim.cpp", '#include "high/doc.h"\n')],
     'model/base/prim.cpp:3: #include "high/doc.h": belongs to tess_high, which tess_model does not link'),
    ("a backward include between layers",
     [add("model/base/prim.h", '#include "model/store/sample.h"\n')],
     'model/base/prim.h:3: #include "model/store/sample.h": model/store/ comes after model/base/'),
    ("a layer exception lets its edge through",
     [add("model/base/prim.h", '#include "model/store/sample.h"\n'),
      excepted("- `model/base/` → `model/store/sample.h`: the record holds a sample")],
     None),
    ("an exception of a file does not cover its neighbour",
     [add("model/base/prim.h", '#include "model/store/sample.h"\n'),
      add("model/base/prim.cpp", '#include "model/store/sample.h"\n'),
      excepted("- `model/base/prim.h` → `model/store/`: the record holds a sample")],
     'model/base/prim.cpp:3: #include "model/store/sample.h": model/store/ comes after model/base/'),
    ("an exception that lets nothing through",
     [excepted("- `model/base/` → `model/store/sample.h`: the record holds a sample")],
     "the layer exception `model/base/` → `model/store/sample.h` lets nothing through any more"),
    ("an exception without its reason",
     [excepted("- `model/base/` → `model/store/sample.h`")],
     "a layer exception reads"),
    ("a file of a library in none of its layers",
     [add("model/stray.cpp", '#include "model/base/prim.h"\n'),
      build("tess_model", "model/stray.cpp")],
     'model/stray.cpp:1: #include "model/base/prim.h": model/stray.cpp lies in none of the layers of model/'),
    ("a test helper reaching a library its binary does not link",
     [add("tests/low/low_test.cpp", '#include "tests/support/helper.h"\n')],
     'tests/support/helper.h:2: #include "model/base/prim.h": belongs to tess_model, which low_test does not link'),
    ("a library including a helper of the tests",
     [add("high/doc.cpp", '#include "tests/support/helper.h"\n')],
     "a helper of the tests, included outside the tests (tess_high)"),
    ("a test binary linking a library above its folder's",
     [link("low_test", "tess_model")],
     "low_test (tests/low/) links tess_model: listed after low/ in ARCHITECTURE.md's table"),
    ("a library linking one listed after it",
     [link("tess_model", "tess_high")],
     "tess_model links tess_high, which ARCHITECTURE.md's table lists after it"),
    ("a source file that nothing compiles",
     [add("high/extra.cpp", '#include "high/doc.h"\n')],
     "high/extra.cpp: compiled by no target"),
    ("two libraries in one folder",
     [add("high/more.cpp", '#include "high/doc.h"\n'), new_library("tess_more", "high/more.cpp"),
      link("tess_more", "tess_high"), listed("| `tess_more` | `high/` | more of the top |")],
     "high/ holds 2 libraries (tess_high, tess_more): each library has a folder of its own"),
    ("a file of one library's folder compiled into another library",
     [build("tess_high_ui", "high/doc.cpp")],
     "tess_high_ui: high/doc.cpp lies outside its folder high/ui/"),
    ("a library's file compiled into a test binary as well",
     [build("doc_test", "high/doc.cpp")],
     "high/doc.cpp: compiled into doc_test; a file of high/ belongs to tess_high alone"),
    ("a program's start beside the library it links",
     [add("high/ui/main.cpp", '#include "high/ui/window.h"\n'),
      lambda files, targets: targets.__setitem__(
          "prog", program(["high/ui/main.cpp"], ["tess_high_ui"]))],
     None),
    ("a core library including a header of a window folder",
     [add("high/doc.cpp", '#include "high/ui/window.h"\n')],
     'high/doc.cpp:3: #include "high/ui/window.h": high/ui/ is a window folder, '
     "which the core library tess_high must not include"),
    ("a core library including a toolkit-free ui/ folder it links",
     [add("high/doc.cpp", '#include "low/ui/ask.h"\n')],
     None),
    ("a library missing from the table",
     [add("mixer/mixer.cpp", "\n"), new_library("tess_mixer", "mixer/mixer.cpp")],
     "tess_mixer is not in ARCHITECTURE.md's table"),
]


class LayerCheckTest(unittest.TestCase):
    @contextlib.contextmanager
    def tree(self, changes):
        """The tree with the changes made, and its targets as CMake describes them."""
        files = dict(FILES, **{"ARCHITECTURE.md": ARCHITECTURE})
        targets = copy.deepcopy(TARGETS)
        for change in changes:
            change(files, targets)
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(text)
            yield root, {name: dict(t, source_dir=root, include_dirs=[root])
                         for name, t in targets.items()}

    def run_check(self, changes):
        with self.tree(changes) as (root, data):
            with open(os.path.join(root, "ARCHITECTURE.md"), encoding="utf-8") as f:
                return layer_check.check(root, f.read(), data)

    def test_cases(self):
        for case, changes, expected in CASES:
            with self.subTest(case):
                problems = self.run_check(changes)
                if expected is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertIn(expected, problems[0])

    def test_the_command_fails_on_a_backward_include_and_says_where(self):
        for changes, status in [([], 0), ([add("low/low.cpp", '#include "model/base/prim.h"\n')], 1)]:
            with self.tree(changes) as (root, data):
                described = os.path.join(root, "build", "targets.json")
                os.makedirs(os.path.dirname(described))
                with open(described, "w", encoding="utf-8") as f:
                    json.dump(data, f)
                out = io.StringIO()
                with contextlib.redirect_stdout(out):
                    self.assertEqual(layer_check.main(["layer_check.py", root, described]), status)
                if status:
                    self.assertIn('low/low.cpp:2: #include "model/base/prim.h"', out.getvalue())


if __name__ == "__main__":
    unittest.main()
