#!/usr/bin/env python3
"""End-to-end checks of level set management and the level editor.

The real game under its own Xvfb and openbox (see frame_e2e.py), driven from the main menu with xdotool:
make a set, paint a row of stone, undo and redo it and save it, rename it, export it and import a set through the GTK file
dialogs, delete one, and test-play a level back into the editor. The files the game writes are checked
with floodspire-tool. Usage: editor_e2e.py CASE.
"""

import filecmp
import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import frame_e2e as frame  # noqa: E402
from frame_e2e import Failure, check, pixel, wait_until  # noqa: E402

TOOL = os.environ.get("FS_TOOL") or os.path.join(frame.BUILD_DIR, "tools", "floodspire-tool")
SCALE = frame.CANVAS_SCALE

# Canvas positions (the screens' own layouts).
ACTION_Y = {"NEW": 128, "EDIT": 160, "DELETE": 192, "RENAME": 224, "DUPLICATE": 256, "IMPORT": 288,
            "EXPORT": 320, "DONE": 352}
MENU_Y = {"LEVEL": 350, "ADD LEVEL": 366, "DELETE LEVEL": 382, "TEST LEVEL": 398, "CHECK LEVEL": 414, "SAVE": 430,
          "REVERT": 446, "DONE": 462}


class Session:
    def __init__(self, display):
        self.display = display
        self.game = frame.Game(display)
        self.support = os.path.join(self.game.home, ".config", "floodspireclassic")

    def close(self):
        self.game.close()

    def canvas_pixel(self, x, y):
        return frame.canvas_pixel(self.display, self.game.window, x, y)

    def click(self, x, y):
        frame.click_canvas(self.display, self.game.window, x, y)

    def drag(self, points):
        x, y = points[0]
        self.display.run(["xdotool", "mousemove", "--window", self.game.window, str(x * SCALE), str(y * SCALE),
                          "mousedown", "1"])
        for x, y in points[1:]:
            self.display.run(["xdotool", "mousemove", "--window", self.game.window, str(x * SCALE),
                              str(y * SCALE)])
            time.sleep(0.05)
        self.display.run(["xdotool", "mouseup", "1"])
        time.sleep(0.25)

    def in_management(self):
        return frame.in_level_set_management(self.display, self.game.window)

    def in_editor(self):
        return frame.in_level_editor(self.display, self.game.window)

    def open_management(self):
        self.game.find_window()
        time.sleep(1)
        frame.open_level_set_management(self.display, self.game)

    def level_files(self):
        return sorted(name for name in os.listdir(self.support) if name.endswith(".lvl")) \
            if os.path.isdir(self.support) else []

    def imported(self):
        """The imported sets as (name, path) pairs in order, read from the preferences file."""
        path = os.path.join(self.game.home, ".config", "floodspireclassic_preferences.json")
        if not os.path.exists(path):
            return []
        with open(path) as file:
            kind, members = json.load(file)
        check(kind == "structure", "the preferences file holds a %r" % kind)
        # Members are flat (key, type, value) triples; the level sets are a dictionary of path strings.
        for i in range(0, len(members) - 2, 3):
            if members[i] == "imported_levels":
                pairs = members[i + 2]
                return [(pairs[j], pairs[j + 2]) for j in range(0, len(pairs) - 2, 3)]
        return []

    def imported_names(self):
        return [name for name, _ in self.imported()]

    def dialog(self):
        """The GTK dialog window the game opened (a visible window of the game's process but its own)."""
        def find():
            self.game.check_running()
            out = self.display.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.game.process.pid)],
                                   check_status=False).split()
            others = [window for window in out if window != self.game.window]
            return others[0] if others else None
        window = wait_until(find, 20, "the file dialog")
        self.display.run(["xdotool", "windowactivate", "--sync", window])
        time.sleep(0.7)
        return window

    def answer_dialog(self, path, save):
        self.dialog()
        # The save dialog's name field has the focus; the open dialog takes a typed location after ctrl+L.
        self.display.key("ctrl+a" if save else "ctrl+l")
        self.display.run(["xdotool", "type", "--delay", "20", path])
        time.sleep(0.5)
        self.display.key("Return")
        time.sleep(1)


def dump(path):
    result = subprocess.run([TOOL, "lvl", "dump", path], capture_output=True, text=True, timeout=30)
    check(result.returncode == 0, "lvl dump failed: %s" % result.stderr)
    return json.loads(result.stdout)


