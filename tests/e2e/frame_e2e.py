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

# Every screen is a real one: the menu screens are recognised by is_main_menu_canvas and menu_screen_shown,
# play by gameplay_shown, the level editor and the level set management screen by their own checks below.
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
# The level editor's level area fades from this colour at its left edge. Windowed, the canvas is shown at
# twice its size.
LEVEL_EDITOR_EDGE = (157, 171, 204)
CANVAS_SCALE = 2


def is_main_menu_canvas(colour):
    """A pixel of the main menu away from its title and text: the wall drifting at low opacity over white."""
    return min(colour) >= 200 and colour != WHITE


def main_menu_shown(image):
    """The main menu, by the coloured title lettering in the upper middle of the 1280x960 window."""
    return any(max(pixel(image, x, y)) - min(pixel(image, x, y)) > 100
               for y in range(280, 460, 6) for x in range(840, 1080, 6))


def gameplay_shown(image):
    """Play, paused or not (under the pause veil): the stone at the foot of the sidebar is blue-grey,
    where the menus show white or the main menu's grey wall."""
    red, _, blue = pixel(image, 1040, 930)
    return blue - red >= 8


def menu_screen_shown(image):
    """A plain menu screen (settings, controls, about): white corners and no title."""
    return (pixel(image, 2, 2) == WHITE and pixel(image, image[0] - 3, image[1] - 3) == WHITE and
            not main_menu_shown(image))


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
    """An Xvfb server with openbox on the first free display number from 150 (or from FS_E2E_DISPLAY)."""

    def __init__(self):
        self.xvfb = None
        self.wm = None
        first = int(os.environ.get("FS_E2E_DISPLAY", "150"))
        for number in range(first, first + 100):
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


def near(colour, expected, tolerance=12):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def canvas_pixel(display, window, x, y):
    return pixel(display.screenshot(window), int(x * CANVAS_SCALE), int(y * CANVAS_SCALE))


def click_canvas(display, window, x, y):
    display.run(["xdotool", "mousemove", "--window", window, str(int(x * CANVAS_SCALE)),
                 str(int(y * CANVAS_SCALE)), "click", "1"])
    time.sleep(0.25)


def in_level_set_management(display, window):
    return canvas_pixel(display, window, 2, 240) == WHITE and canvas_pixel(display, window, 600, 470) == WHITE


def in_level_editor(display, window):
    return (near(canvas_pixel(display, window, 1, 100), LEVEL_EDITOR_EDGE) and
            canvas_pixel(display, window, 600, 200) == WHITE)


def open_level_set_management(display, game):
    """From the main menu, by a click on its "MANAGE LEVELS" line."""
    click_canvas(display, game.window, 320, 390)
    wait_until(lambda: in_level_set_management(display, game.window), 10, "the level set management screen")


def open_new_level_set_in_editor(display, game):
    """From the level set management screen with no set of the player's own: "NEW", then "EDIT" it."""
    display.key("Return")
    display.key("Down")
    display.key("Return")
    display.key("Return")
    wait_until(lambda: in_level_editor(display, game.window), 10, "the level editor")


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

    def wait_for(self, predicate, what):
        return wait_until(lambda: predicate(self.display.screenshot(self.window)), 10, what)

    def wait_for_colour(self, x, y, colour, what, window=None):
        target = self.window if window is None else window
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
        check(is_main_menu_canvas(pixel(image, x, y)), "window pixel %d,%d is %s, not the canvas" % (x, y, pixel(image, x, y)))


def case_window(display):
    game = Game(display)
    try:
        game.find_window()
        check(game.geometry() == (1280, 960), "window is %dx%d, not 1280x960" % game.geometry())
        check(game.title() == "Floodspire Classic", "title is %r" % game.title())
        game.wait_for(main_menu_shown, "the main menu")
        expect_canvas_fills_window(game)
        # The resource folder is where the game runs from; a fresh HOME gets no stray files but .config.
        check(os.path.isdir(os.path.join(BUILD_DIR, "Resources")), "build/Resources is missing")
    finally:
        game.close()


def case_fullscreen(display):
    game = Game(display)
    try:
        game.find_window()
        game.wait_for(main_menu_shown, "the main menu")
        display.key("alt+Return")
        wait_until(lambda: game.geometry() == (1920, 1080), 10, "a 1920x1080 full-screen window")

        def bars_in_place():
            image = display.screenshot()
            return (pixel(image, 239, 540) == BLACK and is_main_menu_canvas(pixel(image, 240, 540)) and
                    is_main_menu_canvas(pixel(image, 1679, 540)) and pixel(image, 1680, 540) == BLACK and
                    pixel(image, 0, 0) == BLACK and pixel(image, 1919, 1079) == BLACK and
                    is_main_menu_canvas(pixel(image, 240, 0)) and is_main_menu_canvas(pixel(image, 1679, 1079)))
        wait_until(bars_in_place, 10, "the canvas at 1440x1080 between black bars")

        display.key("alt+Return")
        wait_until(lambda: game.geometry() == (1280, 960), 10, "the 1280x960 window again")
        wait_until(lambda: is_main_menu_canvas(pixel(display.screenshot(game.window), 0, 0)), 10,
                   "the windowed canvas")
        expect_canvas_fills_window(game)
        game.check_running()
    finally:
        game.close()


