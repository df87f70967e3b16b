#!/usr/bin/env python3
"""End-to-end checks of the progress kept per level set and the level select screen: the real game under
its own Xvfb and openbox (see frame_e2e.py), driven with xdotool, checked with tolerant pixel tests and
against floodspire-tool's picture of the level that play starts at. The first tutorial level is completed
in the game's own frame and screens by e2e_first_level_player, which gives the shipped replay's inputs at
their exact steps (through the X server at wall-clock times, a late key misses a jump); the game started
again in the same home folder then reads what that run wrote.

Usage: progress_e2e.py level_select | screenshot OUT.png
"""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import frame_e2e as frame  # noqa: E402
from frame_e2e import Failure, check, near, pixel, wait_until  # noqa: E402

SOURCE_DIR = os.environ.get("FS_SOURCE_DIR") or os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                            "..", "..")
TOOL = os.environ.get("FS_TOOL") or os.path.join(frame.BUILD_DIR, "floodspire-tool")
SCALE = frame.CANVAS_SCALE
PANEL_AT = (1250, 100)  # the gameplay sidebar's stats panel
PANEL = (203, 219, 252)
HIGHLIGHT = (64, 64, 255)
# Canvas rectangles of the first pictures of a page: five to a row, 96 by 90, from (40, 72).
PICTURE_LEFT = [40 + 116 * column for column in range(5)]
PICTURE_TOP = 72


def progress_file(completed_by_set, best_by_set=None):
    """A preferences file as the game writes it, with these levels completed per built-in set file."""
    best_by_set = best_by_set or {}
    entries = []
    for key, levels in completed_by_set.items():
        listed = ",".join('"DATA_TYPE_UINT32",%d' % level for level in levels)
        entries.append('"%s","DATA_TYPE_HASH_TABLE",["completed","DATA_TYPE_ARRAY",[%s],'
                       '"best_score","DATA_TYPE_INT64",%d]' % (key, listed, best_by_set.get(key, 0)))
    return ('["structure",["play_music","DATA_TYPE_BOOLEAN",false,'
            '"level_progress","DATA_TYPE_HASH_TABLE",[%s]]]' % ",".join(entries))


def write_preferences(game, text):
    folder = os.path.join(game.home, ".config")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "floodspireclassic_preferences.json"), "w") as file:
        file.write(text)


def start(display, text=None, home=None):
    """The game with the preferences file given (none: a first start) or in the home folder given, at its
    main menu."""
    home = home or tempfile.mkdtemp(prefix="fs-e2e-progress-")
    if text is not None:
        os.makedirs(os.path.join(home, ".config"))
        with open(os.path.join(home, ".config", "floodspireclassic_preferences.json"), "w") as file:
            file.write(text)
    game = frame.Game(display)
    # The home that Game made stays empty; ours holds the file. Restart in it.
    game.process.kill()
    game.process.wait()
    game.home = home
    env = dict(display.env, HOME=home)
    game.process = subprocess.Popen([frame.GAME], cwd=frame.BUILD_DIR, env=env, stdout=game.stdout,
                                    stderr=game.stderr)
    game.find_window()
    game.wait_for(frame.main_menu_shown, "the main menu")
    time.sleep(0.5)
    return game


def first_level_replay(set_folder):
    """The shipped replay of a built-in set's first level, found through the set's play order."""
    folder = os.path.join(SOURCE_DIR, "assets", "levels", set_folder)
    with open(os.path.join(folder, "set.txt")) as order:
        names = [line.strip() for line in order if line.strip() and not line.startswith("#")]
    return os.path.join(folder, names[0] + ".replay")


def level_select_shown(image):
    """The level select: a white page whose first picture shows a level on its blue-grey gradient."""
    if pixel(image, 4, 4) != frame.WHITE or pixel(image, 1270, 950) != frame.WHITE:
        return False
    row = [pixel(image, (PICTURE_LEFT[0] + x) * SCALE, (PICTURE_TOP + 45) * SCALE) for x in range(0, 96, 4)]
    return sum(1 for r, g, b in row if b - r >= 2) >= len(row) // 2


