#!/usr/bin/env python3
"""Replays the README's session transcript: two users log in over SSH to the lab and type a
few commands each; prints each screen as it ends."""

import argparse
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


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--ush", required=True)
    p.add_argument("--cli-policy", required=True)
    p.add_argument("--roled", default="")
    args = p.parse_args([a for a in sys.argv[1:] if a != ""])
    config = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lab.conf")
    try:
        lab = ushlab.Lab(args.ush, args.cli_policy, config, roled=args.roled or None)
    except ushlab.Skip as e:
        print(f"cannot run the lab here: {e}")
        return 1
    with lab:
        for user, lines in SESSIONS:
            print(f"$ ssh {user}@sw1")
            screen = replay(lab, user, lines)
            print(re.sub(r"\s*Pane is dead.*", "", screen, flags=re.S).rstrip())
            print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
