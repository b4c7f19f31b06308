#!/usr/bin/env bash
# The Debian package CPack makes from the install rules: lintian finds no
# error in it, its dependencies come from the program's shared libraries, and
# unpacked with dpkg -x into a temporary folder it plays from there.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_installed.sh"
begin_installed_run "$1" "$2" package "$3"

(cd "$build" && cpack -B "$work/pack") >"$artifacts/cpack.txt" || fail "cpack: $(cat "$artifacts/cpack.txt")"
package=$(ls "$work"/pack/orbivane_*.deb)
dpkg-deb --info "$package" >"$artifacts/control.txt"
depends=$(dpkg-deb --field "$package" Depends)
echo "Depends: $depends"
for library in libc6 libglut3.12 libpng16-16 libfreetype6 libsdl2-mixer-2.0-0; do
    [[ ", $depends," == *", $library "* ]] || fail "the package does not depend on $library"
done
lintian --fail-on error "$package" >"$artifacts/lintian.txt" 2>&1 ||
    fail "lintian: $(cat "$artifacts/lintian.txt")"
echo "lintian: $(grep -c '^[EWI]:' "$artifacts/lintian.txt" || true) notes, no error"

dpkg -x "$package" "$work/root"
play_installed "$work/root/usr/games/orbivane" "$work/root/usr/share/games/orbivane" "$artifacts/unpacked"
echo "package: lintian without error, dependencies from the libraries, plays unpacked"
