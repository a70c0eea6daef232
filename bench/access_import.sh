#!/usr/bin/env bash
# Measures converting a large Access catalogue (kleima-import) against
# libmdb's own export of the same six tables (mdb-export), and the peak memory
# of each. The large file is grown from the v2000 fixture by
# make_large_access.py: 20,000 stamps (or the count given) with photographs.
#
#   bash bench/access_import.sh [stamps] [build folder]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
stamps="${1:-20000}"
build="${2:-$root/build}"
tool="$build/bin/kleima-import"
[[ -x "$tool" ]] || { echo "Build kleima-import first: cmake --build $build --target kleima_import_tool" >&2; exit 1; }
command -v mdb-export >/dev/null || { echo "mdb-export is missing: apt-get install mdbtools" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/make_large_access.py" "$root/tests/import/fixtures/catalogue-v2000.mdb" "$work/large.mdb" "$stamps"
echo "Access file: $(du -h "$work/large.mdb" | cut -f1) with $stamps added stamps and collection records"

# Seconds and peak resident memory (KiB) of a command, from GNU time when it is there.
measure() {
    local out="$work/time.txt"
    if [[ -x /usr/bin/time ]]; then
        /usr/bin/time -f "%e %M" -o "$out" "$@" >/dev/null 2>"$work/stderr.txt"
        cat "$out"
    else
        local start end
        start=$(date +%s.%N)
        "$@" >/dev/null 2>"$work/stderr.txt"
        end=$(date +%s.%N)
        echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }') ?"
    fi
}

export_all() {
    for table in sprStrana sprGubernia sprGorod Zavod Kleima ItemsCol; do
        mdb-export -b raw "$1" "$table"
    done
}
export -f export_all

cat /dev/null "$work/large.mdb" >/dev/null # into the page cache for both
read -r convert_s convert_kb < <(measure "$tool" "$work/large.mdb" "$work/new.mdb")
rm -f "$work/new.mdb"
read -r export_s export_kb < <(measure bash -c 'export_all "$0"' "$work/large.mdb")

echo "kleima-import: ${convert_s} s, peak ${convert_kb} KiB"
echo "mdb-export:    ${export_s} s, peak ${export_kb} KiB"
echo "speed of kleima-import relative to mdb-export: $(awk -v e="$export_s" -v c="$convert_s" 'BEGIN { printf "%.2f", e / c }')x (goal: at least 0.5x)"
