#!/usr/bin/env python3
"""Checks a program's man page against its --help: the same options with the same value names,
each option's "(default: ...)" text in its entry, the same scenes (when the help lists any), and
the version of --version in the page's title line.

Usage: man_pages_test.py PROGRAM MANPAGE
"""
import re
import subprocess
import sys


def normal_head(text):
    """An option's head without spacing or commas: "-h, --help" and "-h,--help" both read -h--help."""
    return re.sub(r"[\s,]", "", text)


def squeeze(text):
    return re.sub(r"\s+", " ", text).strip()


def help_entries(help_text):
    """{head: default text or None} of the Options block, and the names of the Scenes block."""
    options, scenes, block = {}, [], None
    for line in help_text.splitlines():
        if line.startswith("Options:"):
            block = "options"
        elif line.startswith("Scenes"):
            block = "scenes"
        elif not line.strip():
            block = None
        elif block == "options":
            m = re.match(r"^  (-\S.*?)(?:\s{2,}(.*))?$", line)
            if m:
                default = re.search(r"\(default: .*\)$", m.group(2) or "")
                options[normal_head(m.group(1))] = default.group(0) if default else None
        elif block == "scenes":
            m = re.match(r"^  (\S+)\s{2,}", line)
            if m:
                scenes.append(m.group(1))
    return options, scenes


def roff_args(line):
    """The arguments of a macro line, quotes keeping their spaces."""
    return [a[1:-1] if a.startswith('"') else a for a in re.findall(r'"[^"]*"|\S+', line)]


def plain(line):
    """A roff line as the text it shows."""
    if line.startswith("."):
        parts = line.split(None, 1)
        line = "".join(roff_args(parts[1])) if len(parts) > 1 else ""
    line = re.sub(r"\\f[BIRP]", "", line)
    return line.replace("\\-", "-").replace("\\(em", "-").replace("\\e", "\\")


def man_sections(page):
    """{section title: [lines]} of the page; comment lines left out."""
    sections, title = {}, None
    for line in page.splitlines():
        if line.startswith('.\\"'):
            continue
        m = re.match(r'^\.SH\s+"?([^"]+)"?', line)
        if m:
            title = m.group(1).strip()
            sections[title] = []
        elif title:
            sections[title].append(line)
    return sections


def tagged_items(lines):
    """[(head, body text)] of the .TP items of a section."""
    items, i = [], 0
    while i < len(lines):
        if lines[i].strip() == ".TP" and i + 1 < len(lines):
            head, body, i = plain(lines[i + 1]), [], i + 2
            while i < len(lines) and lines[i].strip() != ".TP":
                body.append(plain(lines[i]))
                i += 1
            items.append((head, squeeze(" ".join(body))))
        else:
            i += 1
    return items


def main():
    program, page_path = sys.argv[1], sys.argv[2]
    help_text = subprocess.run([program, "--help"], capture_output=True, text=True, check=True).stdout
    version = subprocess.run([program, "--version"], capture_output=True, text=True, check=True).stdout.split()[-1]
    with open(page_path, encoding="utf-8") as f:
        page = f.read()
    options, scenes = help_entries(help_text)
    sections = man_sections(page)
    problems = []
    if not options:
        problems.append("--help lists no options")

    entries = {normal_head(head): body for head, body in tagged_items(sections.get("OPTIONS", []))}
    for head, default in options.items():
        if head not in entries:
            problems.append(f"the page has no entry for {head} (OPTIONS)")
        elif default and squeeze(default) not in entries[head]:
            problems.append(f"the entry for {head} lacks \"{default}\"")
    for head in entries:
        if head not in options:
            problems.append(f"the page's {head} is not in --help")

    if scenes:
        listed = [head.strip() for head, _ in tagged_items(sections.get("SCENES", []))]
        if listed != scenes:
            problems.append(f"SCENES lists {listed}, --help {scenes}")

    # .TH NAME SECTION DATE "PROGRAM VERSION" MANUAL
    title = next((line for line in page.splitlines() if line.startswith(".TH ")), ".TH")
    source = roff_args(title[4:])[3:4]
    if not source or source[0].split()[-1] != version:
        problems.append(f"the title line ({title}) does not name version {version}")

    for p in problems:
        print(f"{page_path}: {p}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
