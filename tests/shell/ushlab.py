"""A switch lab on this machine: the login shell ush served over SSH.

Lab starts, in a private temporary directory, everything a login needs: the role store
compiled from a role configuration with cli-policy, the role daemon cli-roled when it is
given (otherwise sessions read the store directly), test users created for the lab with ush
as their login shell, and sshd on 127.0.0.1 with a generated host key, key logins only and
its own configuration. Screen runs an interactive ssh session in tmux and reads the screen
as a person would see it. Everything is removed again on close.
"""

import fcntl
import os
import re
import shutil
import signal
import socket
import stat
import subprocess
import tempfile
import time

SKIP = 77  # CTest SKIP_RETURN_CODE
MARK = "ush test harness"  # the comment of the users a lab creates
LOCK = "/run/ush-lab.lock"


class Skip(Exception):
    """The lab cannot run on this machine (no root, no sshd, ...)."""


def run(argv, **kw):
    return subprocess.run(argv, check=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)


def run_status(argv):
    """Runs a command that may fail; returns what it printed."""
    return subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=60).stdout


def users_of(config):
    """The user names a role configuration defines, in order."""
    names = []
    with open(config) as f:
        for line in f:
            words = line.split()
            if len(words) >= 2 and words[0] == "username" and words[1] not in names:
                names.append(words[1])
    return names


def emulator_words(text):
    """The emulator that starts the build's programs in a cross build (its words separated
    by spaces, as the tests' CMake scripts hand it over), none in a native build."""
    return text.split()


def loaded_libraries(ush, emulator):
    """What the dynamic loader prints for ush, as ldd does. A foreign program is listed by
    its own loader under the emulator (qemu-user's -E sets the variable for the guest only:
    the emulator, a host program, would otherwise list its own libraries)."""
    if emulator:
        return run(emulator + ["-E", "LD_TRACE_LOADED_OBJECTS=1", ush]).stdout
    return run(["ldd", ush]).stdout


def install_shell(ush, root, emulator=()):
    """Copies ush and the libraries it loads from the build into root/bin and root/lib, so
    that the test users can run it wherever the build tree is. Returns the shell's path."""
    os.makedirs(os.path.join(root, "bin"), mode=0o755)
    os.makedirs(os.path.join(root, "lib"), mode=0o755)
    shell = os.path.join(root, "bin", "ush")
    shutil.copy(ush, shell)
    os.chmod(shell, 0o755)
    for line in loaded_libraries(ush, list(emulator)).splitlines():
        m = re.match(r"\s*(libcli_\S+)\s+=>\s+(\S+)", line)
        if m:
            dest = os.path.join(root, "lib", m.group(1))
            shutil.copy(m.group(2), dest)
            os.chmod(dest, 0o644)
    return shell


def store_modes(store):
    """Owner, group and mode of the store and of everything in it, by path below the store."""
    modes = {}
    for top, dirs, files in os.walk(store):
        for path in [top] + [os.path.join(top, n) for n in files]:
            st = os.lstat(path)
            modes[os.path.relpath(path, store)] = (st.st_uid, st.st_gid, stat.S_IMODE(st.st_mode))
    return modes


