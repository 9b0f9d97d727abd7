#!/usr/bin/env python3
"""Compares THIRD_PARTY_NOTICES.md with the libraries the programs load: every NEEDED entry of
each program (readelf -d) must be in the notices' table of shared libraries, under that program,
and every library the table lists must be needed by the programs it names.

Usage: notices_test.py NOTICES PROGRAM...  (a program's name in the table is its file name)
"""
import os
import re
import subprocess
import sys

SECTION = "## Shared libraries the programs load"


def needed(program):
    out = subprocess.run(["readelf", "-d", program], capture_output=True, text=True, check=True).stdout
    return set(re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out))


def listed(notices, programs):
    """{soname: set of programs} from the table's "loaded as" column: `lib.so.N`, ... (program|both)."""
    text = notices.split(SECTION, 1)[1].split("\n## ", 1)[0]
    table = {}
    for row in text.splitlines():
        cells = [c.strip() for c in row.strip().strip("|").split("|")]
        if len(cells) < 3 or not cells[2].startswith("`"):
            continue
        # "`a.so.1`, `b.so.2` (x), `c.so.3` (both)": each group's names go to the programs after them.
        for group in re.finditer(r"((?:`[^`]+`(?:,\s*)?)+)\s*\(([^)]+)\)", cells[2]):
            names = re.findall(r"`([^`]+)`", group.group(1))
            owners = set(programs) if group.group(2) == "both" else {group.group(2)}
            for name in names:
                table.setdefault(name, set()).update(owners)
    return table


def main():
    notices_path, programs = sys.argv[1], sys.argv[2:]
    with open(notices_path, encoding="utf-8") as f:
        notices = f.read()
    if SECTION not in notices:
        print(f"{notices_path}: no \"{SECTION}\" section", file=sys.stderr)
        return 1
    names = [os.path.basename(p) for p in programs]
    table = listed(notices, names)
    problems = []
    for path, name in zip(programs, names):
        for soname in sorted(needed(path)):
            if name not in table.get(soname, set()):
                problems.append(f"{name} loads {soname}, which the notices do not list for it")
    for soname, owners in sorted(table.items()):
        for name in sorted(owners):
            if name not in names:
                problems.append(f"the notices name {name} (for {soname}), which is not a program checked")
            elif soname not in needed(programs[names.index(name)]):
                problems.append(f"the notices list {soname} for {name}, which does not load it")
    for p in problems:
        print(f"{notices_path}: {p}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
