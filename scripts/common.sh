# Shared by run.sh and test.sh: install what is missing, then configure and build.
# Sourced, not run; the caller has set -euo pipefail.

KLEIMA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The build folder; KLEIMA_BUILD overrides it (a second checkout, a scratch build).
KLEIMA_BUILD="${KLEIMA_BUILD:-$KLEIMA_ROOT/build}"

# Debian 12 packages for building, running and testing (Xvfb for the tests on a real X server).
KLEIMA_PACKAGES=(
    build-essential cmake qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-translations-l10n libsqlite3-dev
    libjpeg62-turbo-dev libgl-dev libbenchmark-dev xvfb xauth xdotool fonts-dejavu-core mdbtools-dev mdbtools pkg-config
)

kleima_install_missing_packages() {
    local missing=() package
    for package in "${KLEIMA_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    if ((${#missing[@]} == 0)); then
        return 0
    fi
    echo "Installing missing packages: ${missing[*]}"
    local as_root=()
    if ((EUID != 0)); then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "These packages are missing and sudo is not available: ${missing[*]}" >&2
            echo "Run this command as root, or install them with apt-get." >&2
            exit 1
        fi
        as_root=(sudo)
    fi
    "${as_root[@]}" apt-get update
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# Configures once and rebuilds only what changed on later runs.
kleima_build() {
    cmake -S "$KLEIMA_ROOT" -B "$KLEIMA_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build "$KLEIMA_BUILD" -j"$(nproc)"
}

kleima_setup() {
    kleima_install_missing_packages
    kleima_build
}
