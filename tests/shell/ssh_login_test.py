#!/usr/bin/env python3
"""Logins over SSH to the login shell ush, checked on the screen as a person sees it.

Two users with different roles (tests/shell/lab.conf) log in to a lab sshd on 127.0.0.1:
online help lists different words for each; a permitted command changes the running
configuration and a refused one prints the library's reason and changes nothing; an
interface outside the user's scope is refused with the interface reason; abbreviations act
as the full commands, an ambiguous one is refused with the command model's message, and TAB
completion works among permitted words; exit and end move between modes. Roles come from
cli-roled when it is given (the store then stays root-only, as compiled). With the roles no
longer served (the daemon stopped), a login shows the forced-mode offer: no key ends the
session after the wait, F gives a network-admin session with role security off, S the
system shell.

Exit status 0 when every case passed, 1 otherwise, 77 when sshd cannot run here.
"""

import argparse
import contextlib
import os
import re
import subprocess
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ushlab  # noqa: E402
from ushlab import PROMPT, Screen, help_words  # noqa: E402

ALICE, BOB = "ush-alice", "ush-bob"
counter = [0]


def login(lab, user):
    counter[0] += 1
    s = Screen(lab, user, f"s{counter[0]}")
    s.wait_for("^" + PROMPT + r"\s*$")
    return s


def case_help_lists_what_each_user_may_run(lab):
    alice, bob = login(lab, ALICE), login(lab, BOB)
    a, b = help_words(alice, ""), help_words(bob, "")
    assert {"show", "configure", "ping", "clear", "exit"} <= set(a), a
    assert "clear" not in b and "debug" not in b and {"show", "ping", "exit"} <= set(b), b
    for s in (alice, bob):
        s.command("configure terminal")
    a, b = help_words(alice, ""), help_words(bob, "")
    assert {"interface", "vlan", "end", "exit"} <= set(a) and "hostname" not in a, a
    assert "interface" not in b and "vlan" not in b and {"end", "exit"} <= set(b), b
    # A partly typed word lists only the permitted words it begins.
    assert help_words(alice, "in") == ["interface"], help_words(alice, "in")
    assert help_words(bob, "in") == [], help_words(bob, "in")


def case_permitted_command_changes_running_config(lab):
    s = login(lab, ALICE)
    before = s.command("show running-config")
    assert "vlan 10\n" not in before
    s.command("configure terminal")
    s.command("vlan 10")
    assert s.command("name users") == ""
    s.command("interface ethernet1/5")
    s.command("shutdown")
    s.command("end")
    after = s.command("show running-config")
    assert "vlan 10\n  name users\n" in after, after
    assert "interface ethernet1/5\n  shutdown\n" in after, after
    assert re.search(r"^10\s+users\s+active", s.command("show vlan"), re.M)


def case_refused_command_prints_reason_and_changes_nothing(lab):
    s = login(lab, BOB)
    before = s.command("show running-config")
    s.command("configure terminal")
    assert s.command("vlan 10") == "% Permission denied for the role\n"
    assert s.command("interface ethernet1/5") == "% Permission denied for the role\n"
    assert s.text().rstrip().endswith("sw1(config)#"), s.text()
    s.command("end")
    assert s.command("show running-config") == before


def case_interface_outside_scope_is_refused(lab):
    s = login(lab, ALICE)
    s.command("configure terminal")
    assert s.command("interface ethernet1/30") == "% Interface permission denied\n"
    assert s.command("interface ethernet1/20-30") == "% Interface permission denied\n"
    assert s.command("vlan 200") == "% VLAN permission denied\n"
    assert s.text().rstrip().endswith("sw1(config)#")
    s.command("interface ethernet1/24")
    assert s.text().rstrip().endswith("sw1(config-if)#")


