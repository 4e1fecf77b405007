#!/usr/bin/env python3
"""Every text the program passes through tr() must be in the English catalogue, and the
catalogue must hold nothing the program no longer uses.

usage: check_catalogue.py <lupdate executable> <source root> <catalogue .ts>
Runs lupdate over the program's folders into a temporary .ts and compares the
(context, source) pairs with the catalogue's."""
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path


def messages(ts_path):
    pairs = set()
    for context in ET.parse(ts_path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            pairs.add((name, message.findtext("source")))
    return pairs


def main():
    lupdate, root, catalogue = sys.argv[1], Path(sys.argv[2]), sys.argv[3]
    folders = [str(root / d) for d in ("app", "device", "realtime", "storedrecords", "export", "cli", "trend", "report", "inspection", "plan", "typed", "results", "widgets", "spc", "windings", "heatrun")]
    with tempfile.TemporaryDirectory() as tmp:
        scanned = Path(tmp) / "scanned.ts"
        subprocess.run([lupdate, "-silent", "-no-obsolete", "-locations", "none", "-I", str(root),
                        *folders,
                        "-ts", str(scanned)], check=True)
        used = messages(scanned)
    known = messages(catalogue)
    missing = sorted(used - known)
    unused = sorted(known - used)
    for context, source in missing:
        print(f"not in the catalogue: {context}: {source!r}")
    for context, source in unused:
        print(f"in the catalogue but not used: {context}: {source!r}")
    print(f"{len(used)} texts used, {len(known)} in the catalogue")
    return 1 if missing or unused else 0


if __name__ == "__main__":
    sys.exit(main())
