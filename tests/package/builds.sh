#!/usr/bin/env bash
# The Debian package checked as the archive checks it, every build made by
# scripts/package (dpkg-buildpackage in a copy of the source):
# - lintian, pedantic and with info tags, finds nothing in the binary, the
#   debug-symbol and the source packages, and debian/ overrides no tag;
# - each compile got exactly dpkg-buildflags' flags, with no optimisation,
#   debug or NDEBUG flag of a CMake build type on top;
# - the program is stripped, with no .comment section, and its debug
#   information is in the -dbgsym package under the program's build ID;
# - DEB_BUILD_OPTIONS=noopt,nostrip compiles at -O0 and keeps the symbols;
# - the source package is 3.0 (quilt) over the upstream tarball, which holds
#   no debian/; a second build in another folder, minutes later, makes the
#   same upstream tarball and byte for byte the same binary packages;
# - a binary-only rebuild of the source package (a bin-NMU, version +b1)
#   builds, as the archive makes one;
# - the maintainer's next Debian revision (-2) builds, source and binary,
#   and an NMU (.1) and a backport (~bpo) make source packages; all of them
#   over the first build's upstream tarball.
# Only the first build runs the unit tests (dh_auto_test): the others are
# built for comparison or for their flags, with nocheck, which also leaves
# the tests unbuilt.
# Usage: tests/package/builds.sh FOLDER   (builds in FOLDER/first, noopt, second, binnmu, revisions)
set -euo pipefail
source "$(dirname "$0")/../e2e/lib.sh"
cd "$(dirname "$0")/../.."
folder=$(realpath -m "$1")
rm -rf "$folder" && mkdir -p "$folder"
version=$(dpkg-parsechangelog -S Version)
upstream=${version#*:}
upstream=${upstream%-*}
orig=orbivane_$upstream.orig.tar.xz
arch=$(dpkg --print-architecture)
deb=orbivane_${version}_$arch.deb
dbgsym=orbivane-dbgsym_${version}_$arch.deb
program=usr/lib/games/orbivane/orbivane

scripts/package --source "$folder/first" >/dev/null
first=$folder/first

# A first Debian revision is to close the bug that announces its packaging
# (an ITP); none is filed, so there is none to close yet.
# Lintian leaves its ELF index files in TMPDIR; here they go with the builds.
mkdir "$folder/lintian-tmp"
TMPDIR=$folder/lintian-tmp lintian --pedantic -I --fail-on error,warning,info,pedantic --suppress-tags initial-upload-closes-no-bugs \
    "$first/$deb" "$first/$dbgsym" "$first/orbivane_$version.dsc" >"$folder/lintian.txt" 2>&1 ||
    fail "lintian: $(cat "$folder/lintian.txt")"
! grep -E '^[EWIPX]: ' "$folder/lintian.txt" || fail "lintian reported tags"
overrides=$(find debian -name '*lintian-overrides*')
[ -z "$overrides" ] || fail "debian/ overrides lintian tags: $overrides"
echo "lintian --pedantic -I: no tag in $deb, $dbgsym, orbivane_$version.dsc (but the missing ITP), and no override"
[ "$(sed -n 's/^Format: //p' "$first/orbivane_$version.dsc")" = "3.0 (quilt)" ] ||
    fail "the source package is not 3.0 (quilt): $(grep '^Format' "$first/orbivane_$version.dsc")"
grep -q " $orig\$" "$first/orbivane_$version.dsc" || fail "orbivane_$version.dsc does not name $orig"
! tar -tJf "$first/$orig" | grep -q "^orbivane-$upstream/debian/" || fail "$orig holds debian/"
echo "source package 3.0 (quilt) over $orig, which holds no debian/"
grep -Eq '^[0-9]+% tests passed, 0 tests failed out of [0-9]+' "$first/build.log" ||
    fail "the first build ran no unit tests"
echo "dh_auto_test: $(grep -E '^[0-9]+% tests passed' "$first/build.log")"

# compile_lines FOLDER: the compiler command of every object file of the game.
compile_lines() { grep -E '^/usr/bin/c\+\+ .* -c /' "$1/build.log"; }
# buildflags FOLDER [OPTIONS]: dpkg-buildflags' compile flags for the build
# in that folder (its path is in them), with the maintainer options
# debian/rules sets and the DEB_BUILD_OPTIONS given.
buildflags() {
    local tree=$1/orbivane-$upstream options
    options=$(sed -n 's/^export DEB_BUILD_MAINT_OPTIONS = //p' debian/rules)
    echo "$(cd "$tree" && DEB_BUILD_MAINT_OPTIONS=$options DEB_BUILD_OPTIONS=${2:-} dpkg-buildflags --get CXXFLAGS) $(
        cd "$tree" && DEB_BUILD_MAINT_OPTIONS=$options DEB_BUILD_OPTIONS=${2:-} dpkg-buildflags --get CPPFLAGS)"
}
# The game's own flags, which keep its arithmetic as its rules round it: no
# fused multiply-add anywhere, and on i386 x87 code keeps its floats and
# doubles in memory so that it rounds as every other machine does.
own_flags=(-ffp-contract=off)
[ "$arch" != i386 ] || own_flags+=(-ffloat-store)
# expect_only_buildflags FOLDER FLAGS: every compile line holds FLAGS, and no
# optimisation, debug, code generation or NDEBUG flag besides (but own_flags).
expect_only_buildflags() {
    local line count=0 rest flag
    while IFS= read -r line; do
        [[ "$line" == *" $2 "* ]] || fail "a compile line lacks \"$2\": $line"
        rest=${line/ $2 / }
        for flag in "${own_flags[@]}"; do
            [[ "$rest" == *" $flag "* ]] || fail "a compile line lacks \"$flag\": $line"
            rest=${rest/ $flag / }
        done
        ! grep -Eq -- ' (-O[^ ]*|-g[^ ]*|-f[^ ]*|-DNDEBUG)( |$)' <<<"$rest" ||
            fail "a compile line adds its own flags to \"$2\": $line"
        count=$((count + 1))
    done < <(compile_lines "$1")
    [ "$count" -gt 10 ] || fail "only $count compile lines in $1/build.log"
    echo "$count compile lines with exactly: $2"
}
expect_only_buildflags "$first" "$(buildflags "$first")"

