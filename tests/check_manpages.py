#!/usr/bin/env python3
"""The manual pages format without a warning, and the logger's page gives every command
and every option its own paragraph.

usage: check_manpages.py <groff> <folder of the .1 pages> <micro-ohm-meter-cli>
Every page is run through `groff -ww -z -man`: any message fails. The logger's page is
rendered as text; each command its --help lists must start a paragraph (a tag line) in
COMMANDS, and each option its --help lists must appear on a tag line in OPTIONS, so
that no entry is glued into the text of the one before it."""
import re
import subprocess
import sys
from pathlib import Path


def tag_lines(rendered, section):
    """The lines of `section` that start a tagged paragraph (indented 7 columns)."""
    lines, inside = [], False
    for line in rendered.splitlines():
        if re.match(r"^[A-Z][A-Z ]+$", line):
            inside = line.strip() == section
            continue
        if inside and re.match(r"^ {7}\S", line):
            lines.append(line.strip())
    return lines


def main():
    groff, folder, cli = sys.argv[1], Path(sys.argv[2]), sys.argv[3]
    failures = []
    pages = sorted(folder.glob("*.1"))
    if not pages:
        failures.append(f"no manual pages in {folder}")
    for page in pages:
        run = subprocess.run([groff, "-ww", "-z", "-man", str(page)], capture_output=True, text=True)
        messages = (run.stdout + run.stderr).strip()
        if run.returncode != 0 or messages:
            failures.append(f"{page.name}: groff says:\n{messages}")

    help_text = subprocess.run([cli, "--help"], capture_output=True, text=True, check=True).stdout
    commands = re.findall(r"^  ([a-z]+) {2,}", help_text.split("Options:")[0].split("Commands:")[1], re.M)
    options = re.findall(r"^  (?:-\w, )?(--[\w-]+)", help_text.split("Options:")[1], re.M)
    if len(commands) < 5 or len(options) < 10:
        failures.append(f"cannot read the commands and options of {cli} --help")
    rendered = subprocess.run([groff, "-man", "-Tutf8", "-P-cbou", "-rLL=250n", str(folder / "micro-ohm-meter-cli.1")],
                              capture_output=True, text=True, check=True).stdout
    command_tags = tag_lines(rendered, "COMMANDS")
    for command in commands:
        if not any(re.match(rf"^{command}(\s|$)", tag) for tag in command_tags):
            failures.append(f"micro-ohm-meter-cli.1: the command {command} has no paragraph of its own")
    option_tags = tag_lines(rendered, "OPTIONS")
    for option in options:
        if not any(re.search(rf"(^|[ ,]){re.escape(option)}(?![\w-])", tag) for tag in option_tags):
            failures.append(f"micro-ohm-meter-cli.1: the option {option} has no paragraph of its own")

    for failure in failures:
        print(failure)
    print(f"{len(pages)} pages, {len(commands)} commands, {len(options)} options checked")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
