# Sourced by ./play and ./test: installs the Debian packages that are missing (as root), or names them.

FS_GAME_PACKAGES="build-essential cmake ninja-build pkg-config ccache libx11-dev libgl-dev libglew-dev
libgtk-3-dev libxtst-dev libxrandr-dev portaudio19-dev libvorbis-dev libogg-dev libpng-dev zlib1g-dev libgl1-mesa-dri"
FS_TEST_PACKAGES="$FS_GAME_PACKAGES libgtest-dev libgmock-dev libbenchmark-dev clang-14 libclang-rt-14-dev
clang-format xvfb openbox xdotool imagemagick x11-apps x11-utils mesa-utils locales python3
pulseaudio pulseaudio-utils libasound2-plugins"

# The checks of the desktop entry, the metadata and the manual page, and the Debian package (shlibdeps,
# lintian).
FS_TEST_PACKAGES="$FS_TEST_PACKAGES desktop-file-utils appstream file dpkg-dev groff-base lintian"

fs_install_deps() {
    local wanted missing=()
    if [ "$1" = test ]; then wanted=$FS_TEST_PACKAGES; else wanted=$FS_GAME_PACKAGES; fi
    for p in $wanted; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        if [ "$(id -u)" = 0 ]; then
            echo "Installing: ${missing[*]}"
            export DEBIAN_FRONTEND=noninteractive
            apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null ||
                { echo "Error: apt-get install failed" >&2; return 1; }
        else
            echo "Error: missing Debian packages: ${missing[*]} (run as root to install them)" >&2
            return 1
        fi
    fi
    if [ "$1" = test ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
        # The number formatting tests run under a locale whose decimal separator is ",".
        if [ "$(id -u)" = 0 ]; then
            sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
            grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
            locale-gen >/dev/null 2>&1 || echo "Warning: locale-gen failed" >&2
        fi
    fi
    return 0
}
