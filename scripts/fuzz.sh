#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build-fuzz/ and runs each for the given number of seconds (default 60), keeping what each
# run learns in build-fuzz/corpus/<target>. Crashes land in build-fuzz/findings/<target>/.
#   bash scripts/fuzz.sh [seconds] [target ...]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

KLEIMA_PACKAGES+=(clang libclang-rt-14-dev)
kleima_install_missing_packages

seconds="${1:-60}"
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
    targets=($(sed -n 's/^kleima_fuzz_target(\([a-z_]*\) .*/\1/p' "$KLEIMA_ROOT/fuzz/CMakeLists.txt"))
fi

build="$KLEIMA_ROOT/build-fuzz"
CC=clang CXX=clang++ cmake -S "$KLEIMA_ROOT" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKLEIMA_FUZZ=ON \
    -DKLEIMA_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

status=0
for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    findings="$build/findings/$target"
    mkdir -p "$corpus" "$findings"
    echo "== $target for ${seconds}s"
    # The committed seeds start the corpus; what the run finds is kept beside the build.
    if ! QT_QPA_PLATFORM=offscreen "$build/bin/$target" -max_total_time="$seconds" -timeout=20 \
        -rss_limit_mb=2048 -artifact_prefix="$findings/" -print_final_stats=1 \
        "$corpus" "$KLEIMA_ROOT/fuzz/corpus/$target" 2>&1 | tail -n 25; then
        status=1
    fi
    if compgen -G "$findings/*" >/dev/null; then
        echo "!! $target: findings in $findings"
        status=1
    fi
done
exit "$status"