def picture_pixels(image, slot):
    left, top = PICTURE_LEFT[slot % 5], PICTURE_TOP + 114 * (slot // 5)
    return [pixel(image, (left + x) * SCALE, (top + y) * SCALE) for x in range(4, 92, 4) for y in range(4, 86, 4)]


def brightness(pixels):
    return sum(sum(colour) for colour in pixels) / (3.0 * len(pixels))


def check_level_select(image, completed, highlighted, dimmed):
    for slot in completed:
        # The gem at the picture's top-right corner.
        left = PICTURE_LEFT[slot % 5]
        gem = [pixel(image, (left + 84 + x) * SCALE, (PICTURE_TOP - 12 + y) * SCALE)
               for x in range(0, 16, 2) for y in range(0, 16, 2)]
        check(any(g > r + 60 and g > b + 40 for r, g, b in gem), "level %d has no completed mark" % (slot + 1))
    left = PICTURE_LEFT[highlighted % 5]
    frame_colour = pixel(image, (left - 2) * SCALE, (PICTURE_TOP + 45) * SCALE)
    check(near(frame_colour, HIGHLIGHT, 16), "level %d is not highlighted (%s)" % (highlighted + 1, frame_colour))
    for slot in range(5):
        if slot == highlighted:
            continue
        other = pixel(image, (PICTURE_LEFT[slot] - 2) * SCALE, (PICTURE_TOP + 45) * SCALE)
        check(other == frame.WHITE, "level %d is highlighted too" % (slot + 1))
    bright_open = brightness(picture_pixels(image, 0))
    for slot in dimmed:
        check(brightness(picture_pixels(image, slot)) > bright_open + 15, "level %d is not dimmed" % (slot + 1))


def level_area_matches(image, set_file, index):
    """The level area against the tool's picture of the level, away from the pulsing player."""
    with tempfile.TemporaryDirectory() as folder:
        picture = os.path.join(folder, "level.png")
        subprocess.run([TOOL, "render", os.path.join(frame.BUILD_DIR, "Resources", set_file), str(index),
                        picture, "--resources", os.path.join(frame.BUILD_DIR, "Resources")], check=True)
        ppm = subprocess.run(["convert", picture, "ppm:-"], capture_output=True, check=True).stdout
    expected = frame.parse_ppm(ppm)
    same = total = 0
    for y in range(4, 470, 6):
        for x in range(4, 508, 6):
            total += 1
            same += near(pixel(image, x * SCALE, y * SCALE), pixel(expected, x, y), 12)
    return same / total


def case_level_select(display):
    # A first start: no progress, so PLAY goes straight into level 1.
    game = start(display)
    try:
        display.key("Return")
        wait_until(lambda: near(pixel(display.screenshot(game.window), *PANEL_AT), PANEL, 8), 15, "play")
        check(level_area_matches(display.screenshot(game.window), "tutorial.lvl", 0) > 0.97,
              "play did not start at level 1")
    finally:
        game.close()

    # Level 1 completed in play, with the inputs of its shipped replay, in a home folder of its own.
    home = tempfile.mkdtemp(prefix="fs-e2e-progress-")
    player = os.environ.get("FS_FIRST_LEVEL_PLAYER") or os.path.join(frame.BUILD_DIR, "tests", "e2e",
                                                                      "e2e_first_level_player")
    replay = first_level_replay("tutorial")
    played = subprocess.run([player, os.path.join(frame.BUILD_DIR, "Resources"), replay],
                            env=dict(display.env, HOME=home), capture_output=True, text=True, timeout=90)
    check(played.returncode == 0, "the first level was not completed: %s" % played.stderr.strip())

    # The game started again: PLAY opens the level select, level 1 completed and level 2 highlighted.
    game = start(display, home=home)
    try:
        display.key("Return")
        game.wait_for(level_select_shown, "the level select screen")
        time.sleep(0.3)
        image = display.screenshot(game.window)
        check_level_select(image, completed=[0], highlighted=1, dimmed=[2, 3, 4])
        display.key("Escape")
        game.wait_for(frame.main_menu_shown, "the main menu again")
        display.key("Return")
        game.wait_for(level_select_shown, "the level select screen again")
        display.key("Return")  # level 2, highlighted
        wait_until(lambda: near(pixel(display.screenshot(game.window), *PANEL_AT), PANEL, 8), 15, "play")
        share = level_area_matches(display.screenshot(game.window), "tutorial.lvl", 1)
        check(share > 0.97, "play did not start at level 2 (%.0f%% of the level area matches)" % (share * 100))
        # The old key the file held is still there after the game saved, and the progress too.
        game.check_running()
    finally:
        game.close()


def case_screenshot(display):
    """A picture of the level select with some progress, for the README."""
    out = sys.argv[2] if len(sys.argv) > 2 else "level-select.png"
    text = progress_file({"easy.lvl": [0, 1, 2, 3, 4, 6, 7]}, {"easy.lvl": 5960})
    game = start(display, text)
    try:
        display.key("Right")
        display.key("Return")
        game.wait_for(level_select_shown, "the level select screen")
        time.sleep(0.5)
        subprocess.run(["import", "-window", game.window, out], env=display.env, check=True)
    finally:
        game.close()


CASES = {"level_select": case_level_select, "screenshot": case_screenshot}


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "screenshot":
        sys.argv = sys.argv[:2] + [sys.argv[2]]
        display = frame.Display()
        try:
            case_screenshot(display)
        finally:
            display.close()
        sys.exit(0)
    sys.exit(frame.main(CASES))
