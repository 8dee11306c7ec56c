#!/usr/bin/env bash
# Times belmarin-bench against the standard tools on the same tree, in the
# same run. Usage: bench/run.sh [BUILD_DIR]   (default: build)
# The tree lives on tmpfs (/dev/shm) when there is one, else below the build
# directory, in a folder made for this run and removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
bench="$build/bench/belmarin-bench"
[ -x "$bench" ] || cmake --build "$build" -j2 --target belmarin-bench
runs=${RUNS:-3}

if [ -d /dev/shm ] && [ -w /dev/shm ] && [ "$(stat -f -c %T /dev/shm)" = tmpfs ]; then
    work=$(mktemp -d /dev/shm/belmarin-bench.XXXXXX)
else
    mkdir -p "$build/bench-work"
    work=$(mktemp -d "$build/bench-work/run.XXXXXX")
fi
trap 'rm -rf "$work"' EXIT

# 100 folders with 99 subfolders each: 10,000 folders holding 10 files apiece.
make_tree() {
    python3 - "$1" <<'PY'
import os, sys
root = sys.argv[1]
os.makedirs(root)
n = 0
for top in range(100):
    for sub in range(100):
        folder = os.path.join(root, f"d{top:03d}") if sub == 0 else os.path.join(root, f"d{top:03d}", f"s{sub:03d}")
        os.makedirs(folder, exist_ok=True)
        for f in range(10):
            with open(os.path.join(folder, f"file{f}.tmp"), "wb") as out:
                out.write(b"x" * ((n * 37) % 4096))
            n += 1
PY
}

now() { date +%s.%N; }
# seconds COMMAND...: wall time of one run, output discarded.
seconds() {
    local start end
    start=$(now)
    "$@" >/dev/null
    end=$(now)
    awk -v a="$start" -v b="$end" 'BEGIN {printf "%.4f\n", b - a}' 
}
median() { sort -g | awk '{a[NR]=$1} END {printf "%.3f", a[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
# median_of COMMAND...: median wall time over $runs runs.
median_of() {
    local i
    for ((i = 0; i < runs; i++)); do seconds "$@"; done | median
}

tree="$work/tree"
make_tree "$tree"
echo "tree: $(find "$tree" -type f | wc -l) files, $(find "$tree" -mindepth 1 -type d | wc -l) folders, on $(stat -f -c %T "$work")"

echo "== one recursive finder run"
"$bench" execute "$tree"
t_exec=$(median_of "$bench" execute "$tree")
t_du=$(median_of du -s --apparent-size "$tree")
t_find=$(median_of find "$tree" -printf '%s\n')
echo "execute ${t_exec}s  du ${t_du}s  find ${t_find}s  execute/du $(ratio "$t_exec" "$t_du")"
if [ -x /usr/bin/time ]; then
    echo "peak memory: du $(/usr/bin/time -f %M du -s --apparent-size "$tree" 2>&1 >/dev/null) KiB," \
         "find $(/usr/bin/time -f %M find "$tree" -printf '%s\n' 2>&1 >/dev/null) KiB"
fi

echo "== scan (two passes, no pause)"
"$bench" scan "$tree"
t_scan=$(median_of "$bench" scan "$tree")
echo "scan ${t_scan}s  du ${t_du}s  scan/du $(ratio "$t_scan" "$t_du")"

echo "== clean (scan + clean, no pauses) against rm -rf of an identical copy"
t_clean_all=""
t_part_all=""
t_rm_all=""
for ((i = 0; i < runs; i++)); do
    cp -a "$tree" "$work/c"
    cp -a "$tree" "$work/r"
    start=$(now)
    line=$("$bench" clean "$work/c")
    end=$(now)
    [ "$i" -eq 0 ] && echo "$line"
    t_clean_all+="$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.4f", b - a}')"$'\n'
    t_part_all+="$(sed -n 's/.*clean_seconds=\([0-9.]*\).*/\1/p' <<< "$line")"$'\n'
    t_rm_all+="$(seconds rm -rf "$work/r")"$'\n'
    rm -rf "$work/c"
done
t_clean=$(printf '%s' "$t_clean_all" | median)
t_part=$(printf '%s' "$t_part_all" | median)
t_rm=$(printf '%s' "$t_rm_all" | median)
echo "scan+clean ${t_clean}s  (clean part ${t_part}s)  rm -rf ${t_rm}s  clean/rm $(ratio "$t_clean" "$t_rm")  clean part/rm $(ratio "$t_part" "$t_rm")"

echo "== finder memory for 1,000,000 listed paths"
"$bench" memory 1000000

echo "== file list window with 1,000,000 rows"
"$bench" view 1000000 || echo "(view mode not available)"
