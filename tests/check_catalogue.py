#!/usr/bin/env python3
"""Every text the program passes through tr() must be in the English catalogue with its
English text, once, finished and not obsolete, with the placeholders (%1, %2 ...) of its
source; the catalogue must hold nothing the program no longer uses, and every text is
marked in the translation context of its own layer.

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
# windows, the range texts marked beside the protocol that decodes them).
MAIN_WINDOW_CONTEXTS = {"MainWindow", "ParseRealTimeData", "ParseReadBackData"}
# The one text that has no English: the main window's save dialog caption, which reads
# the same in both languages.
UNTRANSLATED = {("MainWindow", "保存Excel文件")}

# A placeholder of QString::arg: %1 to %99, %L1 for the locale's digits.
PLACEHOLDER = re.compile(r"%L?([1-9][0-9]?)")

SOURCE_SUFFIXES = {".cpp", ".h", ".c", ".cc", ".hpp"}


def glob_pattern(glob):
    return re.compile("^" + re.escape(glob).replace(r"\*", "[^/]*") + "$")


def catalogue_messages(ts_path, failures):
    """{(context, source): translation text or None when unfinished or empty}; the faults
    of the entries themselves go to `failures`: a message twice in one context (a merge
    that kept both sides; lrelease keeps one of them), an obsolete entry (lrelease leaves
    it out, so a text still used shows its source), an English text whose placeholders
    are not its source's (a figure lost, or a "%3" shown as it is)."""
    pairs = {}
    seen = set()
    for context in ET.parse(ts_path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            source = message.findtext("source")
            # A comment tells two messages of one source apart, as lupdate does.
            key = (name, source, message.findtext("comment") or "")
            if key in seen:
                failures.append(f"twice in the catalogue: {name}: {source!r}")
            seen.add(key)
            translation = message.find("translation")
            kind = translation.get("type") if translation is not None else None
            if kind in ("obsolete", "vanished"):
                failures.append(f"obsolete in the catalogue (lrelease leaves it out): {name}: {source!r}")
            forms = translation.findall("numerusform") if translation is not None else []
            texts = [f.text for f in forms] if forms else [translation.text if translation is not None else None]
            text = None if kind in ("unfinished", "obsolete", "vanished") or not all(texts) else texts[0]
            if text is not None:
                wanted = sorted(set(PLACEHOLDER.findall(source or "")), key=int)
                for english in texts:
                    got = sorted(set(PLACEHOLDER.findall(english)), key=int)
                    if got != wanted:
                        failures.append(f"English text with other placeholders: {name}: {source!r} has "
                                        f"{' '.join('%' + n for n in wanted) or 'none'}, its English "
                                        f"{' '.join('%' + n for n in got) or 'none'}")
            pairs[(name, source)] = text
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
    known = catalogue_messages(catalogue, failures)

    for context, source in sorted(used.keys() - known.keys()):
        failures.append(f"not in the catalogue: {context}: {source!r}")
    for context, source in sorted(known.keys() - used.keys()):
        failures.append(f"in the catalogue but not used: {context}: {source!r}")
    for (context, source), english in sorted(known.items()):
        if english is None and (context, source) not in UNTRANSLATED and (context, source) in used:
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
