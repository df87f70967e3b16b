#!/usr/bin/env python3
"""End-to-end checks of the installed game.

  install_e2e.py install      installs the build with cmake --install into a fresh prefix, moves the tree
                              elsewhere and plays it from there
  install_e2e.py package DEB  unpacks the Debian package with dpkg-deb -x into a fresh folder and plays it

Playing means: start the launcher games/floodspire (through a symbolic link, from an unrelated working
folder, with a fresh HOME) under its own Xvfb and openbox, see the main menu appear in its window, press
Escape there and expect exit status 0. The tree must hold every resource of build/Resources, the
desktop entry, the AppStream metadata, the manual page and the icon in every size.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from frame_e2e import BUILD_DIR, Display, Failure, Game, check, main_menu_shown, wait_until  # noqa: E402

ICON_SIZES = (16, 32, 48, 64, 128, 256)


class InstalledGame(Game):
    """The game started through an installed launcher, from a working folder of the caller's choice."""

    def __init__(self, display, command, cwd, path=None):
        self.display = display
        self.home = tempfile.mkdtemp(prefix="fs-install-home-")
        self.stdout = tempfile.TemporaryFile()
        self.stderr = tempfile.TemporaryFile()
        env = dict(display.env, HOME=self.home)
        if path is not None:
            env["PATH"] = path
        self.process = subprocess.Popen(command, cwd=cwd, env=env, stdout=self.stdout, stderr=self.stderr)
        self.window = None


def relative_files(root):
    found = set()
    for folder, _, files in os.walk(root):
        for name in files:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def png_size(path):
    with open(path, "rb") as file:
        header = file.read(24)
    check(header[:8] == b"\x89PNG\r\n\x1a\n" and header[12:16] == b"IHDR", path + " is not a PNG file")
    return struct.unpack(">II", header[16:24])


def check_tree(prefix):
    """The installed files: everything the game reads, and what the desktop needs to list it."""
    launcher = os.path.join(prefix, "games", "floodspire")
    check(os.access(launcher, os.X_OK), "no launcher at " + launcher)
    check(os.access(os.path.join(prefix, "lib", "games", "floodspire", "floodspire"), os.X_OK), "no program")
    built = relative_files(os.path.join(BUILD_DIR, "Resources"))
    installed = relative_files(os.path.join(prefix, "share", "games", "floodspire", "Resources"))
    check(built, "build/Resources is empty")
    check(built <= installed, "resources missing from the installed tree: %s" % sorted(built - installed))
    for path in ("share/applications/floodspire.desktop", "share/metainfo/floodspire.metainfo.xml",
                 "share/man/man6/floodspire.6.gz", "share/doc/floodspire/README.md",
                 "share/doc/floodspire/copyright", "share/doc/floodspire/changelog.gz"):
        check(os.path.isfile(os.path.join(prefix, path)), "not installed: " + path)
    for size in ICON_SIZES:
        path = os.path.join(prefix, "share", "icons", "hicolor", "%dx%d" % (size, size), "apps", "floodspire.png")
        check(os.path.isfile(path), "no %d-pixel icon" % size)
        check(png_size(path) == (size, size), "the %d-pixel icon is %dx%d" % ((size,) + png_size(path)))
    return launcher, installed


def desktop_exec(prefix):
    """The command line of the tree's desktop entry (it takes no field codes)."""
    with open(os.path.join(prefix, "share", "applications", "floodspire.desktop")) as file:
        lines = [line.strip() for line in file if line.startswith("Exec=")]
    check(len(lines) == 1, "the desktop entry has %d Exec lines" % len(lines))
    return lines[0][len("Exec="):].split()


