#!/usr/bin/env python3
"""End-to-end checks of the gameplay screen: the real game under its own Xvfb and openbox (see
frame_e2e.py), driven with xdotool and checked with tolerant pixel tests.

Usage: gameplay_e2e.py play
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from frame_e2e import Game, check, main as run_cases, pixel, wait_until  # noqa: E402

# The sidebar's stats panel at window pixel (1250, 100) (canvas 625, 50), plain and under the pause veil.
PANEL_AT = (1250, 100)
PANEL = (203, 219, 252)
PANEL_VEILED = (242, 246, 254)
LEVEL_AREA = (0, 0, 1024, 960)  # the left 512 canvas pixels at two window pixels each


def near(colour, expected, tolerance=8):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def panel(game):
    return pixel(game.display.screenshot(game.window), *PANEL_AT)


def reddish_centre(image):
    """Mean x of the player's shirt-coloured pixels in the level area, sampled every other pixel."""
    xs = []
    x0, y0, x1, y1 = LEVEL_AREA
    for y in range(y0, y1, 2):
        for x in range(x0, x1, 2):
            r, g, b = pixel(image, x, y)
            if r >= 150 and g <= 110 and b <= 120:
                xs.append(x)
    return (sum(xs) / len(xs), len(xs)) if xs else (None, 0)


def held_moves(game, key):
    display = game.display
    before, count_before = reddish_centre(display.screenshot(game.window))
    display.run(["xdotool", "keydown", key])
    time.sleep(0.8)
    display.run(["xdotool", "keyup", key])
    after, count_after = reddish_centre(display.screenshot(game.window))
    if before is None or after is None or count_before < 4 or count_after < 4:
        return 0
    return after - before


def case_play(display):
    game = Game(display)
    try:
        game.find_window()
        time.sleep(1)  # the main menu is up
        display.key("Return")
        wait_until(lambda: near(panel(game), PANEL), 10, "the gameplay sidebar")
        image = display.screenshot(game.window)
        check((image[0], image[1]) == (1280, 960), "window picture is %dx%d" % (image[0], image[1]))
        colours = {pixel(image, x, y) for x in range(8, 1016, 64) for y in range(8, 952, 64)}
        check(len(colours) >= 4, "the level area shows only %d colours" % len(colours))
        check(pixel(image, 1023, 480) != pixel(image, 1030, 480), "no edge between the level area and the sidebar")

        # The first press starts play and stops the ready pulse; then holding a direction walks.
        display.key("Right")
        time.sleep(0.3)
        moved = held_moves(game, "Right")
        if moved <= 0:
            moved = -held_moves(game, "Left")  # a level may wall the start in on the right
        check(moved > 4, "holding a direction did not move the player (%.1f pixels)" % moved)

        display.key("Escape")
        wait_until(lambda: near(panel(game), PANEL_VEILED), 10, "the veiled pause menu")
        image = display.screenshot(game.window)
        dark = sum(1 for x in range(560, 720, 2) for y in range(270, 306, 2) if sum(pixel(image, x, y)) < 150)
        check(dark >= 20, "no \"Paused\" text over the veil (%d dark pixels)" % dark)

        # "END GAME" is the fourth item; the dying state then ends in the main menu.
        for key in ("Down", "Down", "Down", "Return"):
            display.key(key)
        wait_until(lambda: not near(panel(game), PANEL) and not near(panel(game), PANEL_VEILED), 6,
                   "the main menu after END GAME")
        game.check_running()
        display.key("Return")  # and the main menu starts a new game
        wait_until(lambda: near(panel(game), PANEL), 10, "a new game")
    finally:
        game.close()


CASES = {"play": case_play}


if __name__ == "__main__":
    sys.exit(run_cases(CASES))
