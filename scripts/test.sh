#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (offscreen; the tests
# that also need a real X server run under xvfb-run).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

kleima_setup
ctest --test-dir "$KLEIMA_BUILD" --output-on-failure