def case_abbreviations_and_completion(lab):
    s = login(lab, ALICE)
    s.command("configure terminal")
    s.command("interface eth1/7")
    assert s.text().rstrip().endswith("sw1(config-if)#")
    s.command("description uplink")
    s.command("end")
    assert "interface ethernet1/7\n  description uplink\n" in s.command("show running-config")
    # TAB completes a word the user may run ...
    mark = len(s.text().rstrip("\n"))
    s.type("conf", enter=False)
    s.key("Tab")
    s.wait_for(r"^configure $", after=mark)
    s.key("C-u")
    s.command("configure terminal")
    mark = len(s.text().rstrip("\n"))
    s.type("int", enter=False)
    s.key("Tab")
    s.wait_for(r"^interface $", after=mark)
    s.key("C-u")
    # ... and nothing for a user who may not.
    b = login(lab, BOB)
    b.command("configure terminal")
    mark = len(b.text().rstrip("\n"))
    b.type("int", enter=False)
    b.key("Tab")
    time.sleep(0.5)
    assert b.text()[mark:].rstrip() == "int", b.text()[mark:]


# The same session typed abbreviated and in full: (abbreviated, full, prompt after).
ABBREVIATED_AND_FULL = [
    ("conf t", "configure terminal", "sw1(config)#"),
    ("int eth1/9", "interface ethernet1/9", "sw1(config-if)#"),
    ("shut", "shutdown", "sw1(config-if)#"),
    ("desc uplink", "description uplink", "sw1(config-if)#"),
    ("end", "end", "sw1#"),
    ("sh run", "show running-config", "sw1#"),
    ("sh vlan", "show vlan", "sw1#"),
]


def cli_policy_check(lab, user, mode, line):
    """What cli-policy check prints for the line in the mode path, on the lab's store."""
    args = ["check", "--store", lab.store, "--user", user] + (["--mode", mode] if mode else []) + [line]
    return ushlab.run_status([lab.cli_policy] + args)


def model_error(lab, user, mode, line):
    """The command model's message for a line in error, as cli-policy check gives it."""
    out = cli_policy_check(lab, user, mode, line)
    m = re.search(r"^cli-policy: error: command 1 '[^']*': (.*)$", out, re.M)
    assert m, out
    return m.group(1)


def case_abbreviations_behave_as_the_full_commands(lab):
    short, full = login(lab, ALICE), login(lab, ALICE)
    for abbreviated, line, prompt in ABBREVIATED_AND_FULL:
        got, want = short.command(abbreviated), full.command(line)
        assert got == want, (abbreviated, got, line, want)
        for s in (short, full):
            assert s.text().rstrip().endswith(prompt), (abbreviated, prompt, s.text())
    config = short.command("show running-config")
    assert "interface ethernet1/9\n  description uplink\n  shutdown\n" in config, config
    # An ambiguous abbreviation is refused with the command model's message and changes
    # nothing, in exec mode ("co": configure, copy) and in a sub-mode ("sh": shutdown, show).
    message = model_error(lab, ALICE, "", "co")
    assert "'co'" in message and "configure" in message and "copy" in message, message
    assert short.command("co") == "% Ambiguous command: " + message + "\n", short.text()
    assert short.text().rstrip().endswith("sw1#"), short.text()
    short.command("configure terminal")
    short.command("interface ethernet1/10")
    message = model_error(lab, ALICE, "config t ; interface ethernet1/10", "sh")
    assert short.command("sh") == "% Ambiguous command: " + message + "\n", short.text()
    assert short.text().rstrip().endswith("sw1(config-if)#"), short.text()
    short.command("end")
    assert short.command("show running-config") == config


