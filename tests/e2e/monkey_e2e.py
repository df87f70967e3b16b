#!/usr/bin/env python3
"""Random input for the whole game: the real game (built with AddressSanitizer and UndefinedBehaviorSanitizer)
under its own Xvfb and openbox with a fresh home folder, driven by a seeded stream of keys, held keys, clicks,
drags, wheel turns, Alt+Return and focus moving to another window and back. File dialogs get a few safe keys
and, now and then, Escape; a game that ends normally (EXIT, status 0) is started again.

It fails when the game ends by a signal or with another status than 0, or prints a sanitizer report; at the
end the preferences file must parse and every level set file listed in it must pass `floodspire-tool lvl
check`.

Environment: FS_GAME, FS_TOOL and FS_RESOURCES name the game, the tool and the resource folder (copied to a
working folder the game runs from); FS_MONKEY_SECONDS (default 60) and FS_MONKEY_SEED (default 1) set the
length and the random stream. Every action is printed with its time, so that a failure can be repeated with
the same seed (the input is the same; the game's timing can differ). Usage: monkey_e2e.py run.
"""

import ctypes
import ctypes.util
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from frame_e2e import BUILD_DIR, Failure, check, run, wait_until  # noqa: E402

GAME = os.path.abspath(os.environ.get("FS_GAME") or os.path.join(BUILD_DIR, "floodspire"))
TOOL = os.path.abspath(os.environ.get("FS_TOOL") or os.path.join(BUILD_DIR, "floodspire-tool"))
RESOURCES = os.environ.get("FS_RESOURCES") or os.path.join(BUILD_DIR, "Resources")
PREFERENCES = os.path.join(".config", "floodspireclassic_preferences.json")
TITLE = "Floodspire Classic"

# A sanitizer report, whatever the sanitizer: ASan, LeakSanitizer and UBSan all name themselves.
SANITIZER_REPORT = re.compile(r"(ERROR|WARNING): \w*Sanitizer|runtime error:|SUMMARY: \w*Sanitizer")

LETTERS = [chr(c) for c in range(ord("a"), ord("z") + 1)]
ARROWS = ["Left", "Right", "Up", "Down"]
PRESSED_KEYS = ARROWS * 4 + ["space"] * 3 + ["Return"] * 2 + ["Escape", "p", "Tab", "BackSpace", "ctrl+z"] + LETTERS
HELD_KEYS = ARROWS * 2 + ["space", "Return", "z", "x", "w", "a", "s", "d"]
# Keys for a file dialog that keep it inside the folder it opened in (the working folder, a copy made for
# this run): letters go to the name or location entry, Up and Down move within the folder, Return opens
# what is chosen (a subfolder, or a file to take). No Tab, which could reach the places in the sidebar.
DIALOG_KEYS = LETTERS + ["Up", "Down", "Return"]
MAX_HELD = 3
MODIFIERS = {"ctrl": "Control_L", "alt": "Alt_L", "shift": "Shift_L"}


