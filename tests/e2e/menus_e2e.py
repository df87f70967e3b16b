#!/usr/bin/env python3
"""End-to-end checks of the menu screens: the real game under its own Xvfb and openbox (see frame_e2e.py,
whose display, game and screenshot helpers this reuses), driven with xdotool and checked with screenshots,
the preferences file and the exit status. Usage: menus_e2e.py CASE."""

import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from frame_e2e import Game, check, pixel, run, wait_until  # noqa: E402

HIGHLIGHT = (64, 64, 255)  # (0.25, 0.25, 1) on the canvas
WHITE = (255, 255, 255)
SCALE = 2  # the 1280x960 window shows each canvas pixel as 2x2


def key(display, *keys):
    # One key per call: xdotool's back-to-back presses share a time stamp and would look like repeats.
    for name in keys:
        display.key(name)


def has_colour(image, x0, y0, x1, y1, colour):
    return any(pixel(image, x, y) == colour for y in range(y0, y1, 2) for x in range(x0, x1, 2))


def highlighted_row(game, canvas_y):
    """Whether the menu row centred on canvas_y holds highlighted text."""
    image = game.display.screenshot(game.window)
    y = canvas_y * SCALE
    return has_colour(image, 440, y - 20, 840, y + 20, HIGHLIGHT)


def wait_highlight(game, canvas_y, what):
    wait_until(lambda: highlighted_row(game, canvas_y), 10, what)


def on_menu_screen(game):
    """A plain menu screen (settings, controls, about): white corners, unlike the main menu's wall."""
    image = game.display.screenshot(game.window)
    return pixel(image, 2, 2) == WHITE and pixel(image, 1277, 957) == WHITE


def start(display):
    game = Game(display)
    game.find_window()
    wait_highlight(game, 314, "the main menu with PLAY highlighted")
    return game


def decode(value_type, value):
    """A value of the game's typed JSON form as plain Python: tables as dicts, arrays as lists."""
    if value_type == "DATA_TYPE_HASH_TABLE":
        return {value[i]: decode(value[i + 1], value[i + 2]) for i in range(0, len(value), 3)}
    if value_type == "DATA_TYPE_ARRAY":
        return [decode(value[i], value[i + 1]) for i in range(0, len(value), 2)]
    return value


def preferences(game):
    path = os.path.join(game.home, ".config", "floodspireclassic_preferences.json")
    with open(path) as file:
        document = json.load(file)
    check(document[0] == "structure", "the preferences file is not a table")
    return decode("DATA_TYPE_HASH_TABLE", document[1])


def wait_preferences(game, predicate, what):
    def ready():
        try:
            return predicate(preferences(game))
        except (OSError, ValueError):
            return False
    wait_until(ready, 10, what)


def open_settings(display, game):
    key(display, "Down", "Return")
    wait_until(lambda: on_menu_screen(game), 10, "the settings screen")


def case_background_drifts(display):
    game = start(display)
    try:
        # The strip above the title shows only the drifting wall.
        def strip():
            image = display.screenshot(game.window)
            return [pixel(image, x, y) for y in range(4, 60, 6) for x in range(0, 1280, 16)]
        first = strip()
        check(not any(colour == (0, 0, 0) for colour in first), "the background is not drawn")
        wait_until(lambda: strip() != first, 10, "the background to move")
        game.check_running()
    finally:
        game.close()


def case_sound_setting(display):
    game = start(display)
    try:
        open_settings(display, game)
        wait_highlight(game, 230, "CONTROLS highlighted")
        key(display, "Down", "Return")  # "SOUND: ON" becomes "SOUND: OFF"
        wait_highlight(game, 262, "SOUND highlighted")
        check(not os.path.exists(os.path.join(game.home, ".config", "floodspireclassic_preferences.json")),
              "the preferences were written before leaving")
        key(display, "Escape")
        wait_preferences(game, lambda prefs: prefs.get("play_sound") is False, "play_sound false in the file")
        check(preferences(game).get("play_music") is True, "play_music changed")
        wait_highlight(game, 358, "the main menu again, SETTINGS still highlighted")
    finally:
        game.close()