def play(prefix, from_desktop_entry=False):
    """Starts the tree's launcher, from an unrelated working folder, and quits on the menu: through a link
    to it, or as the desktop entry's Exec line runs it, found through the PATH that holds the tree's
    games folder (as /usr/games is on a Debian desktop's PATH)."""
    launcher, resources = check_tree(prefix)
    display = Display()
    try:
        # The link and the working folder both lie outside the tree: the launcher must find it by itself.
        workdir = tempfile.mkdtemp(prefix="fs-install-cwd-")
        if from_desktop_entry:
            path = os.path.dirname(launcher) + os.pathsep + "/usr/bin:/bin"
            command = desktop_exec(prefix)
            check(shutil.which(command[0], path=path) == launcher,
                  "the desktop entry runs %r, which is not the tree's launcher" % command[0])
            game = InstalledGame(display, command, workdir, path)
        else:
            link = os.path.join(workdir, "floodspire")
            os.symlink(launcher, link)
            game = InstalledGame(display, [link], workdir)
        try:
            game.find_window()
            wait_until(lambda: main_menu_shown(display.screenshot(game.window)), 20, "the main menu")
            display.key("Escape")
            status = game.wait_exit()
            check(status == 0, "the game ended with status %d: %s" % (status, game.errors()))
            # A resource that is installed but reported missing means the game ran in the wrong folder.
            for line in game.errors().splitlines():
                for name in resources:
                    check(os.path.basename(name) not in line, "the installed game could not read %s: %s" %
                          (name, line))
        finally:
            game.close()
            shutil.rmtree(workdir, ignore_errors=True)
    finally:
        display.close()


def launcher_without_resources(prefix):
    """A tree without its resource folder: one clear error line and status 1, no window."""
    resources = os.path.join(prefix, "share", "games", "floodspire", "Resources")
    hidden = resources + ".hidden"
    os.rename(resources, hidden)
    try:
        result = subprocess.run([os.path.join(prefix, "games", "floodspire")], capture_output=True, text=True,
                                timeout=30, env={k: v for k, v in os.environ.items() if k != "DISPLAY"})
        check(result.returncode == 1, "status %d without the resource folder" % result.returncode)
        check(result.stderr.startswith("Error: ") and "Resources is missing" in result.stderr,
              "stderr was %r" % result.stderr)
    finally:
        os.rename(hidden, resources)


def case_install():
    root = tempfile.mkdtemp(prefix="fs-install-")
    try:
        first = os.path.join(root, "prefix")
        result = subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", first], capture_output=True,
                                text=True, timeout=300)
        check(result.returncode == 0, "cmake --install failed: %s%s" % (result.stdout, result.stderr))
        moved = os.path.join(root, "moved elsewhere", "games")
        os.makedirs(os.path.dirname(moved))
        shutil.move(first, moved)
        play(moved)
        launcher_without_resources(moved)
    finally:
        shutil.rmtree(root, ignore_errors=True)


def case_package(deb):
    root = tempfile.mkdtemp(prefix="fs-package-")
    try:
        result = subprocess.run(["dpkg-deb", "-x", deb, root], capture_output=True, text=True, timeout=120)
        check(result.returncode == 0, "dpkg-deb -x failed: %s" % result.stderr)
        control = subprocess.run(["dpkg-deb", "-f", deb, "Depends"], capture_output=True, text=True).stdout
        for library in ("libgtk-3-0", "libglew", "libvorbisfile3", "libpng16-16", "libx11-6"):
            check(library in control, "the package does not depend on %s: %r" % (library, control))
        scripts = subprocess.run(["dpkg-deb", "--ctrl-tarfile", deb], capture_output=True).stdout
        listing = subprocess.run(["tar", "-t"], input=scripts, capture_output=True).stdout.decode()
        for script in ("preinst", "postinst", "prerm", "postrm"):
            check("./" + script not in listing.split(), "the package has a %s script" % script)
        play(os.path.join(root, "usr"), from_desktop_entry=True)
    finally:
        shutil.rmtree(root, ignore_errors=True)


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "install":
        run = case_install
    elif len(sys.argv) == 3 and sys.argv[1] == "package":
        run = lambda: case_package(os.path.abspath(sys.argv[2]))  # noqa: E731
    else:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        run()
    except Failure as failure:
        print("FAILED: %s" % failure, file=sys.stderr)
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