class XTest:
    """Input through the XTEST extension of a display of our own: one call per event, no process to start,
    which keeps the stream fast on a busy machine. Windows are the ids xdotool prints."""

    def __init__(self, name):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.display = self.x11.XOpenDisplay(name.encode())
        check(self.display, "XOpenDisplay(%s) failed" % name)
        # A window that went away between two calls gives an X error, which must not end this program.
        handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        self.handler = handler_type(lambda display, event: 0)
        self.x11.XSetErrorHandler(self.handler)
        for name_, result, arguments in [
                ("XDefaultRootWindow", ctypes.c_ulong, [ctypes.c_void_p]),
                ("XStringToKeysym", ctypes.c_ulong, [ctypes.c_char_p]),
                ("XKeysymToKeycode", ctypes.c_ubyte, [ctypes.c_void_p, ctypes.c_ulong]),
                ("XInternAtom", ctypes.c_ulong, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]),
                ("XFlush", ctypes.c_int, [ctypes.c_void_p]),
                ("XSync", ctypes.c_int, [ctypes.c_void_p, ctypes.c_int]),
                ("XFree", ctypes.c_int, [ctypes.c_void_p]),
                ("XCloseDisplay", ctypes.c_int, [ctypes.c_void_p]),
                ("XTranslateCoordinates", ctypes.c_int,
                 [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                  ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong)]),
                ("XGetGeometry", ctypes.c_int,
                 [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                  ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint),
                  ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint)]),
                ("XGetWindowProperty", ctypes.c_int,
                 [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
                  ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                  ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                  ctypes.POINTER(ctypes.c_void_p)])]:
            function = getattr(self.x11, name_)
            function.restype = result
            function.argtypes = arguments
        for name_, arguments in [
                ("XTestFakeKeyEvent", [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]),
                ("XTestFakeButtonEvent", [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]),
                ("XTestFakeMotionEvent", [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                          ctypes.c_ulong])]:
            getattr(self.xtst, name_).argtypes = arguments
        self.root = self.x11.XDefaultRootWindow(self.display)
        self.active_atom = self.x11.XInternAtom(self.display, b"_NET_ACTIVE_WINDOW", 0)

    def keycode(self, name):
        keysym = self.x11.XStringToKeysym(MODIFIERS.get(name, name).encode())
        code = self.x11.XKeysymToKeycode(self.display, keysym) if keysym else 0
        check(code != 0, "no key code for %r" % name)
        return code

    def key_event(self, name, press):
        self.xtst.XTestFakeKeyEvent(self.display, self.keycode(name), 1 if press else 0, 0)
        self.x11.XSync(self.display, 0)

    def key(self, combination):
        """A press and release of a key, with its modifiers held around it: "ctrl+z", "alt+Return"."""
        names = combination.split("+")
        for name in names:
            self.key_event(name, True)
        time.sleep(0.02)
        for name in reversed(names):
            self.key_event(name, False)

    def button(self, button, press):
        self.xtst.XTestFakeButtonEvent(self.display, button, 1 if press else 0, 0)
        self.x11.XSync(self.display, 0)

    def click(self, button):
        self.button(button, True)
        time.sleep(0.02)
        self.button(button, False)

    def move(self, window, x, y):
        """The pointer to (x, y) inside the window."""
        root_x, root_y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        if self.x11.XTranslateCoordinates(self.display, int(window), self.root, x, y, ctypes.byref(root_x),
                                          ctypes.byref(root_y), ctypes.byref(child)):
            self.xtst.XTestFakeMotionEvent(self.display, -1, root_x.value, root_y.value, 0)
            self.x11.XSync(self.display, 0)

    def size(self, window):
        root = ctypes.c_ulong()
        x, y = ctypes.c_int(), ctypes.c_int()
        width, height, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
        if not self.x11.XGetGeometry(self.display, int(window), ctypes.byref(root), ctypes.byref(x),
                                     ctypes.byref(y), ctypes.byref(width), ctypes.byref(height),
                                     ctypes.byref(border), ctypes.byref(depth)):
            return None
        return width.value, height.value

    def active_window(self):
        kind, format_, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        if self.x11.XGetWindowProperty(self.display, self.root, self.active_atom, 0, 1, 0, 33, ctypes.byref(kind),
                                       ctypes.byref(format_), ctypes.byref(count), ctypes.byref(after),
                                       ctypes.byref(data)) != 0 or not data.value:
            return None
        window = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0] if count.value else None
        self.x11.XFree(data)
        return str(window) if window else None

    def close(self):
        self.x11.XCloseDisplay(self.display)


