#!/usr/bin/env python3
"""Hostile and random lines fed to the login shell ush through a pipe.

The shell runs as an unprivileged user with roles from a store (every line goes through the
role rules) and as root (network-admin: every line reaches the simulated switch). Its input
holds random lines built from the shell's words, interface names, numbers and lists, random
bytes with control characters and the mode-path separator 0x19, lines just under, at and
over the length limit, a line of 10,000 "?", words of thousands of characters where names
and lists go, and deep sub-mode walks. The shell must answer every line, never crash or hang,
print no sanitizer report, exit 0 at the end of input, and still answer the last command.
Started as a login shell, it must ignore a VDC role handed in through the environment.

Exit status 0 on success, 1 on a finding.
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ushlab  # noqa: E402

MAX_LINE = 2048  # the shell's line limit
WORDS = ["show", "sh", "running-config", "run", "interface", "int", "brief", "vlan", "role", "user-account",
         "configure", "conf", "terminal", "t", "session", "sync", "exit", "end", "no", "shutdown", "shut",
         "description", "name", "hostname", "router", "bgp", "neighbor", "address-family", "ipv4", "unicast",
         "vrf", "context", "member", "switchport", "access", "mode", "trunk", "ping", "clear", "counters",
         "reload", "write", "erase", "copy", "startup-config", "username", "feature", "snmp-server", "ip",
         "route", "access-list", "zone", "vsan", "database", "state", "suspend", "active", "?", ";", "|", ">",
         "ethernet1/5", "eth1/30", "ethernet1/1-48", "eth2/1-2", "po5", "loopback0", "lo1023", "mgmt0",
         "vlan4094", "fc1/1", "e1/1,e1/3", "ethernet 1/1", "ethernet9/9", "loopback99999", "1", "0", "4094",
         "4095", "1-4094", "10,20-30", "-1", "65536", "4294967296", "0x19", "red", "-", ",", "/", "*", "."]
SENTINEL = "show user-account"


def random_line(rng):
    kind = rng.randrange(10)
    if kind < 5:  # words of the shell, in any order
        return " ".join(rng.choice(WORDS) for _ in range(rng.randint(1, 9)))
    if kind == 5:  # any bytes but the line end
        return bytes(rng.choice([b for b in range(256) if b != 10]) for _ in range(rng.randint(0, 300)))
    if kind == 6:  # words with control characters and step separators between them
        return b"".join(rng.choice(WORDS).encode() + bytes([rng.choice([0, 1, 8, 9, 13, 25, 27, 127])])
                        for _ in range(rng.randint(1, 6)))
    if kind == 7:  # a long argument where a name or list goes
        head = rng.choice(["interface ethernet1/", "vlan ", "hostname ", "description ", "name ", "router bgp ",
                           "interface ", "ping ", "show ", "no vlan ", "switchport access vlan "])
        return head + rng.choice(["9", "1-", "a", ",", "1/", "x?"]) * rng.randint(100, 3000)
    if kind == 8:  # help in the middle of a line
        line = " ".join(rng.choice(WORDS) for _ in range(rng.randint(0, 5)))
        cut = rng.randint(0, len(line))
        return line[:cut] + "?" * rng.randint(1, 3) + line[cut:]
    return rng.choice(["configure terminal", "interface ethernet1/5", "vlan 10", "router bgp 1", "end"])


def ends_session(line):
    """Whether the line would be "exit" at the exec level, which ends the session."""
    words = line.split() if isinstance(line, str) else line.decode(errors="replace").split()
    return len(words) == 1 and "exit".startswith(words[0])


def fixed_lines():
    """Lines every run holds."""
    lines = [b"?" * 10000, "a" * (MAX_LINE - 1), "a" * MAX_LINE, "a" * (MAX_LINE + 1), "b" * 1000000,
             "show " + "?" * 3000, "", " " * 5000, "\t" * 100, b"\x00" * 50, b"\x19ex\x19conf\x19shutdown",
             "show running-config\x19\x19", b"\xff\xfe\xfd", "configure terminal"]
    for _ in range(20):  # deeper than the library's command-line record holds
        lines += ["router bgp 1", "neighbor 10.0.0.1", "address-family ipv4 unicast"]
    lines += ["end", "configure terminal", "interface ethernet1/1-48, ethernet2/1-48, loopback0-1023",
              "interface loopback0-4294967295", "vlan 1-4094", "name " + "x" * 40, "end",
              "configure terminal", "interface ethernet1/1", "interface ethernet1/2", "switchport access vlan 99999",
              "description " + "d" * 81, "end", "write erase", "show running-config"]
    return lines


def build_input(seed, count):
    rng = random.Random(seed)
    lines = fixed_lines() + [line for line in (random_line(rng) for _ in range(count)) if not ends_session(line)]
    rng.shuffle(lines)
    # A final line without its line end: the input may end anywhere.
    data = b"\n".join(line if isinstance(line, bytes) else line.encode() for line in lines)
    return data + b"\nend\n" + SENTINEL.encode() + b"\nshow vl"


def run_shell(argv, env, data, timeout):
    try:
        proc = subprocess.run(argv, input=data, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=timeout)
    except subprocess.TimeoutExpired:
        return "the shell did not finish within %d s (hang)" % timeout, ""
    out = proc.stdout.decode(errors="replace")
    err = proc.stderr.decode(errors="replace")
    if proc.returncode != 0:
        return f"exit status {proc.returncode}\n{err[-3000:]}", out
    if re.search(r"AddressSanitizer|LeakSanitizer|runtime error|UndefinedBehavior", out + err):
        return "sanitizer report:\n" + (err + out)[-5000:], out
    return None, out


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--ush", required=True)
    p.add_argument("--cli-policy", required=True)
    p.add_argument("--seed", type=int, default=int(os.environ.get("USH_FUZZ_SEED", "22")))
    p.add_argument("--lines", type=int, default=10000)
    p.add_argument("--timeout", type=int, default=240)
    p.add_argument("--emulator", default="", help="the emulator that starts the build's programs (cross builds)")
    args = p.parse_args()
    emulator = ushlab.emulator_words(args.emulator)

    root = tempfile.mkdtemp(prefix="ush-hostile-")
    try:
        os.chmod(root, 0o755)
        shell = ushlab.install_shell(args.ush, root, emulator)
        config = os.path.join(root, "roles.conf")
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "lab.conf")) as f:
            text = f.read()
        with open(config, "w") as f:
            f.write(text + "\nusername nobody role ops\n")
        store = os.path.join(root, "store")
        ushlab.compile_store(args.cli_policy, config, store, readable=True, emulator=emulator)
        env = {"PATH": "/usr/bin:/bin", "CLI_ROLE_STORE": store, "LD_LIBRARY_PATH": os.path.join(root, "lib")}
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        runs = [("root (network-admin)", emulator + [shell], "root")]
        if os.geteuid() == 0 and shutil.which("setpriv"):
            runs.insert(0, ("nobody (role ops)",
                            ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] + emulator + [shell],
                            "nobody"))
        passed = failed = 0
        data = build_input(args.seed, args.lines)
        for title, argv, user in runs:
            problem, out = run_shell(argv, env, data, args.timeout)
            if problem is None and f"user:          {user}\n" not in out:
                problem = "the shell stopped answering before the last command:\n" + out[-2000:]
            if problem is None and out.count("% Line too long") < 2:
                problem = "over-long lines were not refused"
            status = "ok  " if problem is None else "FAIL"
            print(f"{status}  {title}: {len(data)} bytes in, {len(out)} bytes out, seed {args.seed}")
            if problem:
                failed += 1
                print(problem)
            else:
                passed += 1
        if os.geteuid() == 0 and shutil.which("setpriv"):
            # As a login shell (argv[0] "-ush") it starts a new session: a VDC role handed in
            # through the environment grants nothing.
            login_env = dict(env, USH_ROLES="NETWORK_ADMIN", SYSMGR_VDC_ID="2", CURR_PRIV_LEVEL="15")
            if emulator:  # the emulator hands the guest its argv[0] (qemu-user's -0)
                login = emulator + ["-0", "-ush", shell]
            else:
                login = ["bash", "-c", 'exec -a -ush "$0"', shell]
            proc = subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] + login,
                                  input=b"show user-account\n", env=login_env,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
            out = proc.stdout.decode(errors="replace")
            ok = "roles:         ops\nstatic role:   none" in out
            print(("ok  " if ok else "FAIL") + "  login shell ignores session variables from its environment")
            if ok:
                passed += 1
            else:
                failed += 1
                print(out)
        print(f"{passed} passed, {failed} failed")
        return 1 if failed else 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
