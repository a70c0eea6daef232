#!/usr/bin/env bash
# Installs what is missing, builds, puts a demo catalogue beside the program
# when there is none, and starts the program.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

kleima_setup

bin="$KLEIMA_BUILD/bin"
if [[ ! -e "$bin/kilnmarksdb.mdb" ]]; then
    echo "No catalogue beside the program: writing a demo catalogue to $bin/kilnmarksdb.mdb"
    "$bin/make_demo_catalogue" "$bin/kilnmarksdb.mdb"
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    cat <<MESSAGE
The program is built, but there is no display to show its window on
(neither DISPLAY nor WAYLAND_DISPLAY is set).
Run it from a desktop session, or on a virtual X display:
    xvfb-run -a -s "-screen 0 1280x1024x24" $bin/kleima
MESSAGE
    exit 0
fi

exec "$bin/kleima"
