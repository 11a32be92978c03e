"""A private X server and the means to use programs in it as a person would.

Used by the end-to-end driver (tests/e2e/run) and the start-up benchmark (bench/startup). Everything here
talks to the programs only through the X server: windows are found by their title and properties, input
is sent with xdotool, pixels are read from screenshots taken with ImageMagick's `import`.

Every process started here is ended by its PID when the session closes, also when a step fails; each is
also started with the kernel's parent-death signal, so none outlives a driver that is killed outright
(as CTest does on a time-out).
"""

import ctypes
import os
import select
import signal
import subprocess
import time

from Xlib import X, Xatom
from Xlib import display as xdisplay
from Xlib import error as xerror
from Xlib.protocol import event as xevent

SCREEN_WIDTH, SCREEN_HEIGHT = 1280, 1024

_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1


def _die_with_parent():
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


class StepFailed(Exception):
    """A step did not see what it expected; the message says what it saw."""


def wait_until(predicate, timeout, what, interval=0.02):
    """Calls predicate until it returns something true, and returns that; StepFailed after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise StepFailed(f"{what}: not within {timeout:g} s")
        time.sleep(interval)


class Window:
    """A top-level window as the X server knows it (no window manager: its origin is its client origin)."""

    def __init__(self, wid, name, wm_class, viewable, x, y, width, height, transient_for, pid):
        self.id = wid
        self.name = name
        self.wm_class = wm_class
        self.viewable = viewable
        self.x, self.y, self.width, self.height = x, y, width, height
        self.transient_for = transient_for
        self.pid = pid

    def __str__(self):
        state = "mapped" if self.viewable else "unmapped"
        transient = f" transient-for=0x{self.transient_for:x}" if self.transient_for else ""
        return (f"0x{self.id:x} {self.name!r} class={self.wm_class} {state} "
                f"{self.width}x{self.height}+{self.x}+{self.y} pid={self.pid}{transient}")


class XSession:
    """Xvfb on a free display, the programs started in it, and the tools that drive them.

    Use as a context manager; leaving it ends every process it started, by PID.
    """

    def __init__(self, log_dir):
        self.log_dir = log_dir
        self.processes = []
        self.display_name = None
        self.display = None
        self._xvfb = None

    # --- processes ---------------------------------------------------------------------------------------

    def __enter__(self):
        self._start_xvfb()
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        log = open(os.path.join(self.log_dir, "xvfb.log"), "wb")
        # -displayfd: Xvfb picks a display number nobody uses and writes it once it accepts connections.
        self._xvfb = self._spawn(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24",
             "-dpi", "96", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=log, stderr=subprocess.STDOUT)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 15
        while not number.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not select.select([read_end], [], [], remaining)[0]:
                os.close(read_end)
                raise StepFailed(f"Xvfb gave no display number within 15 s (see {log.name})")
            chunk = os.read(read_end, 16)
            if not chunk:
                os.close(read_end)
                raise StepFailed(f"Xvfb exited with {self._xvfb.wait()} (see {log.name})")
            number += chunk
        os.close(read_end)
        self.display_name = ":" + number.decode().strip()
        self.display = xdisplay.Display(self.display_name)

    def _spawn(self, argv, **kwargs):
        process = subprocess.Popen(argv, preexec_fn=_die_with_parent, **kwargs)
        self.processes.append(process)
        return process

    def environment(self, extra=None):
        env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env.update({"DISPLAY": self.display_name, "QT_QPA_PLATFORM": "xcb"})
        env.update(extra or {})
        return env

    def start(self, argv, log_name, cwd=None, extra_env=None):
        """Starts a program on this display; its output goes to log_name in the log folder."""
        log = open(os.path.join(self.log_dir, log_name), "ab")
        return self._spawn(argv, cwd=cwd, env=self.environment(extra_env), stdout=log, stderr=subprocess.STDOUT)

    def stop(self, process, grace=3.0):
        """Ends one process by its PID: SIGTERM, then SIGKILL after grace seconds. Returns its exit status."""
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(grace)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        return process.returncode

    def close(self):
        if self.display is not None:
            try:
                self.display.close()
            except Exception:
                pass
            self.display = None
        # Programs first, the X server last.
        for process in reversed(self.processes):
            self.stop(process)
        self.processes.clear()

    # --- windows -----------------------------------------------------------------------------------------

    def _atom(self, name):
        return self.display.intern_atom(name)

    def _window_name(self, window):
        prop = window.get_full_property(self._atom("_NET_WM_NAME"), self._atom("UTF8_STRING"))
        if prop is not None:
            return bytes(prop.value).decode("utf-8", "replace")
        prop = window.get_full_property(Xatom.WM_NAME, X.AnyPropertyType)
        if prop is not None:
            value = prop.value
            return value.decode("latin-1") if isinstance(value, bytes) else str(value)
        return ""

    def windows(self):
        """The top-level windows, mapped or not, with their titles and places."""
        result = []
        root = self.display.screen().root
        for child in root.query_tree().children:
            try:
                attributes = child.get_attributes()
                geometry = child.get_geometry()
                wm_class = child.get_wm_class()
                transient = child.get_full_property(Xatom.WM_TRANSIENT_FOR, Xatom.WINDOW)
                pid = child.get_full_property(self._atom("_NET_WM_PID"), Xatom.CARDINAL)
                result.append(Window(
                    child.id, self._window_name(child), wm_class[1] if wm_class else None,
                    attributes.map_state == X.IsViewable, geometry.x, geometry.y,
                    geometry.width, geometry.height,
                    transient.value[0] if transient is not None and len(transient.value) else 0,
                    pid.value[0] if pid is not None and len(pid.value) else None))
            except xerror.XError:
                continue  # gone while we looked
        return result

    def window_list(self):
        """The window list as text, for a failure report."""
        lines = [str(w) for w in self.windows() if w.viewable or w.name]
        return "\n".join("    " + line for line in lines) or "    (no window)"

    def find_window(self, title, timeout=10):
        """The id of the mapped window with exactly this title, found with xdotool search."""
        def search():
            result = self.xdotool("search", "--onlyvisible", "--name", f"^{title}$", check=False)
            ids = [int(line) for line in result.split()]
            return ids[0] if ids else None
        try:
            return wait_until(search, timeout, f"a mapped window titled {title!r}", interval=0.1)
        except StepFailed as failure:
            raise StepFailed(f"{failure}; windows:\n{self.window_list()}") from None

    def window(self, wid):
        for w in self.windows():
            if w.id == wid:
                return w
        raise StepFailed(f"window 0x{wid:x} is gone; windows:\n{self.window_list()}")

    def geometry(self, wid):
        """(x, y, width, height) of a window as xwininfo reports it."""
        out = subprocess.run(["xwininfo", "-id", str(wid)], env=self.environment(), capture_output=True,
                             text=True, timeout=10, check=True).stdout
        fields = {}
        for line in out.splitlines():
            key, _, value = line.strip().partition(":")
            fields[key] = value.strip()
        return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
                int(fields["Width"]), int(fields["Height"]))

    def window_icons(self, wid):
        """The images of a window's _NET_WM_ICON: {(width, height): ARGB pixels row by row}; {} without one."""
        window = self.display.create_resource_object("window", wid)
        prop = window.get_full_property(self._atom("_NET_WM_ICON"), Xatom.CARDINAL)
        values = list(prop.value) if prop is not None else []
        icons = {}
        # One image after another: its width, its height, then width × height pixels.
        while len(values) >= 2:
            width, height = values[0], values[1]
            icons[(width, height)] = values[2:2 + width * height]
            values = values[2 + width * height:]
        return icons

    def close_window(self, wid):
        """Asks a window to close, as the close button of a window manager does (WM_DELETE_WINDOW)."""
        window = self.display.create_resource_object("window", wid)
        protocols = self._atom("WM_PROTOCOLS")
        message = xevent.ClientMessage(window=window, client_type=protocols,
                                       data=(32, [self._atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        window.send_event(message, event_mask=X.NoEventMask)
        self.display.flush()

    # --- input -------------------------------------------------------------------------------------------

    def xdotool(self, *args, check=True, timeout=20):
        result = subprocess.run(["xdotool", *args], env=self.environment(), capture_output=True, text=True,
                                timeout=timeout)
        if check and result.returncode != 0:
            raise StepFailed(f"xdotool {' '.join(args)} failed: {result.stderr.strip()}")
        return result.stdout

    def click(self, x, y):
        """A left click at screen position (x, y)."""
        pointer = self.display.screen().root.query_pointer()
        if (pointer.root_x, pointer.root_y) == (x, y):
            # mousemove --sync waits for a motion that never comes when the pointer is already there.
            self.xdotool("click", "1")
        else:
            self.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")

    def map_characters(self, text):
        """Binds every character of text that no key gives to a spare keycode, two to a key (plain and Shift).

        Call it before starting the program. xdotool can type such a character without this, by binding
        a spare keycode just for that key press and undoing it at once; but a program reads the new
        binding in its own time, and a busy one then reads a later binding or none and drops characters.
        """
        first = self.display.display.info.min_keycode
        mapping = self.display.get_keyboard_mapping(first, self.display.display.info.max_keycode - first + 1)
        present = {keysym for keysyms in mapping for keysym in keysyms if keysym}
        wanted = []
        for character in dict.fromkeys(text):
            code = ord(character)
            keysym = code if 0x20 <= code <= 0x7E or 0xA0 <= code <= 0xFF else 0x01000000 | code
            if keysym not in present:
                wanted.append(keysym)
        # Keycode 8 is left alone: some keyboard descriptions do not reach it.
        spare = [first + i for i, keysyms in enumerate(mapping) if not any(keysyms) and first + i > 8]
        pairs = [wanted[i:i + 2] for i in range(0, len(wanted), 2)]
        if len(pairs) > len(spare):
            raise StepFailed(f"{len(wanted)} characters to bind but only {len(spare)} spare keys")
        width = len(mapping[0])
        for keycode, pair in zip(spare, pairs):
            row = (pair + [0] * width)[:width]
            self.display.change_keyboard_mapping(keycode, [row])
        self.display.sync()

    def type_text(self, text):
        """Types text; characters that no key gives should have been bound with map_characters first."""
        self.xdotool("type", "--delay", "30", text)

    def key(self, *keys):
        self.xdotool("key", "--delay", "30", *keys)

    def clipboard_text(self, timeout=5):
        """The text on the clipboard, asked from its owner as UTF8_STRING, or None when nobody owns it."""
        root = self.display.screen().root
        requestor = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        try:
            target = self._atom("E2E_CLIPBOARD")
            requestor.convert_selection(self._atom("CLIPBOARD"), self._atom("UTF8_STRING"), target, X.CurrentTime)
            self.display.flush()
            deadline = time.monotonic() + timeout
            while time.monotonic() < deadline:
                while self.display.pending_events():
                    event = self.display.next_event()
                    if event.type == X.SelectionNotify and event.requestor.id == requestor.id:
                        if event.property == X.NONE:
                            return None
                        prop = requestor.get_full_property(target, X.AnyPropertyType)
                        return bytes(prop.value).decode("utf-8") if prop is not None else None
                time.sleep(0.02)
            raise StepFailed(f"the clipboard's owner did not answer within {timeout} s")
        finally:
            requestor.destroy()
            self.display.flush()

    # --- pixels ------------------------------------------------------------------------------------------

    def screenshot(self, path):
        """Takes a screenshot of the whole screen into path (kept) and returns a reader of its pixels."""
        env = self.environment()
        subprocess.run(["import", "-window", "root", path], env=env, check=True, timeout=20,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, timeout=20,
                             capture_output=True).stdout
        return Screenshot(path, raw, SCREEN_WIDTH, SCREEN_HEIGHT)


class Screenshot:
    def __init__(self, path, raw, width, height):
        if len(raw) != width * height * 3:
            raise StepFailed(f"screenshot {path} holds {len(raw)} bytes, not {width}x{height} RGB")
        self.path = path
        self._raw = raw
        self.width = width

    def pixel(self, x, y):
        offset = (y * self.width + x) * 3
        return tuple(self._raw[offset:offset + 3])