# Lines whose verdict ush must give as cli-policy gives it, abbreviated ones among them:
# (user, mode path, line).
SAME_AS_CLI_POLICY = [
    (ALICE, "", "show running-config"),
    (ALICE, "", "conf t"),
    (ALICE, "", "sh run"),
    (ALICE, "", "clear counters"),
    (ALICE, "config t", "interface ethernet1/5"),
    (ALICE, "config t", "interface ethernet1/25"),
    (ALICE, "config t", "vlan 50"),
    (ALICE, "config t", "vlan 101"),
    (ALICE, "config t", "hostname core1"),
    (ALICE, "config t ; interface ethernet1/5", "shutdown"),
    (ALICE, "config t ; interface ethernet1/5", "no shut"),
    (BOB, "", "show running-config"),
    (BOB, "", "ping 10.0.0.1"),
    (BOB, "config t", "vlan 50"),
    (BOB, "config t", "int eth1/1"),
]
LIBRARY_REASON = re.compile(r"^% ((Permission|VSAN permission|VLAN permission|Interface permission|VRF permission) "
                            r"denied.*|command not valid.*|Command not valid.*|Invalid command)$")


def case_decides_as_cli_policy(lab):
    for user, mode, line in SAME_AS_CLI_POLICY:
        expected = cli_policy_check(lab, user, mode, line)
        m = re.match(r"(\w+)\s+\S+: .*?(?: -- (.*))?$", expected.strip())
        assert m, expected
        verdict, reason = m.group(1), m.group(2)
        steps = [st.strip() for st in mode.split(" ; ")] if mode else []
        if steps:
            steps[0] = "configure terminal"
        script = "\n".join(steps + [line])
        out = ushlab.run_status(lab.ssh_argv(user, script))
        shown = out.split(line + "\n", 1)[1].split("\n")[0] if line + "\n" in out else ""
        refused = LIBRARY_REASON.match(shown)
        got = ("permit", None) if not refused or shown == "% Invalid command" else ("refused", shown[2:])
        want = ("permit", None) if verdict == "permit" else ("refused", reason)
        assert got == want, (user, mode, line, expected, out)


def case_exit_and_end_move_between_modes(lab):
    s = login(lab, ALICE)
    steps = [("configure terminal", "sw1(config)#"), ("interface ethernet1/3", "sw1(config-if)#"),
             ("exit", "sw1(config)#"), ("vlan 20", "sw1(config-vlan)#"), ("interface ethernet1/4", "sw1(config-if)#"),
             ("end", "sw1#"), ("configure terminal", "sw1(config)#"), ("exit", "sw1#")]
    for line, prompt in steps:
        s.command(line)
        assert s.text().rstrip().endswith(prompt), (line, prompt, s.text())
    s.type("exit")
    s.wait_dead(10)


def shown_modes(modes):
    return {path: f"{uid}:{gid} {mode:04o}" for path, (uid, gid, mode) in modes.items()}


