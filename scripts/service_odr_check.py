#!/usr/bin/env python3
"""The service one-definition check: a service wrapper owns its name.

    service_odr_check.py <source dir>

Every `services/` header forwards the names the code calls to an installed
interface through inline free functions in the global namespace. When the
owning area also declares a plain global function of the same name and
parameter types, the program holds two definitions of one function: the
linker is free to send a caller past the service (and past a test's
stand-in). The owner's own function belongs in its area's namespace.

The check lists the inline wrappers of every */services/*.h and fails when a
header outside the services folders declares, at file scope, a non-inline
function with the same name and parameter types. Headers are read with
regular expressions: comments and strings stripped, braces counted, so only
declarations at file scope (outside every namespace, class and body) count.
"""

import os
import re
import sys

SKIP_DIRS = {"build", ".git", "third_party", "_deps"}
BUILTIN_WORDS = {"unsigned", "signed", "long", "short", "int", "char", "double",
                 "float", "bool", "void", "const", "volatile"}
QUALIFIERS = {"const", "volatile", "struct", "class", "enum"}
NOT_A_TYPE_START = {"return", "if", "while", "for", "switch", "case", "else",
                    "do", "new", "delete", "throw", "sizeof", "using", "typedef",
                    "friend", "#define", "define"}
TOKEN = re.compile(r"[A-Za-z_]\w*(?:\s*::\s*[A-Za-z_]\w*)*|::|[*&<>,\[\]]")
CALL = re.compile(r"\b([A-Za-z_]\w*)\s*\(")


def strip_comments(text):
    """Blank comments, string and character literals, keeping line breaks."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def preprocess_free(text):
    """Drop preprocessor lines (joined continuations included)."""
    lines, keep = text.split("\n"), []
    cont = False
    for line in lines:
        directive = cont or line.lstrip().startswith("#")
        cont = directive and line.rstrip().endswith("\\")
        keep.append("" if directive else line)
    return "\n".join(keep)


def file_scope_text(text):
    """The text at brace depth 0, bodies replaced by `{}` (keeps `;` and `{`)."""
    out, depth = [], 0
    for c in text:
        if c == "{":
            if depth == 0:
                out.append("{")
            depth += 1
        elif c == "}":
            depth = max(0, depth - 1)
            if depth == 0:
                out.append("}")
        elif depth == 0:
            out.append(c)
    return "".join(out)


def split_params(params):
    parts, depth, cur = [], 0, []
    for c in params:
        if c in "<([":
            depth += 1
        elif c in ">)]":
            depth -= 1
        if c == "," and depth == 0:
            parts.append("".join(cur))
            cur = []
        else:
            cur.append(c)
    parts.append("".join(cur))
    return [p.strip() for p in parts if p.strip()]


def param_type(param):
    """A parameter's type in a canonical spelling, its name and default dropped."""
    param = param.split("=", 1)[0]
    tokens = [re.sub(r"\s+", "", t) for t in TOKEN.findall(param)]
    idents = [t for t in tokens if re.match(r"[A-Za-z_]", t) and t not in QUALIFIERS]
    if (tokens and re.match(r"[A-Za-z_]", tokens[-1]) and tokens[-1] not in BUILTIN_WORDS
            and len(idents) >= 2):
        tokens = tokens[:-1]
    return " ".join(t for t in tokens if t not in ("struct", "class", "enum"))


def signature(params):
    parts = split_params(params)
    if parts == ["void"]:
        parts = []
    return tuple(param_type(p) for p in parts)


def declarations(path):
    """(name, parameter types, is_inline, line) of every function declared or
    defined at file scope in a header."""
    with open(path, encoding="utf-8", errors="replace") as f:
        raw = f.read()
    text = file_scope_text(preprocess_free(strip_comments(raw)))
    found = []
    # Statements at file scope end in `;` or a body (now `{}`).
    start = 0
    for m in re.finditer(r"[;{}]", text):
        stmt = text[start:m.start()]
        start = m.end()
        call = CALL.search(stmt)
        if not call:
            continue
        head = stmt[:call.start()].strip()
        words = head.split()
        if not words or words[0] in NOT_A_TYPE_START or "=" in head or "(" in head:
            continue
        if any(w in ("template", "operator", "typedef", "using") for w in words):
            continue
        close = stmt.rfind(")")
        if close < call.end():
            continue
        params = stmt[call.end():close]
        is_inline = "inline" in words or "constexpr" in words or "static" in words
        found.append((call.group(1), signature(params), is_inline, stmt.strip()))
    return found


def headers(root):
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = sorted(d for d in dirnames
                             if d not in SKIP_DIRS and not d.startswith("."))
        for name in sorted(filenames):
            if name.endswith((".h", ".hpp")):
                yield os.path.join(dirpath, name)


def is_service_header(rel):
    return "services" in rel.split(os.sep)[:-1]


def check(root):
    wrappers, plain = {}, []
    for path in headers(root):
        rel = os.path.relpath(path, root)
        for name, sig, is_inline, _ in declarations(path):
            if is_service_header(rel):
                if is_inline:
                    wrappers.setdefault((name, sig), rel)
            elif not is_inline:
                plain.append((name, sig, rel))
    errors = []
    for name, sig, rel in plain:
        owner = wrappers.get((name, sig))
        if owner:
            errors.append(f"{rel}: {name}({', '.join(sig)}) is also the inline service "
                          f"wrapper of {owner}; put the owner's function in its area's namespace")
    return sorted(set(errors)), len(wrappers)


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        return 2
    errors, count = check(argv[1])
    for e in errors:
        print(e)
    if errors:
        print(f"service_odr_check: {len(errors)} global function(s) clash with a service wrapper")
        return 1
    print(f"service_odr_check: {count} service wrappers, no clashing global function")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
