#!/usr/bin/env bash
# The game as the install rules lay it out, started the way a player starts
# it, from the root folder: an installation into a prefix through its menu
# entry's command, and one staged under DESTDIR through a symlink to its
# launcher. The launcher without its data folder says where it looked.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_installed.sh"
begin_installed_run "$1" "$2" installed "$3"

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$artifacts/install-prefix.txt"
desktop_entry=$prefix/share/applications/orbivane.desktop
desktop-file-validate "$desktop_entry" || fail "desktop-file-validate rejects the menu entry"
appstreamcli validate --no-net "$prefix/share/metainfo/io.github.orbivane.Orbivane.metainfo.xml" ||
    fail "appstreamcli rejects the metadata"
menu_command=$(sed -n 's/^Exec=//p' "$desktop_entry")
[ "$menu_command" = "$prefix/games/orbivane" ] || fail "the menu entry runs $menu_command"
play_installed "$menu_command" "$prefix/share/games/orbivane" "$artifacts/prefix"
expect_missing_data_message "$prefix/games/orbivane" "$prefix/share/games/orbivane" "$artifacts/missing-data"

staged=$work/staged
DESTDIR=$staged cmake --install "$build" --prefix /usr >"$artifacts/install-destdir.txt"
grep -q "^-- Installing: $staged/usr/games/orbivane$" "$artifacts/install-destdir.txt" ||
    fail "the launcher was not installed below DESTDIR"
grep -v "^-- Installing: $staged/usr/\|^-- Up-to-date: $staged/usr/\|^-- Install configuration" \
    "$artifacts/install-destdir.txt" && fail "files installed outside DESTDIR"
grep -qx "Exec=/usr/games/orbivane" "$staged/usr/share/applications/orbivane.desktop" ||
    fail "the staged menu entry does not run /usr/games/orbivane"
mkdir "$work/bin"
ln -s "$staged/usr/games/orbivane" "$work/bin/orbivane"
play_installed "$work/bin/orbivane" "$staged/usr/share/games/orbivane" "$artifacts/destdir"
echo "installed: prefix and DESTDIR installations play from /, the launcher names its missing data"
