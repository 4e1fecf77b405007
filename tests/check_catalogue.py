#!/usr/bin/env python3
"""Every text the program passes through tr() must be in the English catalogue with its
English text, the catalogue must hold nothing the program no longer uses, and every text
is marked in the translation context of its own layer.

usage: check_catalogue.py <lupdate> <source root> <catalogue .ts> --not-program=a,b,...
                          --layer=NAME=GLOB,GLOB ...
Run through catalogue.cmake, which hands over the layer table (tests/layers.cmake): the
folders scanned are the ones the table places, and a folder of the source root that it
neither places nor names as holding no program code is refused, so a new folder cannot
be left out. lupdate scans them into a temporary .ts, whose (context, source) pairs and
the files that use them are compared with the catalogue and the table."""
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

# The contexts of the main window's own texts (the form's, and its two workers'). They stay
# as they are wherever the code that shows or marks them lives (the save flow shared by the
# windows, the range texts marked beside the protocol that decodes them), and hold the one
# text that has no English (the save dialog's caption).
MAIN_WINDOW_CONTEXTS = {"MainWindow", "ParseRealTimeData", "ParseReadBackData"}

SOURCE_SUFFIXES = {".cpp", ".h", ".c", ".cc", ".hpp"}


def glob_pattern(glob):
    return re.compile("^" + re.escape(glob).replace(r"\*", "[^/]*") + "$")


def catalogue_messages(ts_path):
    """{(context, source): translation text or None when unfinished or empty}"""
    pairs = {}
    for context in ET.parse(ts_path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            translation = message.find("translation")
            text = translation.text if translation is not None else None
            if translation is not None and translation.get("type") == "unfinished":
                text = None
            pairs[(name, message.findtext("source"))] = text or None
    return pairs


def scanned_messages(ts_path, root):
    """{(context, source): set of files (relative to root) that mark it}"""
    pairs = {}
    for context in ET.parse(ts_path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            files = pairs.setdefault((name, message.findtext("source")), set())
            for location in message.iter("location"):
                path = (Path(ts_path).parent / location.get("filename")).resolve()
                files.add(path.relative_to(root).as_posix())
    return pairs


def main():
    lupdate, root, catalogue = sys.argv[1], Path(sys.argv[2]).resolve(), sys.argv[3]
    layers = []  # [(name, [patterns])], in the table's order: the first match wins
    not_program = set()
    for arg in sys.argv[4:]:
        if arg.startswith("--layer="):
            name, globs = arg[len("--layer="):].split("=", 1)
            layers.append((name, [glob_pattern(g) for g in globs.split(",") if g]))
        elif arg.startswith("--not-program="):
            not_program = set(filter(None, arg[len("--not-program="):].split(",")))
        else:
            sys.exit(f"unknown argument {arg}")
    if not layers:
        sys.exit("no layer table given")

    def layer_of(rel):
        for name, patterns in layers:
            if any(p.match(rel) for p in patterns):
                return name
        return None

    failures = []
    folders = set()
    for _, patterns in layers:
        for p in patterns:
            top = p.pattern[1:].split("/", 1)
            if len(top) == 2:
                folders.add(top[0].replace("\\", ""))
    for entry in sorted(root.iterdir()):
        if (entry.is_dir() and not entry.name.startswith(".") and entry.name not in not_program
                and entry.name not in folders and not (entry / "CMakeCache.txt").exists()):
            failures.append(f"{entry.name}/: a folder in no layer (place it in tests/layers.cmake)")
    folders = sorted(f for f in folders if (root / f).is_dir())

    # The layers that declare each class (a context of tr()) or Q_DECLARE_TR_FUNCTIONS name.
    declared = {}
    declaration = re.compile(r"\b(?:class|struct)\s+(\w+)\b[^;{()]*\{|Q_DECLARE_TR_FUNCTIONS\((\w+)\)")
    for folder in folders:
        for path in (root / folder).rglob("*"):
            if path.suffix not in SOURCE_SUFFIXES:
                continue
            rel = path.relative_to(root).as_posix()
            layer = layer_of(rel)
            for match in declaration.finditer(path.read_text(encoding="utf-8", errors="replace")):
                declared.setdefault(match.group(1) or match.group(2), set()).add(layer)

    with tempfile.TemporaryDirectory() as tmp:
        scanned = Path(tmp) / "scanned.ts"
        subprocess.run([lupdate, "-silent", "-no-obsolete", "-locations", "absolute", "-I", str(root),
                        *[str(root / f) for f in folders], "-ts", str(scanned)], check=True)
        used = scanned_messages(scanned, root)
    known = catalogue_messages(catalogue)

    for context, source in sorted(used.keys() - known.keys()):
        failures.append(f"not in the catalogue: {context}: {source!r}")
    for context, source in sorted(known.keys() - used.keys()):
        failures.append(f"in the catalogue but not used: {context}: {source!r}")
    for (context, source), english in sorted(known.items()):
        if english is None and context not in MAIN_WINDOW_CONTEXTS and (context, source) in used:
            failures.append(f"no English text: {context}: {source!r}")

    # Each context's texts are marked in one layer: the one that declares the class of
    # that name, or else the layer of the context's name (Report: report), or else the
    # only layer that uses it.
    users = {}
    for (context, _), files in used.items():
        for rel in files:
            users.setdefault(context, {}).setdefault(layer_of(rel), set()).add(rel)
    for context, by_layer in sorted(users.items()):
        if context in MAIN_WINDOW_CONTEXTS:
            continue
        if None in by_layer:
            for rel in sorted(by_layer[None]):
                failures.append(f"{rel}: texts in context {context} from a file in no layer")
        owners = declared.get(context, set()) - {None}
        if not owners and any(name == context.lower() for name, _ in layers):
            owners = {context.lower()}
        if owners:
            strangers = {l: f for l, f in by_layer.items() if l is not None and l not in owners}
        elif len(by_layer) > 1:
            strangers = {l: f for l, f in by_layer.items() if l is not None}
        else:
            strangers = {}
        for layer, files in sorted(strangers.items()):
            owner = ", ".join(sorted(owners)) if owners else "; ".join(
                f"{l}" for l in sorted(by_layer) if l is not None and l != layer)
            for rel in sorted(files):
                failures.append(f"{rel}: layer {layer} marks texts in context {context} of layer {owner}"
                                " (give them a context of its own layer)")

    for failure in failures:
        print(failure)
    print(f"{len(used)} texts used in {len(folders)} folders, {len(known)} in the catalogue")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
