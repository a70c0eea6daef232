#!/usr/bin/env bash
# Builds the Debian package, installs it, starts the installed program once on a virtual
# display with a fresh home folder (it must make its catalogue in the user's data folder),
# then removes the package and checks that nothing of it stays. Needs root (dpkg); not part
# of the test command.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

KLEIMA_PACKAGES+=(desktop-file-utils)
kleima_setup
(cd "$KLEIMA_BUILD" && cpack -G DEB >/dev/null)
deb=$(ls -t "$KLEIMA_BUILD"/kleima_*.deb | head -n 1)
echo "package: $deb"

desktop-file-validate "$KLEIMA_ROOT/packaging/kleima.desktop"
apt-get install -y --no-install-recommends "$deb" >/dev/null
for path in /usr/bin/kleima /usr/bin/kleima-import /usr/share/applications/kleima.desktop /usr/share/icons/hicolor/scalable/apps/kleima.svg; do
    [[ -e "$path" ]] || { echo "missing after install: $path" >&2; exit 1; }
done

home=$(mktemp -d)
HOME="$home" XDG_DATA_HOME= timeout 10 xvfb-run -a /usr/bin/kleima >/dev/null 2>&1 &
runner=$!
for _ in $(seq 1 50); do
    [[ -e "$home/.local/share/Kleima/kilnmarksdb.mdb" ]] && break
    sleep 0.2
done
kill "$runner" 2>/dev/null || true
wait "$runner" 2>/dev/null || true
[[ -e "$home/.local/share/Kleima/kilnmarksdb.mdb" ]] || { echo "no catalogue in the user's data folder" >&2; exit 1; }
[[ ! -e /usr/bin/kilnmarksdb.mdb ]] || { echo "the installed program wrote beside itself" >&2; exit 1; }
rm -rf "$home"

dpkg -r kleima >/dev/null
for path in /usr/bin/kleima /usr/bin/kleima-import /usr/share/applications/kleima.desktop /usr/share/icons/hicolor/scalable/apps/kleima.svg; do
    [[ ! -e "$path" ]] || { echo "left after removal: $path" >&2; exit 1; }
done
echo "package installs, runs from the user's data folder and removes cleanly"
