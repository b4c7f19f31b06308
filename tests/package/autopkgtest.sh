#!/usr/bin/env bash
# The package's own tests (debian/tests) run by Debian's autopkgtest as the
# archive's CI runs them: from the source package, against the built binary
# package, which autopkgtest installs with the tests' dependencies. The null
# runner tests on this machine itself, so the package is purged afterwards.
# Needs root (or sudo) and leaves an orbivane installed already alone,
# failing instead.
# Usage: tests/package/autopkgtest.sh DEB ARTIFACT_DIR   (the .dsc beside DEB)
set -euo pipefail
source "$(dirname "$0")/../e2e/lib.sh"
package=$(realpath "$1")
artifacts=$(realpath -m "$2/autopkgtest")
rm -rf "$artifacts" && mkdir -p "$(dirname "$artifacts")"
version=$(dpkg-deb --field "$package" Version)
source_package=$(dirname "$package")/orbivane_${version%+b*}.dsc
[ -f "$source_package" ] || fail "no source package $source_package beside $package"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

! dpkg-query -W -f='${Status}' orbivane 2>/dev/null | grep -q 'ok installed' ||
    fail "orbivane is installed already; remove it before this test"
purge() {
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -q \
        purge orbivane >"$(dirname "$artifacts")/autopkgtest-purge.txt" 2>&1
}
trap purge EXIT
status=0
"${sudo_cmd[@]}" autopkgtest --output-dir "$artifacts" "$source_package" "$package" -- null \
    >"$artifacts.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "autopkgtest exited with $status: $(tail -n 30 "$artifacts.log")"
grep -Eq '^toy-mode +PASS$' "$artifacts/summary" || fail "toy-mode did not pass: $(cat "$artifacts/summary")"
trap - EXIT
purge || fail "apt-get purge orbivane: $(cat "$(dirname "$artifacts")/autopkgtest-purge.txt")"
sed -n '/test toy-mode: \[-/,/ summary$/p' "$artifacts/log"
echo "autopkgtest (null runner): $(cat "$artifacts/summary")"