def compile_store(cli_policy, config, store, readable, emulator=()):
    """Compiles the role configuration into the store directory and returns its modes as
    compiled; with readable, the store is then made readable (not writable) by every user,
    as sessions read it themselves."""
    run(list(emulator) + [cli_policy, "compile", config, "--store", store])
    compiled = store_modes(store)
    if readable:
        # The store, its generations and their files, readable (not writable) by all.
        for top, dirs, files in os.walk(store):
            os.chmod(top, 0o755)
            for name in files:
                os.chmod(os.path.join(top, name), 0o644)
    return compiled


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Lab:
    def __init__(self, ush, cli_policy, config, roled=None, log=print, emulator=()):
        if emulator:
            raise Skip("sshd cannot start a login shell built for another machine: the emulator runs "
                       "only what is started through it, and no binfmt handler is registered for the target")
        for tool in ("sshd", "ssh", "ssh-keygen", "useradd", "userdel", "tmux"):
            if shutil.which(tool) is None and not os.path.exists("/usr/sbin/" + tool):
                raise Skip(f"{tool} is not installed")
        if os.geteuid() != 0:
            raise Skip("the lab needs root to add users and run sshd")
        self.log = log
        self.roled = roled
        self.cli_policy = cli_policy
        self.users = users_of(config)
        self.procs = {}
        self.created_users = []
        self.made_run_sshd = False
        self.lock = self._lock()
        self.root = tempfile.mkdtemp(prefix="ush-lab-")
        try:
            os.chmod(self.root, 0o755)
            self.shell = install_shell(ush, self.root)
            self.store = os.path.join(self.root, "store")
            self.compiled_modes = compile_store(cli_policy, config, self.store, readable=roled is None)
            self.socket = os.path.join(self.root, "run", "roled.sock")
            os.makedirs(os.path.dirname(self.socket), mode=0o755)
            self.start_roles()
            self._add_users()
            self._start_sshd()
        except BaseException:
            self.close()
            raise

    # ---- the lab's parts ----

    def _lock(self):
        """One lab at a time on this machine: they share the test user names."""
        f = open(LOCK, "a")
        deadline = time.monotonic() + 300
        while True:
            try:
                fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
                return f
            except BlockingIOError:
                if time.monotonic() > deadline:
                    raise RuntimeError(f"another lab holds {LOCK}")
                time.sleep(0.5)

    def session_env(self):
        """The environment sshd gives every login: where the roles come from."""
        env = {"LD_LIBRARY_PATH": os.path.join(self.root, "lib")}
        if self.roled:
            env["CLI_ROLE_DAEMON"] = self.socket
        else:
            env["CLI_ROLE_STORE"] = self.store
        return env

    def start_roles(self):
        """Serves the roles: starts cli-roled on the lab's socket, or puts the store in place."""
        if self.roled:
            proc = subprocess.Popen([self.roled, "--store", self.store, "--socket", self.socket],
                                    stdout=open(os.path.join(self.root, "roled.log"), "a"),
                                    stderr=subprocess.STDOUT)
            self.procs["roled"] = proc
            deadline = time.monotonic() + 10
            while not self._roles_answer():
                if proc.poll() is not None or time.monotonic() > deadline:
                    raise RuntimeError("cli-roled did not start: " + self._read("roled.log"))
                time.sleep(0.05)
        elif os.path.isdir(self.store + ".off"):
            os.rename(self.store + ".off", self.store)

    def _roles_answer(self):
        """Whether something accepts connections on the daemon's socket (a socket file left
        by a stopped daemon does not)."""
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            try:
                s.connect(self.socket)
                return True
            except OSError:
                return False

    def stop_roles(self):
        """Stops serving the roles: the daemon is stopped (and no longer answers on its
        socket), or the store taken away."""
        if self.roled:
            self._stop("roled")
            if self._roles_answer():
                raise RuntimeError("the role daemon's socket still answers after the daemon was stopped")
        else:
            os.rename(self.store, self.store + ".off")

    def roles_served(self):
        """Whether the roles are served: the daemon runs and answers, or the store is in place."""
        if self.roled:
            proc = self.procs.get("roled")
            return proc is not None and proc.poll() is None and self._roles_answer()
        return os.path.isdir(self.store)

    def _add_users(self):
        for name in self.users:
            self._remove_stale_user(name)
        key = os.path.join(self.root, "ssh", "client_ed25519")
        os.makedirs(os.path.dirname(key), mode=0o755)
        run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", MARK, "-f", key])
        self.key = key
        authorized = os.path.join(self.root, "ssh", "authorized")
        os.makedirs(authorized, mode=0o755)
        for name in self.users:
            home = os.path.join(self.root, "home", name)
            run(["useradd", "--no-create-home", "--home-dir", home, "--shell", self.shell, "--comment", MARK,
                 "--user-group", "--password", "*", name])
            self.created_users.append(name)
            os.makedirs(home, mode=0o700)
            pw = __import__("pwd").getpwnam(name)
            os.chown(home, pw.pw_uid, pw.pw_gid)
            shutil.copy(key + ".pub", os.path.join(authorized, name))
            os.chmod(os.path.join(authorized, name), 0o644)

    def _remove_stale_user(self, name):
        """A user of that name left by an earlier lab is removed; any other one stops the lab."""
        import pwd
        try:
            pw = pwd.getpwnam(name)
        except KeyError:
            return
        if pw.pw_gecos != MARK:
            raise RuntimeError(f"user {name} exists and was not made by a lab: not touching it")
        self._delete_user(name)

    def _delete_user(self, name):
        for _ in range(50):
            if subprocess.run(["userdel", name], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
                return
            time.sleep(0.1)  # its last session may still be ending
        subprocess.run(["userdel", "--force", name], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def _start_sshd(self):
        sshd = shutil.which("sshd") or "/usr/sbin/sshd"
        d = os.path.join(self.root, "ssh")
        run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", os.path.join(d, "host_ed25519")])
        if not os.path.isdir("/run/sshd"):
            os.makedirs("/run/sshd", mode=0o755)
            self.made_run_sshd = True
        env = " ".join(f"{k}={v}" for k, v in self.session_env().items())
        for attempt in range(5):
            self.port = free_port()
            config = os.path.join(d, "sshd_config")
            with open(config, "w") as f:
                f.write(f"""# sshd of a switch lab: loopback only, key logins of the lab's users only
Port {self.port}
ListenAddress 127.0.0.1
HostKey {d}/host_ed25519
PidFile {d}/sshd.pid
UsePAM no
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
AuthorizedKeysFile {d}/authorized/%u
StrictModes no
PermitRootLogin no
AllowUsers {" ".join(self.users)}
AllowTcpForwarding no
X11Forwarding no
PermitTunnel no
PrintMotd no
PrintLastLog no
SetEnv {env}
LogLevel VERBOSE
""")
            check = subprocess.run([sshd, "-t", "-f", config], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   text=True)
            if check.returncode != 0:
                raise RuntimeError("sshd refuses the lab's configuration: " + check.stdout)
            log = open(os.path.join(d, "sshd.log"), "a")
            proc = subprocess.Popen([sshd, "-D", "-e", "-f", config], stdout=log, stderr=subprocess.STDOUT)
            self.procs["sshd"] = proc
            deadline = time.monotonic() + 10
            while proc.poll() is None and time.monotonic() < deadline:
                try:
                    socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                    return
                except OSError:
                    time.sleep(0.05)
            self._stop("sshd")
            if "Address already in use" not in self._read("ssh/sshd.log"):
                raise Skip("sshd cannot run here: " + self._read("ssh/sshd.log")[-500:])
        raise Skip("sshd found no free port")

    def _read(self, rel):
        try:
            with open(os.path.join(self.root, rel), errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def _stop(self, name):
        proc = self.procs.pop(name, None)
        if proc is None or proc.poll() is not None:
            return
        proc.terminate()
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()

    def ssh_argv(self, user, command=None):
        argv = ["ssh", "-F", "/dev/null", "-i", self.key, "-p", str(self.port), "-o", "IdentitiesOnly=yes",
                "-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null",
                "-o", "LogLevel=ERROR", f"{user}@127.0.0.1"]
        return argv + ([command] if command is not None else [])

    def sshd_log(self):
        return self._read("ssh/sshd.log")

    def close(self):
        Screen.stop_server(self)
        for name in list(self.procs):
            self._stop(name)
        for name in self.created_users:
            self._delete_user(name)
        self.created_users = []
        if self.made_run_sshd:
            shutil.rmtree("/run/sshd", ignore_errors=True)
        shutil.rmtree(self.root, ignore_errors=True)
        if self.lock:
            self.lock.close()
            self.lock = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Screen:
    """One interactive ssh login in a tmux window of the lab's own tmux server."""

    COLUMNS, ROWS = 160, 50

    def __init__(self, lab, user, name):
        self.lab = lab
        self.name = name
        self.sock = os.path.join(lab.root, "tmux.sock")
        if not os.path.exists(self.sock):
            # A first session that keeps the server up, and dead windows kept for reading.
            self._tmux("-f", "/dev/null", "new-session", "-d", "-s", "keep", "sleep 86400")
            self._tmux("set-option", "-g", "remain-on-exit", "on")
            self._tmux("set-option", "-g", "history-limit", "20000")
        command = " ".join("'" + a.replace("'", "'\\''") + "'" for a in lab.ssh_argv(user))
        self._tmux("new-session", "-d", "-s", name, "-x", str(self.COLUMNS), "-y", str(self.ROWS), command)
        self.started = time.monotonic()

    def _tmux(self, *args):
        return run(["tmux", "-S", self.sock] + list(args), env={"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                                                                "TERM": "xterm", "HOME": self.lab.root}).stdout

    @staticmethod
    def stop_server(lab):
        sock = os.path.join(lab.root, "tmux.sock")
        if os.path.exists(sock):
            subprocess.run(["tmux", "-S", sock, "kill-server"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.unlink(sock)

    def text(self):
        """The window's text as shown, with its scroll-back, trailing blank lines dropped."""
        out = self._tmux("capture-pane", "-p", "-J", "-S", "-", "-t", self.name)
        return out.rstrip("\n") + "\n"

    def dead(self):
        return self._tmux("display-message", "-p", "-t", self.name, "#{pane_dead}").strip() == "1"

    def type(self, text, enter=True):
        if text:
            self._tmux("send-keys", "-t", self.name, "-l", text)
        if enter:
            self._tmux("send-keys", "-t", self.name, "Enter")

    def key(self, name):
        self._tmux("send-keys", "-t", self.name, name)

    def wait_for(self, pattern, timeout=15, after=0):
        """Waits until the screen, from character offset after on, matches the regular
        expression; returns the match. Raises AssertionError with the screen on time-out."""
        deadline = time.monotonic() + timeout
        while True:
            screen = self.text()
            m = re.search(pattern, screen[after:], re.M)
            if m:
                return m
            if time.monotonic() > deadline or (self.dead() and not re.search(pattern, self.text()[after:], re.M)):
                raise AssertionError(f"screen never showed /{pattern}/:\n{screen}")
            time.sleep(0.05)

    def command(self, line, prompt=None):
        """Types a line and waits for the next prompt; returns what the line printed."""
        prompt = prompt or "^" + PROMPT + r"\s*$"
        mark = len(self.text().rstrip("\n"))
        self.type(line)
        self.wait_for(prompt, after=mark)
        screen = self.text()
        lines = screen[mark:].rstrip("\n").split("\n")
        return "\n".join(lines[1:-1]) + ("\n" if len(lines) > 2 else "")

    def wait_dead(self, timeout):
        deadline = time.monotonic() + timeout
        while not self.dead():
            if time.monotonic() > deadline:
                raise AssertionError(f"session still open after {timeout} s:\n{self.text()}")
            time.sleep(0.05)
        return time.monotonic() - self.started


PROMPT = r"[\w.-]+(\([\w-]+\))?#"


def help_words(screen, typed):
    """Presses "?" after typed text and returns the listed words; clears the line again."""
    mark = len(screen.text().rstrip("\n"))
    screen.type(typed + "?", enter=False)
    m = screen.wait_for(r"\?\n((?:  \S+\n|% .*\n)*)" + PROMPT + " " + re.escape(typed) + "$", after=mark)
    screen.key("C-u")
    return [w.strip() for w in m.group(1).splitlines() if not w.startswith("%")]
