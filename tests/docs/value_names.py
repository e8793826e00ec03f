#!/usr/bin/env python3
"""The man page and the Windows read-me name exactly the values the program reads.

Usage: value_names.py SOURCE_DIR

The names come from the code: every constant that names a value after itself
(kServiceHostValue = "ServiceHost", kFlags = "Flags") in the program's
sources, and the stored properties of the main window ("OkresE.Text" is kept
as OkresE_Text). The man page lists a value as a ".TP" entry of its SETTINGS
section whose tag starts with the name in bold; the Windows read-me lists one
as an indented line "  Name (REG_SZ, ..." or "  Name (REG_DWORD, ...".
"""
import pathlib
import re
import sys

# Folders that hold no code the program itself is built from.
NOT_THE_PROGRAM = {"tests", "fuzz", "bench", "docs", "desktop", "resources", "scripts", "cmake"}

# A constant named after the value it names: k<Name> or k<Name>Value = "<Name>".
NAMED_CONSTANT = re.compile(r'\bconstexpr\b[^=;]*\bk(\w+?)(?:Value)?\s*=\s*"(\w+)"')
# A stored property of a form: {"Component.Property", getter, setter}.
STORED_PROPERTY = re.compile(r'\{\s*"([A-Za-z]\w*)\.([A-Za-z]\w*)"\s*,')


def program_sources(root):
    for path in sorted(root.rglob("*")):
        relative = path.relative_to(root)
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        top = relative.parts[0]
        if top in NOT_THE_PROGRAM or top.startswith("build") or top.startswith("."):
            continue
        yield path


def names_in_code(root):
    constants, properties = set(), set()
    for path in program_sources(root):
        text = path.read_text(encoding="utf-8", errors="replace")
        for constant, value in NAMED_CONSTANT.findall(text):
            if constant == value:
                constants.add(value)
        # Only a file that hands a form storage its properties names them.
        if "FormStorage" in text:
            properties.update(component + "_" + prop for component, prop in STORED_PROPERTY.findall(text))
    return constants, properties


def names_in_man_page(text):
    section = re.search(r"^\.SH SETTINGS\n(.*?)^\.SH ", text, re.S | re.M)
    if section is None:
        return None
    names = set()
    lines = section.group(1).splitlines()
    for previous, line in zip(lines, lines[1:]):
        if previous.strip() == ".TP":
            tag = re.match(r"\.BR?\s+([A-Za-z]\w*)", line)
            if tag:
                names.add(tag.group(1))
    return names


def names_in_windows_read_me(text):
    return set(re.findall(r"^  ([A-Za-z]\w*) \((?:REG_SZ|REG_DWORD|REG_MULTI_SZ)\b", text, re.M))


def main():
    root = pathlib.Path(sys.argv[1])
    constants, properties = names_in_code(root)
    failures = []
    # Each way of naming a value must still be found, or the check below proves nothing.
    if len(constants) < 2:
        failures.append("found %d value names in the code (%s): has the way they are named changed?"
                        % (len(constants), sorted(constants)))
    if not properties:
        failures.append("found no stored property of the main window in the code")
    known = constants | properties
    documents = {
        "desktop/tovrin.1.in (SETTINGS)": names_in_man_page(
            (root / "desktop/tovrin.1.in").read_text(encoding="utf-8")),
        "desktop/windows/ReadMe.txt.in": names_in_windows_read_me(
            (root / "desktop/windows/ReadMe.txt.in").read_text(encoding="utf-8")),
    }
    for document, named in documents.items():
        if named is None:
            failures.append("%s has no SETTINGS section" % document)
            continue
        for name in sorted(known - named):
            failures.append("%s does not describe %s, which the program reads" % (document, name))
        for name in sorted(named - known):
            failures.append("%s describes %s, which the program does not read" % (document, name))
    print("values the program reads: " + ", ".join(sorted(known)))
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