# sections DEB: the section names of the program in that package.
sections() {
    rm -rf "$folder/unpacked" && dpkg-deb -x "$1" "$folder/unpacked"
    readelf -SW "$folder/unpacked/$program" | sed -n 's/^ *\[ *[0-9]*\] \([^ ]*\).*/\1/p'
}
sections "$first/$deb" >"$folder/sections.txt"
for section in .symtab .comment .debug_info; do
    ! grep -qx -- "$section" "$folder/sections.txt" || fail "the packaged program keeps $section"
done
grep -qx .gnu_debuglink "$folder/sections.txt" || fail "the packaged program names no debug file"
build_id=$(readelf -nW "$folder/unpacked/$program" | sed -n 's/.*Build ID: //p')
dpkg-deb -x "$first/$dbgsym" "$folder/dbgsym"
debug_file=$folder/dbgsym/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
# readelf complains that a debug file's interpreter section holds no name.
readelf -SW "$debug_file" 2>/dev/null | grep ' \.debug_info ' >/dev/null || fail "no debug information in $debug_file"
echo "program stripped, no .comment; its debug information in $dbgsym under build ID $build_id"

DEB_BUILD_OPTIONS="noopt nostrip nocheck" scripts/package "$folder/noopt" >/dev/null
expect_only_buildflags "$folder/noopt" "$(buildflags "$folder/noopt" "noopt nostrip nocheck")"
compile_lines "$folder/noopt" >"$folder/noopt-compile-lines.txt"
grep -q ' -O0 ' "$folder/noopt-compile-lines.txt" || fail "noopt did not compile at -O0"
! grep -q ' -O[1-3s] ' "$folder/noopt-compile-lines.txt" || fail "noopt still optimised"
sections "$folder/noopt/$deb" >"$folder/noopt-sections.txt"
grep -qx .symtab "$folder/noopt-sections.txt" && grep -qx .debug_info "$folder/noopt-sections.txt" ||
    fail "nostrip did not keep the symbols and debug information"
echo "noopt nostrip: -O0 in every compile line, the program keeps .symtab and .debug_info"