def case_roles_come_from_the_daemon(lab):
    # The store is never writable by anyone but root; with the daemon it stays exactly as
    # compiled, unreadable to the test users, so their sessions can only have their roles
    # from cli-roled.
    modes = ushlab.store_modes(lab.store)
    for path, (uid, _, mode) in modes.items():
        assert uid == 0 and mode & 0o022 == 0, (path, uid, f"{mode:04o}")
    if not lab.roled:
        return
    assert modes == lab.compiled_modes, (shown_modes(modes), shown_modes(lab.compiled_modes))
    assert all(mode & 0o007 == 0 for _, _, mode in modes.values()), shown_modes(modes)
    read = subprocess.run(["setpriv", f"--reuid={ALICE}", f"--regid={ALICE}", "--clear-groups", "cat",
                           os.path.join(lab.store, "manifest")], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    assert read.returncode != 0, "a test user can read the store"
    s = login(lab, ALICE)
    account = s.command("show user-account")
    assert "roles:         ops" in account and "role security: on" in account, account


@contextlib.contextmanager
def roles_stopped(lab):
    """The roles no longer served while the block runs (the daemon stopped, its socket
    answering no one), the store meanwhile as compiled; served again after."""
    lab.stop_roles()
    try:
        assert not lab.roles_served()
        if lab.roled:
            modes = ushlab.store_modes(lab.store)
            assert modes == lab.compiled_modes, (shown_modes(modes), shown_modes(lab.compiled_modes))
        yield
    finally:
        lab.start_roles()
    assert lab.roles_served()


def case_forced_mode_offer_times_out(lab):
    with roles_stopped(lab):
        s = Screen(lab, ALICE, "forced-wait")
        s.wait_for(r"Press F and hit <Enter> to start shell in Forced mode\.")
        shown = time.monotonic()
        s.wait_dead(15)
        waited = time.monotonic() - shown
    screen = s.text()
    assert "System is not ready. Please retry when system is ready." in screen, screen
    assert "[Note: Shell may not be fully functional in Forced mode]" in screen, screen
    assert not re.search("^" + PROMPT, screen, re.M), screen
    assert 4.0 <= waited <= 9.0, waited


def case_forced_mode_f_gives_network_admin(lab):
    with roles_stopped(lab):
        s = Screen(lab, BOB, "forced-f")
        s.wait_for(r"Press F and hit <Enter>")
        s.type("F")
        s.wait_for(r"Entering Forced mode")
        s.wait_for("^" + PROMPT + r"\s*$")
    account = s.command("show user-account")
    assert "static role:   network-admin" in account, account
    assert "role security: off (forced mode)" in account, account
    # What bob may not do with roles, the forced-mode session may.
    s.command("configure terminal")
    s.command("hostname forced1")
    assert s.text().rstrip().endswith("forced1(config)#"), s.text()


def case_forced_mode_s_gives_system_shell(lab):
    with roles_stopped(lab):
        s = Screen(lab, BOB, "forced-s")
        s.wait_for(r"Press F and hit <Enter>")
        s.type("S")
        s.wait_for(r"Entering bash")
    time.sleep(0.5)
    s.type("echo lab-$((6*7))")
    s.wait_for(r"^lab-42$")


def case_hostile_keys_on_the_terminal(lab):
    s = login(lab, ALICE)
    assert s.command("x" * 3000).startswith("% Line too long"), s.text()[-500:]
    # A control byte typed literally (^V ^A) is refused, not handed to the library.
    s.type("show vlan", enter=False)
    s.key("C-v")
    s.key("C-a")
    s.type("")
    s.wait_for(r"^% Control characters are not accepted$")
    mark = len(s.text().rstrip("\n"))
    s.type("?" * 200, enter=False)
    s.wait_for(r"(?:\?\n(?:  \S+\n)+" + PROMPT + r" \n?){200}", timeout=60, after=mark)
    s.key("C-u")
    assert "user:          ush-alice" in s.command("show user-account")


CASES = [v for k, v in sorted(globals().items()) if k.startswith("case_")]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--ush", required=True)
    p.add_argument("--cli-policy", required=True)
    p.add_argument("--roled", default="")
    p.add_argument("--emulator", default="", help="the emulator that starts the build's programs (cross builds)")
    p.add_argument("--config", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "lab.conf"))
    p.add_argument("cases", nargs="*")
    args = p.parse_args([a for a in sys.argv[1:] if a != ""])
    try:
        lab = ushlab.Lab(args.ush, args.cli_policy, args.config, roled=args.roled or None,
                         emulator=ushlab.emulator_words(args.emulator))
    except ushlab.Skip as e:
        print(f"skipped: {e}")
        return ushlab.SKIP
    passed = failed = 0
    with lab:
        print(f"lab: sshd on 127.0.0.1:{lab.port}, roles from " + ("cli-roled" if lab.roled else "the store"))
        for case in CASES:
            name = case.__name__[len("case_"):]
            if args.cases and name not in args.cases:
                continue
            started = time.monotonic()
            try:
                case(lab)
                passed += 1
                print(f"ok    {name} ({time.monotonic() - started:.1f} s)")
            except Exception:
                failed += 1
                print(f"FAIL  {name}")
                traceback.print_exc()
                print("sshd log (last lines):\n" + "\n".join(lab.sshd_log().splitlines()[-15:]))
            finally:
                Screen.stop_server(lab)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
