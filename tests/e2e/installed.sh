#!/usr/bin/env bash
# The game as the install rules lay it out, started the way a player starts
# it, from the root folder: an installation into a prefix with a space in it,
# through its menu entry as a desktop launches it and through its launcher,
# and one staged under DESTDIR through a symlink to its launcher. The
# launcher without its data folder, or without one of the folders in it,
# says what it lacks.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_installed.sh"
begin_installed_run "$1" "$2" installed "$3"

# A space is the commonest character the menu entry's Exec must quote.
prefix="$work/Orbivane games"
data=$prefix/share/games/orbivane
cmake --install "$build" --prefix "$prefix" >"$artifacts/install-prefix.txt"
desktop_entry=$prefix/share/applications/io.github.orbivane.Orbivane.desktop
desktop-file-validate "$desktop_entry" || fail "desktop-file-validate rejects the menu entry"
appstreamcli validate --no-net "$prefix/share/metainfo/io.github.orbivane.Orbivane.metainfo.xml" ||
    fail "appstreamcli rejects the metadata"
grep -qxF "Exec=\"$prefix/games/orbivane\"" "$desktop_entry" ||
    fail "the menu entry's command is not the quoted launcher: $(grep '^Exec=' "$desktop_entry")"
launch_from_menu "$desktop_entry" "$prefix/lib/games/orbivane/orbivane" "$data" "$artifacts/menu"
play_installed "$prefix/games/orbivane" "$data" "$artifacts/prefix"
expect_missing_data_message "$prefix/games/orbivane" "$data" "data folder $data is missing" \
    "$artifacts/missing-data"
for folder in images fonts audio; do
    expect_missing_data_message "$prefix/games/orbivane" "$data/$folder" "data folder $data lacks $folder/" \
        "$artifacts/missing-$folder"
done

staged=$work/staged
DESTDIR=$staged cmake --install "$build" --prefix /usr >"$artifacts/install-destdir.txt"
grep -q "^-- Installing: $staged/usr/games/orbivane$" "$artifacts/install-destdir.txt" ||
    fail "the launcher was not installed below DESTDIR"
grep -v "^-- Installing: $staged/usr/\|^-- Up-to-date: $staged/usr/\|^-- Install configuration" \
    "$artifacts/install-destdir.txt" && fail "files installed outside DESTDIR"
grep -qx "Exec=/usr/games/orbivane" "$staged/usr/share/applications/io.github.orbivane.Orbivane.desktop" ||
    fail "the staged menu entry does not run /usr/games/orbivane"
mkdir "$work/bin"
ln -s "$staged/usr/games/orbivane" "$work/bin/orbivane"
play_installed "$work/bin/orbivane" "$staged/usr/share/games/orbivane" "$artifacts/destdir"
echo "installed: the menu entry of a prefix with a space starts the game, prefix and DESTDIR installations play from /, the launcher names what it lacks"