def case_round_trip(display):
    session = Session(display)
    workdir = tempfile.mkdtemp(prefix="fs-e2e-editor-")
    try:
        session.open_management()

        # "NEW": the first set of the player's own.
        display.key("Return")
        wait_until(lambda: session.level_files() == ["untitled.lvl"], 10, "untitled.lvl in the support folder")
        path = os.path.join(session.support, "untitled.lvl")

        # "EDIT" it (by mouse), choose stone and drag across row 10 from column 2 to column 12.
        session.click(160, ACTION_Y["EDIT"])
        session.click(480, 4 + 16 * 4 + 8)
        wait_until(session.in_editor, 10, "the level editor")
        session.click(514 + 8, 2 + 8)
        cell = (16 * 7 + 8, 16 * 10 + 8)
        empty = session.canvas_pixel(*cell)
        session.drag([(16 * 2 + 8, 16 * 10 + 8), (16 * 7 + 8, 16 * 10 + 8), (16 * 12 + 8, 16 * 10 + 8)])
        painted = session.canvas_pixel(*cell)
        check(painted != empty, "the row was not painted")
        # Ctrl+Z takes the whole stroke back, Ctrl+Y brings it again.
        display.key("ctrl+z")
        wait_until(lambda: session.canvas_pixel(*cell) == empty, 5, "the row undone")
        display.key("ctrl+y")
        wait_until(lambda: session.canvas_pixel(*cell) == painted, 5, "the row redone")
        session.click(576, MENU_Y["SAVE"])
        session.click(576, MENU_Y["DONE"])
        wait_until(session.in_management, 10, "management after DONE")
        blocks = dump(path)["levels"][0]["blocks"]
        row = sorted(block["slot"] - 32 * 10 for block in blocks if block["slot"] // 32 == 10)
        check(row == list(range(2, 13)), "row 10 holds blocks in columns %s" % row)
        check(all(block["type"] == 1 for block in blocks), "not only stone: %s" % blocks)
        check(len(blocks) == 11 + 32, "%d blocks: the row and the floor expected" % len(blocks))

        # "RENAME" by typing: Backspace over "untitled.lvl", then the new name.
        session.click(160, ACTION_Y["RENAME"])
        display.key("Return")
        display.run(["xdotool", "key", "--delay", "30"] + ["BackSpace"] * 12)
        display.run(["xdotool", "type", "--delay", "30", "Cave"])
        display.key("Return")
        wait_until(lambda: session.imported_names() == ["Cave"], 10, "the set renamed to Cave")
        check(session.imported() == [("Cave", path)], "the renamed set moved: %s" % session.imported())

        # "EXPORT" through the save dialog: the file equals the support folder's copy.
        exported = os.path.join(workdir, "exported.lvl")
        session.click(160, ACTION_Y["EXPORT"])
        display.key("Return")
        session.answer_dialog(exported, save=True)
        wait_until(lambda: os.path.exists(exported), 10, "the exported file")
        check(filecmp.cmp(exported, path, shallow=False), "the export differs from the saved set")

        # "IMPORT" a built-in set's file (or, without the built-in sets, the export) through the open dialog.
        source = os.path.join(frame.BUILD_DIR, "Resources", "easy.lvl")
        if not os.path.exists(source):
            source = exported
        session.click(160, ACTION_Y["IMPORT"])
        session.answer_dialog(source, save=False)
        name = os.path.basename(source)
        wait_until(lambda: len(session.imported()) == 2, 10, "the imported set")
        check(session.imported_names() == ["Cave", name], "imported sets %s" % session.imported())
        imported_path = session.imported()[1][1]
        check(os.path.dirname(imported_path) == session.support and os.path.exists(imported_path),
              "the imported set's file %s" % imported_path)
        check(dump(imported_path) == dump(source), "the imported copy differs from its source")

        # "DELETE" the first one: confirm with "YES"; its file goes.
        session.click(160, ACTION_Y["DELETE"])
        display.key("Return")
        display.key("Left")
        display.key("Return")
        wait_until(lambda: not os.path.exists(path), 10, "Cave's file deleted")
        check(session.imported_names() == [name], "sets left: %s" % session.imported())
        session.game.check_running()
    finally:
        session.close()
        subprocess.run(["rm", "-rf", workdir])


def case_test_play(display):
    session = Session(display)
    try:
        session.open_management()
        frame.open_new_level_set_in_editor(display, session.game)
        # Deadly blocks under the player's start (column 16, row 28), and a second level after it.
        session.click(514 + 8, 2 + 18 + 8)
        session.drag([(16 * 15 + 8, 16 * 29 + 8), (16 * 17 + 8, 16 * 29 + 8)])
        deadly = session.canvas_pixel(16 * 16 + 8, 16 * 29 + 8)
        session.click(576, MENU_Y["ADD LEVEL"])
        session.click(576 - 60, MENU_Y["LEVEL"])  # "<": back to level 1
        before = session.display.screenshot(session.game.window)

        session.click(576, MENU_Y["TEST LEVEL"])
        wait_until(lambda: not session.in_editor(), 10, "the level test")
        display.key("space")  # the first movement starts play; landing on the deadly floor kills
        wait_until(session.in_editor, 20, "the editor after the death")
        time.sleep(0.5)
        after = session.display.screenshot(session.game.window)
        check(session.canvas_pixel(16 * 16 + 8, 16 * 29 + 8) == deadly, "the deadly floor is not shown")
        # The same level: the level area looks as before the test.
        differing = sum(1 for x in range(0, 1024, 16) for y in range(0, 960, 16)
                        if pixel(before, x, y) != pixel(after, x, y))
        check(differing == 0, "%d sampled pixels of the level area changed" % differing)
        session.game.check_running()
    finally:
        session.close()


def check_line_colour(image):
    """The colour that dominates the check's line in the sidebar (centre y 326): "green", "red", "black" or
    None when the line is empty."""
    counts = {"green": 0, "red": 0, "black": 0}
    for x in range(int(514 * SCALE), int(638 * SCALE), 2):
        for y in range(int(319 * SCALE), int(333 * SCALE)):
            r, g, b = pixel(image, x, y)
            if g > 100 and r < 60 and b < 60:
                counts["green"] += 1
            elif r > 200 and g < 60 and b < 60:
                counts["red"] += 1
            elif r < 40 and g < 40 and b < 40:
                counts["black"] += 1
    best = max(counts, key=counts.get)
    return best if counts[best] > 10 else None


def case_check(display):
    session = Session(display)
    try:
        session.open_management()
        frame.open_new_level_set_in_editor(display, session.game)
        # A ladder from the floor to the top in column 20, four tiles right of the start.
        session.click(514 + 18 + 8, 2 + 8)
        session.drag([(16 * 20 + 8, 16 * 28 + 8), (16 * 20 + 8, 16 * 14 + 8), (16 * 20 + 8, 8)])
        image = session.display.screenshot(session.game.window)
        session.display.run(["import", "-window", session.game.window, "/tmp/fs-e2e-check-before.png"],
                            check_status=False)
        check(check_line_colour(image) is None, "a check line before any check")
        session.click(576, MENU_Y["CHECK LEVEL"])
        wait_until(lambda: check_line_colour(session.display.screenshot(session.game.window)) == "green", 60,
                   "the green line")
        session.display.run(["import", "-window", session.game.window, "/tmp/fs-e2e-check-green.png"],
                            check_status=False)

        # TEST LEVEL offers the solution; YES plays it: the level is finished without a key and the
        # editor comes back.
        session.click(576, MENU_Y["TEST LEVEL"])
        display.key("Return")
        wait_until(lambda: not session.in_editor(), 10, "the level test")
        wait_until(session.in_editor, 60, "the editor after the solution reached the top")
        check(check_line_colour(session.display.screenshot(session.game.window)) == "green",
              "the answer is kept through the test")

        # A stone ceiling across row 10: the change drops the answer, and the new check finds no way.
        session.click(514 + 8, 2 + 8)
        session.drag([(8, 16 * 10 + 8), (16 * 16 + 8, 16 * 10 + 8), (16 * 31 + 8, 16 * 10 + 8)])
        check(check_line_colour(session.display.screenshot(session.game.window)) is None,
              "the answer stays after the change")
        session.click(576, MENU_Y["CHECK LEVEL"])
        wait_until(lambda: check_line_colour(session.display.screenshot(session.game.window)) == "red", 90,
                   "the red line")
        session.display.run(["import", "-window", session.game.window, "/tmp/fs-e2e-check-red.png"],
                            check_status=False)
        session.game.check_running()
    finally:
        session.close()


CASES = {"round_trip": case_round_trip, "test_play": case_test_play, "check": case_check}


if __name__ == "__main__":
    sys.exit(frame.main(CASES))