def click_paints(display, window, click, inside, left):
    """A click with the editor's pencil paints a stone block into the cell under it: the pixel inside that
    cell changes, the one in the cell to its left does not. Clicks just right of a cell's left edge show
    the window-to-canvas mapping to within half a canvas pixel."""
    before = display.screenshot(window)
    position = ["--window", window] if window != "root" else []
    display.run(["xdotool", "mousemove"] + position + [str(click[0]), str(click[1]), "click", "1"])
    wait_until(lambda: pixel(display.screenshot(window), *inside) != pixel(before, *inside), 10,
               "the block painted by the click at %d,%d" % click)
    check(pixel(display.screenshot(window), *left) == pixel(before, *left),
          "the click at %d,%d painted the cell to the left" % click)


def case_click(display):
    game = Game(display)
    try:
        game.find_window()
        game.wait_for(main_menu_shown, "the main menu")
        open_level_set_management(display, game)
        open_new_level_set_in_editor(display, game)
        # Windowed, two window pixels per canvas pixel: window 193,97 is canvas 96.5,48.5, cell (6, 3);
        # window 993,801 is canvas 496.5,400.5, cell (31, 25).
        click_paints(display, game.window, (193, 97), (200, 104), (184, 104))
        click_paints(display, game.window, (993, 801), (1008, 808), (980, 808))
        # Full screen, 2.25 window pixels per canvas pixel right of a 240-pixel bar: root 493,145 is canvas
        # 112.4,64.4, cell (7, 4).
        display.key("alt+Return")
        wait_until(lambda: game.geometry() == (1920, 1080), 10, "full screen")
        wait_until(lambda: near(pixel(display.screenshot(), 242, 540), LEVEL_EDITOR_EDGE), 10,
                   "the full-screen canvas")
        click_paints(display, "root", (493, 145), (510, 162), (480, 162))
        game.check_running()
    finally:
        game.close()


def case_close_window(display):
    game = Game(display)
    try:
        game.find_window()
        game.wait_for(main_menu_shown, "the main menu")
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
        game.wait_for(main_menu_shown, "the main menu")
        open_level_set_management(display, game)
        open_new_level_set_in_editor(display, game)
        click_canvas(display, game.window, 200, 200)  # a stone block: unsaved changes
        click_canvas(display, game.window, 576, 398)  # "TEST LEVEL"
        wait_until(lambda: not in_level_editor(display, game.window), 10, "the level test")
        display.key("Escape")  # the pause menu, then its "SETTINGS", then the controls
        display.key("Down")
        display.key("Return")
        game.wait_for(menu_screen_shown, "settings")
        display.key("Return")  # CONTROLS
        time.sleep(0.5)
        game.wait_for(menu_screen_shown, "controls")
        display.key("alt+F4")
        # The screens step back to the editor, which asks instead of quitting: its question veils the level.
        wait_until(lambda: near(canvas_pixel(display, game.window, 1, 100), (230, 234, 242)), 10,
                   "the editor's question")
        game.check_running()
        display.key("Return")  # "YES": save, then quit
        status = game.wait_exit()
        check(status == 0, "the game ended with status %d" % status)
    finally:
        game.close()


def case_screens(display):
    game = Game(display)
    try:
        game.find_window()
        game.wait_for(main_menu_shown, "the main menu")
        # The title test alone also sees play's colourful sidebar.
        main_menu = ("the main menu", lambda image: main_menu_shown(image) and not gameplay_shown(image))
        menu_screen = ("a menu screen", menu_screen_shown)
        # The pause menu's "SETTINGS" is a detour back into the paused game; "END GAME" ends in the main menu.
        gameplay = ("the gameplay screen", gameplay_shown)
        # The main menu keeps its highlight between visits: PLAY, then ABOUT, SETTINGS, PLAY, MANAGE LEVELS.
        steps = [(["Down", "Down", "Down", "Return"], menu_screen), (["Escape"], main_menu),
                 (["Up", "Up", "Return"], menu_screen), (["Return"], menu_screen), (["Escape"], menu_screen),
                 (["Escape"], main_menu), (["Up", "Return"], gameplay), (["Escape", "Down", "Return"], menu_screen),
                 (["Escape"], gameplay), (["Escape", "Escape", "Up", "Return"], main_menu)]
        for keys, (what, shown) in steps:
            for key in keys:
                display.key(key)
            game.wait_for(shown, "%s after %s" % (what, " ".join(keys)))
        # MANAGE LEVELS, a new set in the editor, and straight back: nothing was changed.
        display.key("Down")
        display.key("Down")
        display.key("Return")
        wait_until(lambda: in_level_set_management(display, game.window), 10, "level set management")
        open_new_level_set_in_editor(display, game)
        display.key("Escape")
        wait_until(lambda: in_level_set_management(display, game.window), 10, "level set management again")
        display.key("Escape")
        game.wait_for(main_menu_shown, "the main menu")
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
        game.wait_for(main_menu_shown, "the main menu")
        time.sleep(1)
        before = cpu_seconds(game.process.pid)
        time.sleep(10)
        used = cpu_seconds(game.process.pid) - before
        print("still main menu: %.2f CPU seconds in 10 s = %.1f%% of one core" % (used, used * 10))
        display.key("Return")
        game.wait_for(gameplay_shown, "the animating screen")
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


def run(cases, program=None):
    """The same for another script's cases; the usage line names the script that runs."""
    return main(cases)


if __name__ == "__main__":
    sys.exit(main())
