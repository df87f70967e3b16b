#!/usr/bin/env python3
"""End-to-end checks of the game window and frame.

Each case starts its own Xvfb (1920x1080x24) and openbox on a free display, runs build/floodspire from
build/ with HOME set to a fresh folder, drives it with xdotool and checks screenshots (xwd and
ImageMagick's convert), exit codes and output. Usage: frame_e2e.py CASE, or frame_e2e.py measure to
print the CPU use of a still screen.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

BUILD_DIR = os.environ.get("FS_BUILD_DIR") or os.getcwd()
GAME = os.path.join(BUILD_DIR, "floodspire")
DIALOG_PROBE = os.environ.get("FS_DIALOG_PROBE") or os.path.join(BUILD_DIR, "tests", "e2e", "e2e_dialog_probe")

# The test-pattern screens' canvas colours and the mouse-down mark.
MAIN_MENU = (32, 64, 160)
SETTINGS = (112, 40, 144)
CONTROLS = (16, 128, 128)
ABOUT = (144, 24, 32)
LEVEL_SET_MANAGEMENT = (128, 80, 24)
LEVEL_EDITOR = (96, 96, 96)
MARK = (255, 0, 255)
ASKING = (255, 255, 0)
BLACK = (0, 0, 0)
# The gameplay screen is known by its sidebar's stats panel at window pixel (1250, 100), plain or under
# the pause menu's veil.
GAMEPLAY = "gameplay"
GAMEPLAY_PAUSED = "gameplay paused"
GAMEPLAY_PANELS = {GAMEPLAY: (203, 219, 252), GAMEPLAY_PAUSED: (242, 246, 254)}


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_until(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while True:
        result = predicate()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(0.1)


class Display:
    """An Xvfb server with openbox on the first free display number from 150."""

    def __init__(self):
        self.xvfb = None
        self.wm = None
        for number in range(150, 250):
            if os.path.exists("/tmp/.X11-unix/X%d" % number) or os.path.exists("/tmp/.X%d-lock" % number):
                continue
            self.name = ":%d" % number
            self.xvfb = subprocess.Popen(
                ["Xvfb", self.name, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            socket = "/tmp/.X11-unix/X%d" % number
            deadline = time.monotonic() + 10
            while not os.path.exists(socket) and self.xvfb.poll() is None and time.monotonic() < deadline:
                time.sleep(0.05)
            if os.path.exists(socket) and self.xvfb.poll() is None:
                break
            self.xvfb.kill()
            self.xvfb.wait()
            self.xvfb = None
        if self.xvfb is None:
            raise Failure("no free display for Xvfb")
        self.env = dict(os.environ, DISPLAY=self.name)
        try:
            wait_until(self.window_manager_ready, 20, "openbox")
        except BaseException:
            self.close()
            raise

    def window_manager_ready(self):
        # The socket can appear before the server accepts clients; an openbox that could not connect has
        # ended and is started again.
        if self.wm is None or self.wm.poll() is not None:
            self.wm = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            time.sleep(0.2)
        return self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check_status=False).find("window id") >= 0

    def run(self, arguments, check_status=True, timeout=20):
        result = subprocess.run(arguments, env=self.env, capture_output=True, text=True, timeout=timeout)
        if check_status and result.returncode != 0:
            raise Failure("%s failed: %s" % (" ".join(arguments), result.stderr.strip()))
        return result.stdout

    def key(self, *keys):
        self.run(["xdotool", "key", "--clearmodifiers"] + list(keys))
        time.sleep(0.2)

    def screenshot(self, window="root"):
        """The window (or the whole screen) as (width, height, rgb bytes)."""
        xwd = subprocess.run(["xwd", "-silent", "-id" if window != "root" else "-root"] +
                             ([str(window)] if window != "root" else []),
                             env=self.env, capture_output=True, timeout=20)
        check(xwd.returncode == 0, "xwd failed: %s" % xwd.stderr.decode(errors="replace"))
        ppm = subprocess.run(["convert", "xwd:-", "ppm:-"], input=xwd.stdout, capture_output=True, timeout=20)
        check(ppm.returncode == 0, "convert failed: %s" % ppm.stderr.decode(errors="replace"))
        return parse_ppm(ppm.stdout)

    def close(self):
        for process in (self.wm, self.xvfb):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def parse_ppm(data):
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position) + 1
            continue
        start = position
        while not data[position:position + 1].isspace():
            position += 1
        fields.append(data[start:position])
    check(fields[0] == b"P6" and fields[3] == b"255", "unexpected screenshot format")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[position + 1:]


def pixel(image, x, y):
    width, height, rgb = image
    check(0 <= x < width and 0 <= y < height, "pixel %d,%d outside the %dx%d picture" % (x, y, width, height))
    index = (y * width + x) * 3
    return tuple(rgb[index:index + 3])


class Game:
    """build/floodspire started from build/ with a fresh HOME."""

    def __init__(self, display, extra_env=None):
        self.display = display
        self.home = tempfile.mkdtemp(prefix="fs-e2e-home-")
        env = dict(display.env, HOME=self.home)
        if extra_env is not None:
            env = dict(extra_env, HOME=self.home)
        self.stdout = tempfile.TemporaryFile()
        self.stderr = tempfile.TemporaryFile()
        check(os.access(GAME, os.X_OK), "the game is not built: " + GAME)
        self.process = subprocess.Popen([GAME], cwd=BUILD_DIR, env=env, stdout=self.stdout, stderr=self.stderr)
        self.window = None

    def find_window(self):
        def search():
            self.check_running()
            out = self.display.run(["xdotool", "search", "--onlyvisible", "--name", "^Floodspire Classic$"],
                                   check_status=False).split()
            return out[0] if out else None
        self.window = wait_until(search, 20, "the game window")
        self.display.run(["xdotool", "windowactivate", "--sync", self.window])
        return self.window

    def check_running(self):
        if self.process.poll() is not None:
            raise Failure("the game ended with status %d: %s" % (self.process.returncode, self.errors()))

    def geometry(self):
        values = {}
        for line in self.display.run(["xdotool", "getwindowgeometry", "--shell", self.window]).splitlines():
            key, _, value = line.partition("=")
            values[key] = int(value)
        return values["WIDTH"], values["HEIGHT"]

    def title(self):
        return self.display.run(["xdotool", "getwindowname", self.window]).strip()

    def wait_for_colour(self, x, y, colour, what, window=None):
        target = self.window if window is None else window
        if colour in GAMEPLAY_PANELS:
            expected = GAMEPLAY_PANELS[colour]
            return wait_until(lambda: all(abs(a - b) <= 8 for a, b in zip(
                pixel(self.display.screenshot(target), 1250, 100), expected)), 10, what)
        return wait_until(lambda: pixel(self.display.screenshot(target), x, y) == colour, 10, what)

    def wait_exit(self, timeout=10):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the game did not end")

    def errors(self):
        self.stderr.seek(0)
        return self.stderr.read().decode(errors="replace")

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.home, ignore_errors=True)


def expect_canvas_fills_window(game):
    image = game.display.screenshot(game.window)
    width, height, _ = image
    check((width, height) == (1280, 960), "window picture is %dx%d" % (width, height))
    for x, y in ((0, 0), (1279, 0), (0, 959), (1279, 959), (20, 480), (640, 20)):
        check(pixel(image, x, y) == MAIN_MENU, "window pixel %d,%d is %s, not the canvas" % (x, y, pixel(image, x, y)))


def case_window(display):
    game = Game(display)
    try:
        game.find_window()
        check(game.geometry() == (1280, 960), "window is %dx%d, not 1280x960" % game.geometry())
        check(game.title() == "Floodspire Classic", "title is %r" % game.title())
        game.wait_for_colour(640, 20, MAIN_MENU, "the main menu")
        expect_canvas_fills_window(game)
        # The resource folder is where the game runs from; a fresh HOME gets no stray files but .config.
        check(os.path.isdir(os.path.join(BUILD_DIR, "Resources")), "build/Resources is missing")
    finally:
        game.close()


def case_fullscreen(display):
    game = Game(display)
    try:
        game.find_window()
        game.wait_for_colour(640, 20, MAIN_MENU, "the main menu")
        display.key("alt+Return")
        wait_until(lambda: game.geometry() == (1920, 1080), 10, "a 1920x1080 full-screen window")

        def bars_in_place():
            image = display.screenshot()
            return (pixel(image, 239, 540) == BLACK and pixel(image, 240, 540) == MAIN_MENU and
                    pixel(image, 1679, 540) == MAIN_MENU and pixel(image, 1680, 540) == BLACK and
                    pixel(image, 0, 0) == BLACK and pixel(image, 1919, 1079) == BLACK and
                    pixel(image, 240, 0) == MAIN_MENU and pixel(image, 1679, 1079) == MAIN_MENU)
        wait_until(bars_in_place, 10, "the canvas at 1440x1080 between black bars")

        display.key("alt+Return")
        wait_until(lambda: game.geometry() == (1280, 960), 10, "the 1280x960 window again")
        wait_until(lambda: pixel(display.screenshot(game.window), 0, 0) == MAIN_MENU, 10, "the windowed canvas")
        expect_canvas_fills_window(game)
        game.check_running()
    finally:
        game.close()


def click_marks(display, game, x, y, window):
    display.run(["xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1"])

    def marked():
        image = display.screenshot(window)
        return pixel(image, x, y) == MARK
    wait_until(marked, 10, "the mark under the click at %d,%d" % (x, y))
    image = display.screenshot(window)
    # One canvas pixel: the mark ends a few window pixels away.
    check(pixel(image, x + 4, y) != MARK and pixel(image, x, y + 4) != MARK, "the mark is larger than a pixel")


def case_click(display):
    game = Game(display)
    try:
        game.find_window()
        game.wait_for_colour(640, 20, MAIN_MENU, "the main menu")
        # Windowed, two window pixels per canvas pixel: window 201,101 is canvas 100.5,50.5.
        click_marks(display, game, 201, 101, game.window)
        click_marks(display, game, 1001, 801, game.window)
        # Full screen, 2.25 window pixels per canvas pixel right of a 240-pixel bar.
        display.key("alt+Return")
        wait_until(lambda: game.geometry() == (1920, 1080), 10, "full screen")
        wait_until(lambda: pixel(display.screenshot(), 240, 540) == MAIN_MENU, 10, "the full-screen canvas")
        click_marks(display, game, 466, 113, "root")
        game.check_running()
    finally:
        game.close()


def case_close_window(display):
    game = Game(display)
    try:
        game.find_window()
        game.wait_for_colour(640, 20, MAIN_MENU, "the main menu")
        display.key("alt+F4")  # openbox asks the window to close (WM_DELETE_WINDOW)
        status = game.wait_exit()
        check(status == 0, "the game ended with status %d" % status)
    finally:
        game.close()


def case_no_display(display):
    env = {key: value for key, value in os.environ.items() if key != "DISPLAY"}
    home = tempfile.mkdtemp(prefix="fs-e2e-home-")
    try:
        result = subprocess.run([GAME], cwd=BUILD_DIR, env=dict(env, HOME=home), capture_output=True, text=True,
                                timeout=30)
        check(result.returncode == 1, "status %d without a display" % result.returncode)
        check("XOpenDisplay failed\n" in result.stderr, "stderr was %r" % result.stderr)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def case_quit_confirmation(display):
    game = Game(display)
    try:
        game.find_window()
        game.wait_for_colour(640, 20, MAIN_MENU, "the main menu")
        display.key("m")
        game.wait_for_colour(2, 2, LEVEL_SET_MANAGEMENT, "level set management")
        display.key("e")
        game.wait_for_colour(2, 2, LEVEL_EDITOR, "the level editor")
        display.key("u")  # unsaved changes
        display.key("t")  # test the level, then go to the settings (pause menu) and on to the controls
        game.wait_for_colour(2, 2, GAMEPLAY, "the level test")
        display.key("Escape", "Down", "Return")
        game.wait_for_colour(2, 2, SETTINGS, "settings")
        display.key("c")
        game.wait_for_colour(2, 2, CONTROLS, "controls")
        display.key("alt+F4")
        # The screens step back to the editor, which asks instead of quitting.
        game.wait_for_colour(640, 480, ASKING, "the editor's question")
        check(pixel(display.screenshot(game.window), 2, 2) == LEVEL_EDITOR, "not back in the editor")
        game.check_running()
        display.key("y")
        status = game.wait_exit()
        check(status == 0, "the game ended with status %d" % status)
    finally:
        game.close()


def case_screens(display):
    game = Game(display)
    try:
        game.find_window()
        game.wait_for_colour(2, 2, MAIN_MENU, "the main menu")
        # In play: the pause menu's "SETTINGS" (second item), back to the still paused game, then "END GAME"
        # (fourth item) ends it; in a test play, that death goes straight back to the editor.
        steps = [("a", ABOUT), ("Escape", MAIN_MENU), ("s", SETTINGS), ("c", CONTROLS), ("Escape", SETTINGS),
                 ("Escape", MAIN_MENU), ("Return", GAMEPLAY), ("Escape Down Return", SETTINGS),
                 ("Escape", GAMEPLAY_PAUSED), ("Down Down Return", MAIN_MENU), ("m", LEVEL_SET_MANAGEMENT),
                 ("e", LEVEL_EDITOR), ("t", GAMEPLAY), ("Escape Down Down Down Return", LEVEL_EDITOR),
                 ("Escape", LEVEL_SET_MANAGEMENT), ("Escape", MAIN_MENU)]
        for keys, colour in steps:
            display.key(*keys.split())
            game.wait_for_colour(2, 2, colour, "%s after %s" % (colour, keys))
        display.key("Escape")  # the main menu quits
        status = game.wait_exit()
        check(status == 0, "the game ended with status %d" % status)
    finally:
        game.close()


def case_file_dialog(display):
    folder = tempfile.mkdtemp(prefix="fs-e2e-dialog-")
    home = tempfile.mkdtemp(prefix="fs-e2e-home-")
    chosen = os.path.join(folder, "chosen set.lvl")
    with open(chosen, "wb") as file:
        file.write(b"FSLV")
    check(os.access(DIALOG_PROBE, os.X_OK), "the dialog probe is not built: " + DIALOG_PROBE)
    probe = subprocess.Popen([DIALOG_PROBE, folder], env=dict(display.env, HOME=home, GTK_A11Y="none",
                                                              NO_AT_BRIDGE="1"),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        def dialog():
            if probe.poll() is not None:
                raise Failure("the dialog program ended early: %s" % probe.stderr.read())
            out = display.run(["xdotool", "search", "--onlyvisible", "--pid", str(probe.pid)],
                              check_status=False).split()
            return out[0] if out else None
        window = wait_until(dialog, 20, "the file dialog")
        display.run(["xdotool", "windowactivate", "--sync", window])
        time.sleep(0.5)
        display.key("ctrl+l")
        display.run(["xdotool", "type", "--delay", "20", chosen])
        time.sleep(0.5)
        display.key("Return")
        out, err = probe.communicate(timeout=20)
        lines = out.splitlines()
        check("-3" in lines, "no accept response code in %r" % out)
        check("accepted: 1" in lines, "the dialog was not accepted: %r %r" % (out, err))
        check("path: " + chosen in lines, "the dialog returned %r" % out)
    finally:
        if probe.poll() is None:
            probe.kill()
            probe.wait()
        shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(home, ignore_errors=True)


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def measure(display):
    game = Game(display)
    try:
        game.find_window()
        game.wait_for_colour(640, 20, MAIN_MENU, "the main menu")
        time.sleep(1)
        before = cpu_seconds(game.process.pid)
        time.sleep(10)
        used = cpu_seconds(game.process.pid) - before
        print("still main menu: %.2f CPU seconds in 10 s = %.1f%% of one core" % (used, used * 10))
        display.key("Return")
        game.wait_for_colour(2, 2, GAMEPLAY, "the animating screen")
        before = cpu_seconds(game.process.pid)
        time.sleep(10)
        used = cpu_seconds(game.process.pid) - before
        print("animating screen: %.2f CPU seconds in 10 s = %.1f%% of one core" % (used, used * 10))
    finally:
        game.close()


CASES = {
    "window": case_window,
    "fullscreen": case_fullscreen,
    "click": case_click,
    "close_window": case_close_window,
    "no_display": case_no_display,
    "quit_confirmation": case_quit_confirmation,
    "screens": case_screens,
    "file_dialog": case_file_dialog,
    "measure": measure,
}


def main(cases=None):
    """Runs the case named on the command line, each case a function of the Display."""
    cases = CASES if cases is None else cases
    if len(sys.argv) != 2 or sys.argv[1] not in cases:
        print("usage: %s %s" % (os.path.basename(sys.argv[0]), "|".join(cases)), file=sys.stderr)
        return 2
    display = Display()
    try:
        cases[sys.argv[1]](display)
    except Failure as failure:
        print("FAILED: %s" % failure, file=sys.stderr)
        return 1
    finally:
        display.close()
    print("passed: %s" % sys.argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main())
