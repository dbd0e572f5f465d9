#!/usr/bin/env python3
"""The layer check: every #include "..." stays inside the libraries a file's
binary links, in the order ARCHITECTURE.md gives.

    layer_check.py <source dir> <targets.json>

<targets.json> is what CMake knows of each target (tess_write_layer_targets in
cmake/LayerCheck.cmake writes it into the build folder). The rules, from
ARCHITECTURE.md:

- The table "Libraries, in dependency order" names each library and its
  folder. A library's sources lie in its folder, it links only libraries
  above it, and every source file of the folder is compiled by some target.
- One folder, one library: no two libraries share a folder, and a file of a
  library's folder is compiled by that library alone. A program's own start
  (the program's main.cpp, a helper program beside it) may lie in the folder
  of a library it links, compiled by that program and by no library.
- A core library (its folder has no ui/ in its path) includes nothing from a
  window folder: a ui/ folder whose library links the GUI toolkit. The
  toolkit-free services of platform/ui/ are not one (and keep to the rule).
- A file of a library includes headers of that library or of libraries it
  links, directly or not. A header belongs to the target that compiles the
  .cpp of the same name, otherwise to the first library of its folder.
- "Layers inside a library" orders a library's subfolders: a file includes
  its own folder or the layers before its own.
- Tests, benchmarks and fuzz harnesses include whatever their binary links;
  their header-only helpers are followed into with the binary's links. A test
  binary of a library's folder (tests/<folder>/) links no library listed
  after that folder's.
- "Layer exceptions" lets listed edges through, each with its reason. An
  exception that lets nothing through any more is an error: the list only
  shrinks.
"""

import json
import os
import re
import sys
from dataclasses import dataclass, field

