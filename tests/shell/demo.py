#!/usr/bin/env python3
"""Replays the README's session transcript: two users log in over SSH to the lab and type a
few commands each; prints each screen as it ends. With --check README it prints nothing but
a difference, and fails when the README's transcript is not what the sessions show."""

import argparse
import difflib
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ushlab  # noqa: E402
from ushlab import PROMPT, Screen  # noqa: E402

SESSIONS = [
    ("ush-alice", ["show user-account", "configure terminal", "?", "vlan 10", "name users",
                   "interface eth1/5", "shutdown", "interface ethernet1/30", "end", "show vlan",
                   "show running-config", "exit"]),
    ("ush-bob", ["show user-account", "configure terminal", "?", "vlan 10", "hostname core1", "end",
                 "show vlan", "exit"]),
]


def replay(lab, user, lines):
    s = Screen(lab, user, user)
    s.wait_for("^" + PROMPT + r"\s*$")
    for line in lines:
        if line == "?":
            ushlab.help_words(s, "")
        elif line == "exit" and line is lines[-1]:
            s.type(line)
            s.wait_dead(10)
        else:
            s.command(line)
    return s.text()


def readme_transcript(path):
    """The transcript block of the README: the text block after its heading."""
    with open(path) as f:
        text = f.read()
    m = re.search(r"^### A session transcript\n.*?^```text\n(.*?)^```$", text, re.M | re.S)
    if not m:
        raise SystemExit(f"{path}: no session transcript found")
    return m.group(1)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--ush", required=True)
    p.add_argument("--cli-policy", required=True)
    p.add_argument("--roled", default="")
    p.add_argument("--check", metavar="README", default="")
    args = p.parse_args([a for a in sys.argv[1:] if a != ""])
    config = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lab.conf")
    try:
        lab = ushlab.Lab(args.ush, args.cli_policy, config, roled=args.roled or None)
    except ushlab.Skip as e:
        print(f"cannot run the lab here: {e}")
        return ushlab.SKIP if args.check else 1
    out = []
    with lab:
        print("lab: roles from " + ("cli-roled" if lab.roled else "the store"), file=sys.stderr)
        for user, lines in SESSIONS:
            out.append(f"$ ssh {user}@sw1")
            screen = replay(lab, user, lines)
            out.append(re.sub(r"\s*Pane is dead.*", "", screen, flags=re.S).rstrip())
            out.append("")
    shown = "\n".join(out)
    if not args.check:
        print(shown)
        return 0
    written = readme_transcript(args.check)
    if written.rstrip() == shown.rstrip():
        print("the README's transcript is what the sessions show")
        return 0
    lines = [(text.rstrip() + "\n").splitlines(True) for text in (written, shown)]
    sys.stdout.writelines(difflib.unified_diff(lines[0], lines[1], args.check, "sessions"))
    return 1


if __name__ == "__main__":
    sys.exit(main())
