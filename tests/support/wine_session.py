"""A fresh Wine prefix with a private X server, for tests that install and start Windows
programs the way a user would. Every process a session starts ends with it: close() stops the
prefix's wineserver (which ends every Windows process of the prefix) and the X server.

    with WineSession(folder) as wine:
        wine.run(["C:\\\\path\\\\setup.exe", "/S"])
"""
import os
import platform
import shutil
import signal
import subprocess
import time

# Unrandomised, as scripts/wine-run says why: with address-space randomisation Wine's loader
# now and then cannot map its shared user data and the program dies before its first line.
WINE = ["setarch", platform.machine(), "--addr-no-randomize", "/usr/lib/wine/wine64"]


def windows_path(unix_path):
    """The Z: path under which Windows programs see a Unix path."""
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


class WineSession:
    def __init__(self, folder, fresh=True):
        self.folder = os.path.abspath(folder)
        self.prefix = os.path.join(self.folder, "prefix")
        if fresh and os.path.exists(self.folder):
            self._stop_server()
            shutil.rmtree(self.folder)
        os.makedirs(self.folder, exist_ok=True)
        self.xvfb = None
        self.env = dict(os.environ)
        self.env.update({
            "WINEPREFIX": self.prefix,
            "WINEDEBUG": "-all",
            "WINEARCH": "win64",
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
        })

    # --- life cycle ---------------------------------------------------------------------
    def __enter__(self):
        self._start_display()
        started = time.monotonic()
        subprocess.run(WINE + ["wineboot", "-i"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180)
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=180)
        # Keep the server up between the steps, and start Wine's own system processes now with
        # no output attached: started by the first program whose output is read, they would
        # hold that pipe open until the server ends.
        subprocess.run(["wineserver", "-p30"], env=self.env, timeout=30)
        subprocess.run(WINE + ["cmd", "/c", "exit"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        self.boot_seconds = time.monotonic() - started
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        self._stop_server()
        if self.xvfb is not None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait()
            self.xvfb = None

    def _stop_server(self):
        env = dict(os.environ, WINEPREFIX=os.path.join(self.folder, "prefix"))
        if os.path.exists(os.path.join(self.folder, "prefix")):
            subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=60)
            subprocess.run(["wineserver", "-w"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=60)

    def _start_display(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=os.setpgrp)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not start")
                number += chunk
        self.env["DISPLAY"] = ":" + number.decode().strip()

    # --- running programs -----------------------------------------------------------------
    def run(self, args, timeout=120, env=None):
        """Runs a Windows program to its end; returns (exit code, output)."""
        result = subprocess.run(WINE + list(args), env=dict(self.env, **(env or {})), stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
        return result.returncode, result.stdout.decode("utf-8", "replace")

    def start(self, args, env=None, output=None):
        """Starts a Windows program without waiting; the session's close() ends it. OUTPUT, a file,
        receives what it and Wine print (Wine's traces included)."""
        return subprocess.Popen(WINE + list(args), env=dict(self.env, **(env or {})), stdin=subprocess.DEVNULL,
                                stdout=output or subprocess.DEVNULL, stderr=output or subprocess.DEVNULL)

    # --- windows on the session's display ---------------------------------------------------
    def _xdotool(self, *args):
        result = subprocess.run(["xdotool"] + list(args), env=self.env, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=30)
        return result.stdout.strip()

    def window_titles(self):
        """{X window id: title} of the visible windows."""
        ids = self._xdotool("search", "--onlyvisible", "--name", ".").split()
        return {window: self._xdotool("getwindowname", window) for window in ids}

    def wait_for_window(self, title, timeout=30):
        """The X window id of a visible window with exactly this title, or None."""
        deadline = time.monotonic() + timeout
        while True:
            for window, found in self.window_titles().items():
                if found == title:
                    return window
            if time.monotonic() >= deadline:
                return None
            time.sleep(0.2)

    def press_return(self, window):
        """Gives the window the keyboard focus and presses Return there (its default button). The
        session's display has no window manager, so focus, not activation."""
        self._xdotool("windowfocus", "--sync", window)
        self._xdotool("key", "Return")

    # --- the prefix's files and registry ----------------------------------------------------
    def user_dir(self, *parts):
        return os.path.join(self.prefix, "drive_c", "users", os.environ.get("USER", "root"), *parts)

    def local_programs(self, *parts):
        return self.user_dir("AppData", "Local", "Programs", *parts)

    def start_menu(self, *parts):
        return self.user_dir("AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs", *parts)

    def reg_values(self, key):
        """The values of a registry key as a dict of name -> (type, data), or None without the key."""
        code, out = self.run(["reg", "query", key])
        if code != 0:
            return None
        values = {}
        for line in out.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[1].startswith("REG_"):
                values[parts[0]] = (parts[1], parts[2] if len(parts) > 2 else "")
        return values

    def wait_for_processes_to_end(self, timeout=60):
        """Waits until no Windows program of the prefix but Wine's own is left."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not self.user_processes():
                return True
            time.sleep(0.2)
        return False

    def user_processes(self):
        """Names of running Windows programs of this prefix, Wine's own left out."""
        own = {"services.exe", "winedevice.exe", "plugplay.exe", "svchost.exe", "explorer.exe", "rpcss.exe",
               "conhost.exe", "start.exe", "tabtip.exe", "wineboot.exe", "rundll32.exe", "msiexec.exe"}
        names = []
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open("/proc/%s/environ" % pid, "rb") as f:
                    environ = f.read().split(b"\0")
                if ("WINEPREFIX=" + self.prefix).encode() not in environ:
                    continue
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    cmdline = f.read().split(b"\0")
            except OSError:
                continue
            image = cmdline[0].decode("utf-8", "replace").replace("\\", "/").rsplit("/", 1)[-1].lower()
            if image in ("wineserver", "wine64", "wine", "wine64-preloader", "wine-preloader"):
                if len(cmdline) > 1 and cmdline[1]:
                    image = cmdline[1].decode("utf-8", "replace").replace("\\", "/").rsplit("/", 1)[-1].lower()
                else:
                    continue
            if image in own or image.startswith("wineserver"):
                continue
            names.append(image)
        return names
