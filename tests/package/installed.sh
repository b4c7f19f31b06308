#!/usr/bin/env bash
# The binary package installed the way a player installs it, with apt: it
# depends on fonts-comfortaa from the version that ships the linked file on,
# and carries no font of its own, only a link to that package's Comfortaa
# Bold; installed, the link resolves to a file fonts-comfortaa installed,
# and the game started by its launcher from /
# plays to its game over and shows its text. The package is purged
# afterwards. Needs root (or sudo) and leaves an orbivane installed already
# alone, failing instead.
# Usage: tests/package/installed.sh DEB ARTIFACT_DIR
set -euo pipefail
source "$(dirname "$0")/../e2e/lib.sh"
package=$(realpath "$1")
begin_run /usr/games/orbivane "$2" installed-package
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
apt_get() { "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -q "$@"; }
font=/usr/share/games/orbivane/fonts/BEWARE__.TTF

depends=$(dpkg-deb --field "$package" Depends)
# The link's target path is fixed: the dependency names the versions that ship it.
[[ ", $depends," =~ ,\ fonts-comfortaa\ \(\>=\ [0-9.]+\), ]] ||
    fail "the package does not depend on a versioned fonts-comfortaa: $depends"
dpkg-deb -c "$package" >"$artifacts/contents.txt"
! grep -Ei '^-.* \./.*\.(ttf|otf)$' "$artifacts/contents.txt" || fail "the package carries a font file"
grep -q "^l.* \.$font -> " "$artifacts/contents.txt" || fail "the package has no link at $font"

! dpkg-query -W -f='${Status}' orbivane 2>/dev/null | grep -q 'ok installed' ||
    fail "orbivane is installed already; remove it before this test"
purge() { apt_get purge orbivane >"$artifacts/purge.txt" 2>&1 || true; }
game_pid=""
trap 'stop_game; purge' EXIT
apt_get install "$package" >"$artifacts/install.txt" 2>&1 || fail "apt-get install: $(cat "$artifacts/install.txt")"
[ -L "$font" ] || fail "the installed $font is not a link"
dpkg -L fonts-comfortaa | grep -x "$(readlink -f "$font")" >/dev/null ||
    fail "$font resolves to $(readlink -f "$font"), no file of fonts-comfortaa"
echo "$font -> $(readlink "$font"), fonts-comfortaa's $(readlink -f "$font")"

cd /
start_game /usr/games/orbivane "$artifacts"
play_to_game_over
banner_shown "$artifacts/4-game-over.png" || fail "the game over text did not show"
echo "the game over text in the installed font (white in its boxes: $(banner_spans "$artifacts/4-game-over.png"))"
quit_with_escape
game_pid=""
[ "$game_status" -eq 0 ] || fail "Escape ended the installed game with status $game_status"

trap - EXIT
apt_get purge orbivane >"$artifacts/purge.txt" 2>&1 || fail "apt-get purge: $(cat "$artifacts/purge.txt")"
[ ! -e /usr/share/games/orbivane ] && [ ! -e /usr/games/orbivane ] || fail "files left after the purge"
echo "installed package: depends on fonts-comfortaa, uses its font, plays to the game over text, purged"
