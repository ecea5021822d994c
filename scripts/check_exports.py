#!/usr/bin/env python3
"""The exported names of the libraries against the public headers and the version scripts.

The public headers declare the C interface; each shared library's version script names
what that library exports. This script reads the functions and variables that the headers
declare (from the umbrella header, preprocessed as C11 by the given compiler), and checks:

  * the headers and the version scripts name the same functions and variables: every name
    of platform.h in the platform library's script, every other name in the system
    library's script, and nothing else in either;
  * when libraries are given: each one defines in its dynamic symbol table exactly the
    names of its version script, all of them in the script's one version node, and
    nothing else (no C++ symbol, no test hook, no std:: symbol); readelf -V shows the node.

    check_exports.py --cc CC -I DIR [-I DIR ...]
        --map system=src/cli_system.map --map platform=platform/cli_platform.map
        [--lib system=libcli_system.so --lib platform=libcli_platform.so
         --nm NM --readelf READELF]

Exits 0 when everything agrees, 1 with one line per difference otherwise.
"""
import argparse
import os
import re
import subprocess
import sys

IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
LINE_MARKER = re.compile(r'^# (\d+) "([^"]*)"')
# The header whose names live in the platform library.
PLATFORM_HEADER = "platform.h"


def public_header_text(cc, include_dirs):
    """The umbrella header preprocessed, keeping only lines that come from the public
    headers (not from the standard headers they include), grouped by header base name."""
    cmd = [cc, "-E", "-std=c11", "-x", "c"]
    for d in include_dirs:
        cmd += ["-I", d]
    umbrella = None
    for d in include_dirs:
        if os.path.exists(os.path.join(d, "cli_system.h")):
            umbrella = os.path.join(d, "cli_system.h")
            break
    if umbrella is None:
        sys.exit("check_exports: cli_system.h not found in " + " ".join(include_dirs))
    out = subprocess.run(cmd + [umbrella], check=True, capture_output=True, text=True).stdout
    roots = [os.path.realpath(d) for d in include_dirs]
    texts = {}
    current = None
    for line in out.splitlines():
        m = LINE_MARKER.match(line)
        if m:
            path = os.path.realpath(m.group(2)) if m.group(2)[0] != "<" else ""
            ours = any(path.startswith(r + os.sep) for r in roots)
            current = os.path.basename(path) if ours else None
            continue
        if current is not None and not line.startswith("#"):
            texts.setdefault(current, []).append(line)
    return {name: "\n".join(lines) for name, lines in texts.items()}


def statements(text):
    """Top-level statements of C declarations: split at ';' outside braces and parentheses."""
    depth = 0
    start = 0
    for i, ch in enumerate(text):
        if ch in "({[":
            depth += 1
        elif ch in ")}]":
            depth -= 1
        elif ch == ";" and depth == 0:
            yield " ".join(text[start:i].split())
            start = i + 1


def declared_name(stmt):
    """The function or variable a declaration statement declares, or None for typedefs,
    record definitions and static assertions."""
    if not stmt or stmt.startswith(("typedef ", "_Static_assert", "static_assert")):
        return None
    if "{" in stmt or re.fullmatch(r"(struct|union|enum) \w+", stmt):
        return None  # a record or enum definition, or a forward declaration
    paren = stmt.find("(")
    if paren < 0:
        # A variable: the last identifier before its array bounds.
        head = stmt.split("[", 1)[0]
        names = IDENT.findall(head)
        return names[-1] if names else None
    inner = stmt[paren + 1:].lstrip()
    if inner.startswith("*"):
        # A pointer declarator, as in int (*hook)(void): the name follows the star.
        m = IDENT.search(inner)
        return m.group(0) if m else None
    names = IDENT.findall(stmt[:paren])
    return names[-1] if names else None


def header_names(cc, include_dirs):
    """{library: set of names} declared by the public headers."""
    result = {"system": set(), "platform": set()}
    for header, text in public_header_text(cc, include_dirs).items():
        library = "platform" if header == PLATFORM_HEADER else "system"
        for stmt in statements(text):
            name = declared_name(stmt)
            if name:
                result[library].add(name)
    return result


def read_map(path):
    """(node, set of names) of a version script with one node."""
    text = re.sub(r"/\*.*?\*/|#[^\n]*", "", open(path).read(), flags=re.S)
    m = re.match(r"\s*([A-Za-z_][A-Za-z0-9_.]*)\s*\{\s*global:(.*?)local:\s*\*\s*;\s*\}\s*;\s*$", text, re.S)
    if not m:
        sys.exit(f"check_exports: {path}: expected one node 'NAME {{ global: ...; local: *; }};'")
    names = {n.strip() for n in m.group(2).split(";") if n.strip()}
    return m.group(1), names


def dynamic_symbols(nm, lib):
    """{name: version} of the symbols a shared library defines for the dynamic linker."""
    out = subprocess.run([nm, "-D", "--defined-only", lib], check=True, capture_output=True, text=True).stdout
    symbols = {}
    for line in out.splitlines():
        fields = line.split()
        if not fields:
            continue
        name, _, version = fields[-1].partition("@")
        symbols[name] = version.lstrip("@")
    return symbols


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--cc", required=True)
    ap.add_argument("-I", dest="include", action="append", required=True)
    ap.add_argument("--map", action="append", required=True, help="library=path of its version script")
    ap.add_argument("--lib", action="append", default=[], help="library=path of the shared library")
    ap.add_argument("--nm", default="nm")
    ap.add_argument("--readelf", default="readelf")
    args = ap.parse_args()

    maps = dict(item.split("=", 1) for item in args.map)
    libs = dict(item.split("=", 1) for item in args.lib)
    declared = header_names(args.cc, args.include)
    problems = []

    for library, path in sorted(maps.items()):
        node, listed = read_map(path)
        headers = declared.get(library, set())
        for name in sorted(headers - listed):
            problems.append(f"{name}: declared in the public headers, missing from {path}")
        for name in sorted(listed - headers):
            problems.append(f"{name}: listed in {path}, declared in no public header")
        if library not in libs:
            continue
        lib = libs[library]
        exported = dynamic_symbols(args.nm, lib)
        exported.pop(node, None)  # the version node's own definition
        for name in sorted(set(exported) - listed):
            problems.append(f"{lib}: exports {name}, which no public header declares")
        for name in sorted(listed - set(exported)):
            problems.append(f"{lib}: does not export {name}")
        for name in sorted(listed & set(exported)):
            if exported[name] != node:
                problems.append(f"{lib}: {name} has version '{exported[name]}', expected {node}")
        versions = subprocess.run([args.readelf, "-V", lib], check=True, capture_output=True, text=True).stdout
        definitions = versions.split("Version needs section")[0]
        if not re.search(r"Name: " + re.escape(node) + r"\b", definitions):
            problems.append(f"{lib}: readelf -V shows no version definition {node}")
        print(f"{os.path.basename(lib)}: {len(exported)} names exported, in {node}")

    for p in problems:
        print(p)
    if problems:
        return 1
    total = sum(len(v) for v in declared.values())
    print(f"public headers: {total} functions and variables, each in its library's version script")
    return 0


if __name__ == "__main__":
    sys.exit(main())