def case_fullscreen_setting(display):
    game = start(display)
    try:
        open_settings(display, game)
        key(display, "Up", "Up", "Up")  # CONTROLS -> DONE -> VSYNC -> FULLSCREEN
        wait_highlight(game, 390, "FULLSCREEN highlighted")
        key(display, "Return")
        wait_until(lambda: game.geometry() == (1920, 1080), 10, "the window to cover the screen")
        key(display, "Return")
        wait_until(lambda: game.geometry() == (1280, 960), 10, "the 1280x960 window again")
        key(display, "Escape")
        wait_preferences(game, lambda prefs: prefs.get("fullscreen") is False, "fullscreen false in the file")
        game.check_running()
    finally:
        game.close()


def case_rebind_jump(display):
    game = start(display)
    try:
        open_settings(display, game)
        key(display, "Return")  # controls
        wait_highlight(game, 198, "the controls screen with Left highlighted")
        key(display, "Down", "Down", "Down", "Down")
        wait_highlight(game, 326, "Jump highlighted")
        key(display, "Return", "w")
        key(display, "Down", "Down", "Down", "Down", "Return")  # past DEFAULTS to DONE
        wait_preferences(game, lambda prefs: {"action": "jump", "key_code": 26} in
                         prefs["input_map"]["keyboard_bindings"], "W bound to jump in the file")
        bindings = preferences(game)["input_map"]["keyboard_bindings"]
        check([b for b in bindings if b["action"] == "jump"] == [{"action": "jump", "key_code": 26}],
              "jump has other keys: %r" % bindings)
        wait_highlight(game, 230, "the settings screen again")
        key(display, "Escape")
        wait_highlight(game, 358, "the main menu, SETTINGS still highlighted")
        key(display, "Down", "Down")  # ABOUT
        wait_highlight(game, 422, "ABOUT highlighted")
        key(display, "w")  # W is now jump: it chooses ABOUT
        wait_until(lambda: on_menu_screen(game), 10, "the about screen")
        wait_highlight(game, 454, "BACK highlighted on the about screen")
    finally:
        game.close()


def case_click_row(display):
    game = start(display)
    try:
        # Canvas (320, 422) is the ABOUT row; in the 2x window it lies at (640, 844). EXIT stays unharmed.
        display.run(["xdotool", "mousemove", "--window", game.window, "640", "844", "click", "1"])
        wait_until(lambda: on_menu_screen(game), 10, "the about screen after clicking ABOUT")
        wait_highlight(game, 454, "BACK highlighted")
        display.run(["xdotool", "mousemove", "--window", game.window, "640", "908", "click", "1"])  # BACK
        wait_highlight(game, 314, "the main menu after clicking BACK")
        game.check_running()
    finally:
        game.close()


def case_escape_quits(display):
    game = start(display)
    try:
        key(display, "Escape")
        status = game.wait_exit()
        check(status == 0, "the game ended with status %d" % status)
    finally:
        game.close()


def measure(display):
    """Not a test: the CPU use of the main menu in front and while another window has the focus."""
    import subprocess
    from frame_e2e import cpu_seconds
    game = start(display)
    other = None
    try:
        def sample(what):
            time.sleep(1)
            before = cpu_seconds(game.process.pid)
            time.sleep(10)
            used = cpu_seconds(game.process.pid) - before
            print("%s: %.2f CPU seconds in 10 s = %.1f%% of one core" % (what, used, used * 10))
        sample("main menu in front")
        other = subprocess.Popen(["xlogo"], env=display.env)
        window = wait_until(lambda: display.run(["xdotool", "search", "--onlyvisible", "--class", "xlogo"],
                                                check_status=False).split(), 20, "the other window")[0]
        display.run(["xdotool", "windowactivate", "--sync", window])
        sample("main menu in the background")
        game.check_running()
    finally:
        if other is not None:
            other.kill()
            other.wait()
        game.close()


CASES = {
    "background_drifts": case_background_drifts,
    "sound_setting": case_sound_setting,
    "fullscreen_setting": case_fullscreen_setting,
    "rebind_jump": case_rebind_jump,
    "click_row": case_click_row,
    "escape_quits": case_escape_quits,
    "measure": measure,
}


if __name__ == "__main__":
    sys.exit(run(CASES, "menus_e2e.py"))