DEB_BUILD_OPTIONS=nocheck scripts/package "$folder/second" >/dev/null
for package in "$deb" "$dbgsym"; do
    cmp "$first/$package" "$folder/second/$package" || fail "$package differs between two builds"
done
cmp "$first/$orig" "$folder/second/$orig" || fail "$orig differs between two builds"
echo "two builds in two folders, $(( $(stat -c %Y "$folder/second/$deb") - $(stat -c %Y "$first/$deb") )) s apart: identical $orig, $deb and $dbgsym"

# unpack FOLDER: the first build's source package unpacked in FOLDER, as a
# build daemon or the next uploader gets it.
unpack() {
    mkdir "$1"
    dpkg-source -x "$first/orbivane_$version.dsc" "$1/orbivane-$upstream" >"$1/build.log" 2>&1
}
# a_changelog_entry ARGUMENTS...: dch in the unpacked source, as someone
# other than the maintainer.
a_changelog_entry() {
    DEBFULLNAME="Orbivane package checks" DEBEMAIL=checks@orbivane.invalid dch "$@"
}

# A bin-NMU: the source package unpacked, a binary-only changelog entry on
# top, and a binary build, as a build daemon does it.
unpack "$folder/binnmu"
(cd "$folder/binnmu/orbivane-$upstream" &&
    a_changelog_entry --bin-nmu "Rebuild to check a binary-only upload builds." &&
    DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -us -uc -b) >>"$folder/binnmu/build.log" 2>&1 ||
    fail "the bin-NMU did not build: $(tail -n 20 "$folder/binnmu/build.log")"
nmu_deb=$folder/binnmu/orbivane_${version}+b1_$arch.deb
[ -f "$nmu_deb" ] || fail "the bin-NMU made no $(basename "$nmu_deb")"
[ "$(dpkg-deb --field "$nmu_deb" Version)" = "${version}+b1" ] && \
    [ "$(dpkg-deb --field "$nmu_deb" Source)" = "orbivane ($version)" ] ||
    fail "the bin-NMU package is $(dpkg-deb --field "$nmu_deb" Package Version Source | tr '\n' ' ')"
echo "bin-NMU: $(basename "$nmu_deb"), version ${version}+b1 from source orbivane ($version)"

# Debian revisions over the same upstream tarball: the maintainer's next one
# (source and binary), an NMU and a backport (source), each from the first
# build's source package with an entry of its own on top.
# revision FOLDER BUILD DCH_ARGUMENTS...: the version that entry gave.
revision() {
    local at=$1 build=$2 made
    shift 2
    unpack "$at"
    cp "$first/$orig" "$at/"
    (cd "$at/orbivane-$upstream" && a_changelog_entry "$@" &&
        DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -us -uc "$build") >>"$at/build.log" 2>&1 ||
        fail "$* did not build: $(tail -n 20 "$at/build.log")"
    made=$(cd "$at/orbivane-$upstream" && dpkg-parsechangelog -S Version)
    grep -q " $orig\$" "$at/orbivane_$made.dsc" &&
        [ "$(sed -n "s/^ \([0-9a-f]\{64\}\) .* $orig\$/\1/p" "$at/orbivane_$made.dsc")" = \
          "$(sha256sum <"$first/$orig" | cut -d' ' -f1)" ] ||
        fail "orbivane_$made.dsc is not over the first build's $orig"
    echo "$made"
}
mkdir "$folder/revisions"
next=$(revision "$folder/revisions/next" --build=source,binary -v "$upstream-2" "Next revision, to check it builds.")
[ "$next" = "$upstream-2" ] && [ -f "$folder/revisions/next/orbivane_${next}_$arch.deb" ] ||
    fail "the next revision made $next and no orbivane_${upstream}-2_$arch.deb"
nmu=$(revision "$folder/revisions/nmu" -S --nmu "Non-maintainer upload, to check it builds.")
[ "$nmu" = "$version.1" ] || fail "the NMU made $nmu, not $version.1"
backport=$(revision "$folder/revisions/backport" -S --bpo "Backport, to check it builds.")
[[ "$backport" == "$version~bpo"* ]] || fail "the backport made $backport, not $version~bpo..."
echo "Debian revisions over $orig: $next (source and binary), $nmu and $backport (source)"
