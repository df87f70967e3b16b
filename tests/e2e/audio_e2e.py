#!/usr/bin/env python3
"""End-to-end checks of the game's sound output.

The game runs under its own Xvfb and openbox (as in frame_e2e.py). Usage: audio_e2e.py CASE.

- no_sound_device: without any sound server or device the game starts, runs and quits normally, and
  standard error holds the one "Pa_OpenDefaultStream returned" line of the game, none of the audio
  libraries' own.
- sound_device: with the PulseAudio server that ./test starts (XDG_RUNTIME_DIR), the game opens its
  output stream there at start-up and keeps it open while it runs.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from frame_e2e import Game, check, main, main_menu_shown, wait_until  # noqa: E402

SOUND_ENV = ("XDG_RUNTIME_DIR", "PULSE_SERVER", "PULSE_RUNTIME_PATH", "PULSE_COOKIE", "PULSE_SINK")


def quit_game(display, game):
    display.key("alt+F4")
    status = game.wait_exit()
    check(status == 0, "the game ended with status %d" % status)


def case_no_sound_device(display):
    runtime = tempfile.mkdtemp(prefix="fs-e2e-runtime-")
    env = {key: value for key, value in display.env.items() if key not in SOUND_ENV}
    env.update(XDG_RUNTIME_DIR=runtime, PULSE_SERVER="unix:" + os.path.join(runtime, "no-such-socket"))
    game = Game(display, extra_env=env)
    try:
        game.find_window()
        game.wait_for(main_menu_shown, "the main menu")
        # Sound starts on a thread of its own, after the first frame: its line comes when the probe ends.
        wait_until(lambda: "Pa_OpenDefaultStream returned -" in game.errors(), 20, "the no-device line")
        time.sleep(0.5)
        game.check_running()
        quit_game(display, game)
        lines = game.errors().splitlines()
        ours = [line for line in lines if line.startswith("Pa_OpenDefaultStream returned -")]
        check(len(ours) == 1, "expected one Pa_OpenDefaultStream line, stderr was %r" % game.errors())
        # Every other line is one of the game's own: an error or warning line of the program.
        foreign = [line for line in lines if line not in ours and not line.startswith(("Error: ", "Warning: "))]
        check(not foreign, "lines from the audio libraries: %r" % foreign)
    finally:
        game.close()
        shutil.rmtree(runtime, ignore_errors=True)


def sink_inputs(env):
    result = subprocess.run(["pactl", "list", "sink-inputs"], env=env, capture_output=True, text=True, timeout=20)
    return result.stdout if result.returncode == 0 else ""


def case_sound_device(display):
    if subprocess.run(["pactl", "info"], env=display.env, capture_output=True, timeout=20).returncode != 0:
        print("skipped: no PulseAudio server (./test starts one)")
        return
    game = Game(display)
    try:
        game.find_window()
        game.wait_for(main_menu_shown, "the main menu")
        pid = "application.process.id = \"%d\"" % game.process.pid
        wait_until(lambda: pid in sink_inputs(display.env), 10, "the game's stream on the sound server")
        time.sleep(1)
        check(pid in sink_inputs(display.env), "the game's stream closed while the game runs")
        quit_game(display, game)
        check("Pa_OpenDefaultStream" not in game.errors() and "Pa_StartStream" not in game.errors(),
              "stderr was %r" % game.errors())
    finally:
        game.close()


CASES = {
    "no_sound_device": case_no_sound_device,
    "sound_device": case_sound_device,
}


if __name__ == "__main__":
    sys.exit(main(CASES))