SOURCE_SUFFIXES = (".cpp", ".cc", ".c")
HEADER_SUFFIXES = (".h", ".hpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
TABLE_HEADING = "## Libraries, in dependency order"
LAYERS_HEADING = "## Layers inside a library"
EXCEPTIONS_HEADING = "## Layer exceptions"
TOOLKIT = re.compile(r"\bQt\d*::")
TABLE_ROW = re.compile(r"^\|\s*`([\w:]+)`\s*\|\s*`([^`]+)`\s*\|")
LAYER_ITEM = re.compile(r"^\d+\.\s+`([^`]+)`")
EXCEPTION_ITEM = re.compile(r"^-\s+`([^`]+)`\s*→\s*`([^`]+)`\s*:\s*(\S.*)$")


@dataclass
class LayerException:
    source: str     # a file, or a folder ending in "/"
    header: str     # the same
    reason: str
    line: int
    used: bool = False

    def matches(self, path, header):
        return covers(self.source, path) and covers(self.header, header)


@dataclass
class Architecture:
    libraries: list = field(default_factory=list)   # (name, folder), in order
    layers: list = field(default_factory=list)      # folders, in order
    exceptions: list = field(default_factory=list)
    problems: list = field(default_factory=list)


@dataclass
class Target:
    name: str
    type: str
    sources: list          # paths relative to the source dir
    links: list            # names of our targets it links directly
    include_dirs: list     # relative to the source dir, "" for the dir itself
    toolkit: bool = False  # links the GUI toolkit itself


def covers(pattern, path):
    return path == pattern or (pattern.endswith("/") and path.startswith(pattern))


def as_folder(path):
    return path if path.endswith("/") else path + "/"


def in_ui(folder):
    return "ui" in folder.strip("/").split("/")


def sections(text):
    """Heading line -> list of (line number, line) up to the next heading."""
    out, current, fenced = {}, None, False
    for number, line in enumerate(text.splitlines(), 1):
        if line.startswith("```"):
            fenced = not fenced
        if line.startswith("#") and not fenced:
            current = line.strip()
            out.setdefault(current, [])
        elif current is not None:
            out[current].append((number, line.rstrip()))
    return out


def parse_architecture(text):
    arch = Architecture()
    parts = sections(text)
    for number, line in parts.get(TABLE_HEADING, []):
        m = TABLE_ROW.match(line)
        if m:
            arch.libraries.append((m.group(1), as_folder(m.group(2))))
    if not arch.libraries:
        arch.problems.append(f'ARCHITECTURE.md: no library table under "{TABLE_HEADING}"')
    for number, line in parts.get(LAYERS_HEADING, []):
        m = LAYER_ITEM.match(line)
        if m:
            arch.layers.append(as_folder(m.group(1)))
    for number, line in parts.get(EXCEPTIONS_HEADING, []):
        if not line.startswith("- "):
            continue
        m = EXCEPTION_ITEM.match(line)
        if not m:
            arch.problems.append(
                f"ARCHITECTURE.md:{number}: a layer exception reads "
                "- `file or folder/` → `header or folder/`: reason")
            continue
        arch.exceptions.append(LayerException(m.group(1), m.group(2), m.group(3), number))
    return arch


def load_targets(data, root):
    """Our targets from CMake's description, paths made relative to root."""
    targets = {}
    for name, t in data.items():
        base = t["source_dir"]
        sources = []
        for s in t["sources"]:
            if "$<" in s:
                continue
            path = os.path.normpath(os.path.join(base, s))
            rel = os.path.relpath(path, root)
            if not rel.startswith(".."):
                sources.append(rel)
        include_dirs = []
        for d in t["include_dirs"]:
            if "$<" in d:
                continue
            rel = os.path.relpath(os.path.normpath(os.path.join(base, d)), root)
            if not rel.startswith(".."):
                include_dirs.append("" if rel == "." else rel)
        toolkit = any(TOOLKIT.search(entry) for entry in t["links"])
        targets[name] = Target(name, t["type"], sources, list(t["links"]), include_dirs, toolkit)
    words = re.compile(r"[\w:.+-]+")
    for t in targets.values():
        linked = []
        for entry in t.links:
            for word in words.findall(entry):
                if word in targets and word != t.name and word not in linked:
                    linked.append(word)
        t.links = linked
    return targets


class Checker:
    def __init__(self, root, arch, targets, build_dir=None):
        self.root = root
        # Headers the build generates are nobody's layer.
        self.build_dir = None
        if build_dir:
            rel = os.path.relpath(os.path.abspath(build_dir), root)
            if not rel.startswith(".."):
                self.build_dir = as_folder(rel)
        self.arch = arch
        self.targets = targets
        self.problems = list(arch.problems)
        self.position = {name: i for i, (name, _) in enumerate(arch.libraries)}
        self.folder_of_library = dict(arch.libraries)
        self.libraries_of_folder = {}
        for name, folder in arch.libraries:
            self.libraries_of_folder.setdefault(folder, []).append(name)
        self.compiled_by = {}
        for t in targets.values():
            for s in t.sources:
                self.compiled_by.setdefault(s, []).append(t.name)
        self.closures = {}
        # The folders of the window libraries: under a ui/ folder and linking
        # the toolkit (platform/ui/ is the core's own face to the user).
        self.window_folders = {
            folder for name, folder in arch.libraries
            if in_ui(folder) and name in targets
            and any(targets[n].toolkit for n in self.closure(name))}
        self.scanned = set()
        self.followed = set()

    # --- where things belong

    def library_folder(self, path):
        """The longest folder of the table that holds path, or None."""
        best = None
        for folder in self.libraries_of_folder:
            if path.startswith(folder) and (best is None or len(folder) > len(best)):
                best = folder
        return best

    def owners(self, path):
        """The targets a file belongs to; empty for a header-only helper of
        the tests."""
        if path.endswith(SOURCE_SUFFIXES):
            return self.compiled_by.get(path, [])
        stem = os.path.splitext(path)[0]
        for suffix in SOURCE_SUFFIXES:
            if stem + suffix in self.compiled_by:
                return self.compiled_by[stem + suffix]
        folder = self.library_folder(path)
        if folder:
            present = [n for n in self.libraries_of_folder[folder] if n in self.targets]
            return present[:1]
        return []

    def closure(self, name):
        if name not in self.closures:
            seen, stack = [], [name]
            while stack:
                n = stack.pop()
                if n in seen:
                    continue
                seen.append(n)
                stack.extend(self.targets[n].links)
            self.closures[name] = set(seen)
        return self.closures[name]

    def is_core(self, name):
        """A library of the table outside the window folders: every folder
        without ui/ in its path, and the toolkit-free ones with it."""
        return name in self.folder_of_library and self.folder_of_library[name] not in self.window_folders

    def layer(self, path):
        for i, folder in enumerate(self.arch.layers):
            if path.startswith(folder):
                return i
        return None

    # --- reading sources

    def includes(self, path):
        try:
            with open(os.path.join(self.root, path), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if m:
                        yield number, m.group(1)
        except OSError:
            return

    def resolve(self, path, name, include_dirs):
        for base in [os.path.dirname(path), ""] + include_dirs:
            candidate = os.path.normpath(os.path.join(base, name))
            if not candidate.startswith("..") and os.path.isfile(os.path.join(self.root, candidate)):
                if self.build_dir and candidate.startswith(self.build_dir):
                    return None
                return candidate
        return None  # not ours (a system or generated header)

    # --- the rules

    def excepted(self, path, header):
        for e in self.arch.exceptions:
            if e.matches(path, header):
                e.used = True
                return True
        return False

    def report(self, path, number, header, why):
        if not self.excepted(path, header):
            self.problems.append(f'{path}:{number}: #include "{header}": {why}')

    def check_file(self, path, context):
        """Every include of path, judged by what target context links."""
        if (path, context) in self.followed:
            return
        self.followed.add((path, context))
        self.scanned.add(path)
        allowed = self.closure(context)
        for number, name in self.includes(path):
            header = self.resolve(path, name, self.targets[context].include_dirs)
            if header is None or header == path:
                continue
            if self.is_core(context) and self.library_folder(header) in self.window_folders:
                self.report(path, number, header,
                            f"{self.library_folder(header)} is a window folder, "
                            f"which the core library {context} must not include")
                continue
            owners = self.owners(header)
            if not owners:
                if self.library_folder(path) or context in self.position:
                    self.report(path, number, header,
                                f"a helper of the tests, included outside the tests ({context})")
                else:
                    self.check_file(header, context)
                continue
            if not any(o in allowed for o in owners):
                self.report(path, number, header,
                            f"belongs to {' or '.join(owners)}, which {context} does not link")
                continue
            self.check_layers(path, number, header)

    def check_layers(self, path, number, header):
        folder = self.library_folder(path)
        if not folder or folder != self.library_folder(header):
            return
        if os.path.dirname(path) == os.path.dirname(header):
            return
        mine, theirs = self.layer(path), self.layer(header)
        if not any(layer.startswith(folder) for layer in self.arch.layers):
            return  # the library has no layers
        if mine is None or theirs is None:
            outside = path if mine is None else header
            self.report(path, number, header,
                        f"{outside} lies in none of the layers of {folder}")
        elif theirs > mine:
            self.report(path, number, header,
                        f"{self.arch.layers[theirs]} comes after {self.arch.layers[mine]}")

    def check_one_library_per_folder(self):
        for folder, names in self.libraries_of_folder.items():
            if len(names) > 1:
                self.problems.append(
                    f"{folder} holds {len(names)} libraries ({', '.join(names)}): "
                    "each library has a folder of its own")
        for path, names in sorted(self.compiled_by.items()):
            folder = self.library_folder(path)
            if not folder:
                continue
            mine = self.libraries_of_folder[folder]
            others = [n for n in names if n not in mine]
            if not others:
                continue
            libraries = [n for n in names if self.targets[n].type.endswith("LIBRARY")]
            for other in others:
                t = self.targets[other]
                if t.type.endswith("LIBRARY"):
                    continue  # reported as lying outside its folder, or not in the table
                if not libraries and any(n in self.closure(other) for n in mine):
                    continue  # a program's own start beside the library it links
                self.problems.append(
                    f"{path}: compiled into {other}; a file of {folder} belongs "
                    f"to {' or '.join(mine)} alone")

    def check_table(self):
        self.check_one_library_per_folder()
        for name, folder in self.arch.libraries:
            if name not in self.targets:
                continue  # not configured in this build (e.g. no GUI)
            t = self.targets[name]
            for s in t.sources:
                if self.library_folder(s) != folder:
                    self.problems.append(f"{name}: {s} lies outside its folder {folder}")
            for linked in t.links:
                if linked not in self.position:
                    self.problems.append(
                        f"{name} links {linked}, which is not in ARCHITECTURE.md's table")
                elif self.position[linked] >= self.position[name]:
                    self.problems.append(
                        f"{name} links {linked}, which ARCHITECTURE.md's table lists after it")
        for name, t in sorted(self.targets.items()):
            if name in self.position or not t.type.endswith("LIBRARY"):
                continue
            if name.endswith("_pch"):
                continue  # holds a precompiled header, no code (cmake/Pch.cmake)
            ours = [s for s in t.sources if not s.startswith(("tests/", "bench/"))]
            if ours:
                self.problems.append(
                    f"{name} is not in ARCHITECTURE.md's table (it builds {ours[0]})")

    def check_unbuilt(self):
        for folder, names in self.libraries_of_folder.items():
            if not any(n in self.targets for n in names):
                continue
            top = os.path.join(self.root, folder)
            for dirpath, dirnames, filenames in os.walk(top):
                dirnames.sort()
                for f in sorted(filenames):
                    rel = os.path.relpath(os.path.join(dirpath, f), self.root)
                    if self.library_folder(rel) != folder:
                        continue
                    if rel.endswith(SOURCE_SUFFIXES) and rel not in self.compiled_by:
                        self.problems.append(f"{rel}: compiled by no target")
                    elif rel.endswith(HEADER_SUFFIXES):
                        for owner in self.owners(rel):
                            self.check_file(rel, owner)

    def check_tests_links(self, name, t):
        for s in t.sources:
            if not s.startswith("tests/"):
                continue
            folder = self.library_folder(s[len("tests/"):])
            if not folder:
                continue
            last = max(self.position[n] for n in self.libraries_of_folder[folder])
            # Tests of the model and above may drive the paths the program
            # runs through higher layers (the engine's through the frame's
            # queue window); only what lies below the model stays alone.
            if "tess_model" in self.position and last >= self.position["tess_model"]:
                continue
            later = [n for n in sorted(self.closure(name)) if self.position.get(n, -1) > last]
            if later:
                self.problems.append(
                    f"{name} (tests/{folder}) links {', '.join(later)}: "
                    f"listed after {folder} in ARCHITECTURE.md's table")
            return

    def run(self):
        self.check_table()
        for name, t in sorted(self.targets.items()):
            for s in t.sources:
                if s.endswith(SOURCE_SUFFIXES):
                    self.check_file(s, name)
            stems = {os.path.splitext(s)[0] for s in t.sources if s.endswith(SOURCE_SUFFIXES)}
            for stem in sorted(stems):
                for suffix in HEADER_SUFFIXES:
                    if os.path.isfile(os.path.join(self.root, stem + suffix)):
                        self.check_file(stem + suffix, name)
            self.check_tests_links(name, t)
        self.check_unbuilt()
        for e in self.arch.exceptions:
            if not e.used and any(covers(e.source, p) for p in self.scanned):
                self.problems.append(
                    f"ARCHITECTURE.md:{e.line}: the layer exception `{e.source}` → `{e.header}` "
                    "lets nothing through any more: remove it")
        return self.problems


def check(root, architecture_text, targets_data, build_dir=None):
    arch = parse_architecture(architecture_text)
    targets = load_targets(targets_data, root)
    return Checker(root, arch, targets, build_dir).run()


def main(argv):
    if len(argv) != 3:
        print("usage: layer_check.py <source dir> <targets.json>", file=sys.stderr)
        return 2
    root, targets_path = os.path.abspath(argv[1]), argv[2]
    with open(os.path.join(root, "ARCHITECTURE.md"), encoding="utf-8") as f:
        text = f.read()
    with open(targets_path, encoding="utf-8") as f:
        data = json.load(f)
    problems = check(root, text, data, os.path.dirname(os.path.abspath(targets_path)))
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} layer violation(s); the rules are in ARCHITECTURE.md "
              f'("{TABLE_HEADING[3:]}", "{LAYERS_HEADING[3:]}", "{EXCEPTIONS_HEADING[3:]}")')
        return 1
    print(f"the layers hold for {len(data)} targets")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