class Monkey:
    def __init__(self, display, seed, seconds):
        self.display = display
        self.random = random.Random(seed)
        self.seed = seed
        self.seconds = seconds
        self.started = time.monotonic()
        self.home = tempfile.mkdtemp(prefix="fs-monkey-home-")
        self.work = tempfile.mkdtemp(prefix="fs-monkey-work-")
        check(os.access(GAME, os.X_OK), "the game is not built: " + GAME)
        check(os.path.isdir(RESOURCES), "no resource folder: " + RESOURCES)
        shutil.copytree(RESOURCES, os.path.join(self.work, "Resources"))
        self.env = dict(display.env, HOME=self.home, NO_AT_BRIDGE="1", GTK_A11Y="none",
                        ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1",
                        UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1")
        self.x = XTest(display.name)
        self.process = None
        self.window = None
        self.size = (1280, 960)
        self.stderr = None
        self.held = []
        self.other = None
        self.other_window = None
        self.actions = 0
        self.launches = 0
        self.dialog_keys = 0
        self.dialogs_escaped = 0

    def log(self, text):
        print("%7.2f %s" % (time.monotonic() - self.started, text), flush=True)

    def xdotool(self, *arguments):
        return self.display.run(["xdotool"] + [str(a) for a in arguments], check_status=False)

    # The game

    def launch(self):
        self.launches += 1
        self.stderr = tempfile.TemporaryFile()
        self.process = subprocess.Popen([GAME], cwd=self.work, env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=self.stderr)
        self.log("launch %d: pid %d" % (self.launches, self.process.pid))

        def window():
            self.check_game(may_exit=False)
            found = self.xdotool("search", "--onlyvisible", "--pid", self.process.pid, "--name",
                                 "^%s$" % TITLE).split()
            return found[0] if found else None
        self.window = wait_until(window, 90, "the game window")
        self.xdotool("windowactivate", "--sync", self.window)
        self.measure()

    def errors(self):
        self.stderr.seek(0)
        return self.stderr.read().decode(errors="replace")

    def check_game(self, may_exit=True):
        """Fails on a sanitizer report or an abnormal end; answers whether the game ended normally."""
        status = self.process.poll()
        errors = self.errors()
        if SANITIZER_REPORT.search(errors):
            raise Failure("a sanitizer report (launch %d, seed %d):\n%s" % (self.launches, self.seed, errors))
        if status is None:
            return False
        if status < 0:
            raise Failure("the game ended by signal %d (launch %d, seed %d):\n%s" %
                          (-status, self.launches, self.seed, errors))
        check(status == 0, "the game ended with status %d (launch %d, seed %d):\n%s" %
              (status, self.launches, self.seed, errors))
        check(may_exit, "the game ended before its window appeared:\n" + errors)
        return True

    def measure(self):
        self.size = self.x.size(self.window) or self.size

    def dialog(self):
        """A window of the game's other than its own: a file dialog (or its confirmation). The search runs
        when the game's window lost the focus, and every tenth step in case a dialog opened without it."""
        active = self.x.active_window()
        if active == self.window and self.actions % 10 != 0:
            return None
        for window in self.xdotool("search", "--onlyvisible", "--pid", self.process.pid).split():
            if window != self.window:
                return window
        return None

    # Actions, each chosen with a weight

    def point(self):
        return self.random.randrange(self.size[0]), self.random.randrange(self.size[1])

    def key(self):
        name = self.random.choice(PRESSED_KEYS)
        self.log("key %s" % name)
        self.x.key(name)

    def hold(self):
        if len(self.held) >= MAX_HELD:
            return self.release()
        name = self.random.choice([k for k in HELD_KEYS if k not in self.held])
        self.held.append(name)
        self.log("hold %s" % name)
        self.x.key_event(name, True)

    def release(self):
        if not self.held:
            return self.hold()
        name = self.held.pop(self.random.randrange(len(self.held)))
        self.log("release %s" % name)
        self.x.key_event(name, False)

    def release_all(self):
        for name in self.held:
            self.x.key_event(name, False)
        self.held = []

    def click(self):
        x, y = self.point()
        button = self.random.choice([1, 1, 1, 3])
        self.log("click %d at %d,%d" % (button, x, y))
        self.x.move(self.window, x, y)
        self.x.click(button)

    def drag(self):
        points = [self.point() for _ in range(self.random.randint(2, 5))]
        self.log("drag %s" % " ".join("%d,%d" % p for p in points))
        self.x.move(self.window, *points[0])
        self.x.button(1, True)
        for x, y in points[1:]:
            time.sleep(0.03)
            self.x.move(self.window, x, y)
        time.sleep(0.03)
        self.x.button(1, False)

    def wheel(self):
        x, y = self.point()
        button = self.random.choice([4, 5])
        self.log("wheel %s at %d,%d" % ("up" if button == 4 else "down", x, y))
        self.x.move(self.window, x, y)
        self.x.click(button)

    def fullscreen(self):
        self.log("key alt+Return")
        self.x.key("alt+Return")
        time.sleep(0.3)
        self.measure()

    def focus_away(self):
        """Another window takes the focus for a moment; a held key may be let go there."""
        if self.other is None or self.other.poll() is not None:
            self.other = subprocess.Popen(["xlogo", "-geometry", "160x120+1740+940"], env=self.display.env,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.other_window = wait_until(
                lambda: self.xdotool("search", "--onlyvisible", "--class", "xlogo").split(), 20,
                "the other window")[0]
        pause = self.random.uniform(0.1, 1.5)
        self.log("focus away for %.2f s" % pause)
        self.xdotool("windowactivate", "--sync", self.other_window)
        time.sleep(pause / 2)
        if self.held and self.random.random() < 0.5:
            self.release()
        time.sleep(pause / 2)
        self.log("focus back")
        self.xdotool("windowactivate", "--sync", self.window)

    def answer_dialog(self, window):
        if self.x.active_window() != window:
            self.xdotool("windowactivate", "--sync", window)
        if self.random.random() < 0.3:
            self.dialogs_escaped += 1
            self.log("dialog: key Escape")
            self.x.key("Escape")
        else:
            self.dialog_keys += 1
            name = self.random.choice(DIALOG_KEYS)
            self.log("dialog: key %s" % name)
            self.x.key(name)

    def step(self):
        window = self.dialog()
        if window is not None:
            self.answer_dialog(window)
        else:
            actions = [(self.key, 40), (self.hold, 8), (self.release, 8), (self.click, 20), (self.drag, 6),
                       (self.wheel, 3), (self.fullscreen, 1), (self.focus_away, 2)]
            choice = self.random.uniform(0, sum(weight for _, weight in actions))
            for action, weight in actions:
                choice -= weight
                if choice < 0:
                    break
            action()
        self.actions += 1
        time.sleep(self.random.uniform(0.0, 0.12))

    def run(self):
        self.log("seed %d for %d s: %s from %s" % (self.seed, self.seconds, GAME, self.work))
        self.launch()
        deadline = self.started + self.seconds
        while time.monotonic() < deadline:
            if self.check_game():
                self.log("the game ended normally")
                self.release_all()
                self.launch()
            self.step()
        self.release_all()
        self.check_game()
        self.process.kill()
        self.process.wait()
        self.log("seed %d: %d actions, %d launches, %d dialog keys, %d dialogs answered with Escape" %
                 (self.seed, self.actions, self.launches, self.dialog_keys, self.dialogs_escaped))
        self.check_files()

    # The files left behind

    def check_files(self):
        path = os.path.join(self.home, PREFERENCES)
        if not os.path.exists(path):
            self.log("no preferences file was written")
            return
        with open(path) as file:
            try:
                document = json.load(file)
            except ValueError as error:
                raise Failure("the preferences file does not parse: %s" % error)
        check(isinstance(document, list) and len(document) == 2 and document[0] == "structure",
              "the preferences file is not a table: %r" % document)
        table = document[1]
        check(isinstance(table, list) and len(table) % 3 == 0, "the preferences table is malformed: %r" % table)
        entries = {table[i]: (table[i + 1], table[i + 2]) for i in range(0, len(table), 3)}
        sets = []
        if "imported_levels" in entries:
            kind, value = entries["imported_levels"]
            check(kind in ("DATA_TYPE_ASSOCIATIVE_ARRAY", "DATA_TYPE_HASH_TABLE") and len(value) % 3 == 0,
                  "imported_levels is not a table: %r" % (entries["imported_levels"],))
            sets = [(value[i], value[i + 2]) for i in range(0, len(value), 3)]
        for name, path in sets:
            result = subprocess.run([TOOL, "lvl", "check", path], capture_output=True, text=True, timeout=60)
            check(result.returncode == 0, "the level set %r (%s) fails the check: %s%s" %
                  (name, path, result.stdout, result.stderr))
        self.log("the preferences parse; %d level set files listed, all pass the check" % len(sets))

    def close(self, keep_files=False):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.x.close()
        if self.other is not None and self.other.poll() is None:
            self.other.kill()
            self.other.wait()
        if keep_files:
            self.log("the home folder %s and the working folder %s are kept" % (self.home, self.work))
            return
        shutil.rmtree(self.home, ignore_errors=True)
        shutil.rmtree(self.work, ignore_errors=True)


def case_run(display):
    seconds = int(os.environ.get("FS_MONKEY_SECONDS", "60"))
    seed = int(os.environ.get("FS_MONKEY_SEED", "1"))
    monkey = Monkey(display, seed, seconds)
    failed = True
    try:
        monkey.run()
        failed = False
    except Failure:
        monkey.log("FAILED with seed %d after %d actions in launch %d; repeat with FS_MONKEY_SEED=%d" %
                   (seed, monkey.actions, monkey.launches, seed))
        raise
    finally:
        monkey.close(keep_files=failed)


if __name__ == "__main__":
    sys.exit(run({"run": case_run}, "monkey_e2e.py"))
