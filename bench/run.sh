#!/usr/bin/env bash
# Times belmarin-bench against the standard tools on the same tree, in the
# same run. Fails when a benchmark fails.
#
# Usage: bench/run.sh [FILES]
#   FILES   files in the tree, ten to a folder (default 100000: 100,000 files
#           in 10,000 folders; 1000000 gives 1,000,000 files in 100,000)
# Environment: BUILD_DIR (default build), BENCH (a belmarin-bench to time
# instead of the build's), CLI (a belmarin-cli) and VIEW_BENCH (a
# belmarin-view-bench) likewise, RUNS (default 3),
# CHAIN_DEPTH (default 2000), and those of hostile.sh, which it runs last.
#
# The tree lives on tmpfs (/dev/shm) when there is one, else below the build
# directory, in a folder made for this run and removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
files=${1:-100000}
build=${BUILD_DIR:-build}
# shellcheck source=bench/common.sh
source bench/common.sh
bench=$(built "$build" belmarin-bench "${BENCH:-$build/bench/belmarin-bench}")
cli=$(built "$build" belmarin-cli "${CLI:-$build/cli/belmarin-cli}")
view_bench=$(built "$build" belmarin-view-bench "${VIEW_BENCH:-$build/bench/belmarin-view-bench}")
runs=${RUNS:-3}
chain_depth=${CHAIN_DEPTH:-2000}

work=$(private_work_folder "$build")
trap 'rm -rf "$work"' EXIT

# Top folders of 99 subfolders each, ten files in every folder. Files get
# their length by truncation: the byte counts are real, but a million files
# cost no memory for data on tmpfs.
make_tree() {
    python3 - "$1" "$2" <<'PY'
import os, sys
root, files = sys.argv[1], int(sys.argv[2])
folders = max(1, files // 10)
os.makedirs(root)
n = 0
for index in range(folders):
    top, sub = divmod(index, 100)
    folder = os.path.join(root, f"d{top:03d}") if sub == 0 else os.path.join(root, f"d{top:03d}", f"s{sub:03d}")
    os.makedirs(folder, exist_ok=True)
    for f in range(10):
        fd = os.open(os.path.join(folder, f"file{f}.tmp"), os.O_WRONLY | os.O_CREAT, 0o644)
        os.ftruncate(fd, (n * 37) % 4096)
        os.close(fd)
        n += 1
PY
}

# seconds COMMAND...: wall time of one run, output discarded.
seconds() {
    local start
    start=$(now)
    "$@" >/dev/null
    since "$start"
}
median() { sort -g | awk '{a[NR]=$1} END {printf "%.3f", a[int((NR+1)/2)]}'; }
# median_of COMMAND...: median wall time over $runs runs.
median_of() {
    local i
    for ((i = 0; i < runs; i++)); do seconds "$@"; done | median
}
# field NAME LINE: the value of NAME=value in a belmarin-bench line.
field() { sed -n "s/.*\\b$1=\\([0-9.]*\\).*/\\1/p" <<< "$2"; }

tree="$work/tree"
make_tree "$tree" "$files"
n_files=$(find "$tree" -type f | wc -l)
n_folders=$(find "$tree" -mindepth 1 -type d | wc -l)
echo "tree: $n_files files, $n_folders folders, $((n_files + n_folders)) entries, on $(stat -f -c %T "$work")"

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

echo "== scan (one walk, no pause)"
line=$("$bench" scan "$tree")
echo "$line"
t_scan=$(median_of "$bench" scan "$tree")
# Scan lists the files below the temporary folder by their full paths.
path_bytes=$(find "$tree" -type f -printf '%p' | wc -c)
peak_kb=$(field peak_rss_kb "$line")
echo "scan ${t_scan}s  du ${t_du}s  scan/du $(ratio "$t_scan" "$t_du")"
grown=$(field grown_per_path_byte "$line")
echo "scan memory: peak ${peak_kb} KiB for ${path_bytes} bytes of listed paths, peak/paths $(ratio "$((peak_kb * 1024))" "$path_bytes")${grown:+, grown by $grown per path byte}"

echo "== clean (scan + clean, no pauses) against rm -rf of an identical copy"
t_clean_all=""
t_part_all=""
t_rm_all=""
# One copy at a time: three trees of a million entries outgrow the inodes
# of a common tmpfs.
for ((i = 0; i < runs; i++)); do
    cp -a "$tree" "$work/c"
    start=$(now)
    line=$("$bench" clean "$work/c")
    t_clean_all+="$(since "$start")"$'\n'
    rm -rf "$work/c"
    [ "$i" -eq 0 ] && echo "$line"
    t_part_all+="$(field clean_seconds "$line")"$'\n'
    cp -a "$tree" "$work/r"
    t_rm_all+="$(seconds rm -rf "$work/r")"$'\n'
done
t_clean=$(printf '%s' "$t_clean_all" | median)
t_part=$(printf '%s' "$t_part_all" | median)
t_rm=$(printf '%s' "$t_rm_all" | median)
echo "scan+clean ${t_clean}s  (clean part ${t_part}s)  rm -rf ${t_rm}s  clean/rm $(ratio "$t_clean" "$t_rm")  clean part/rm $(ratio "$t_part" "$t_rm")"

# in_private_tmpfs TOOL: the seconds TOOL takes to empty a copy of the tree on
# a tmpfs of its own, mounted in a mount namespace of its own, so that
# nothing outside the run's folder is touched. The copy is not timed.
in_private_tmpfs() {
    local mnt="$work/mnt"
    mkdir -p "$mnt"
    unshare -m bash -s "$1" "$tree" "$mnt" "$cli" <<'SH'
set -euo pipefail
tool=$1 tree=$2 mnt=$3 cli=$4
mount --make-rprivate /
mount -t tmpfs -o size=90%,nr_inodes=0 tmpfs "$mnt"
cp -a "$tree" "$mnt/t"
mkdir "$mnt/config"
now() { date +%s.%N; }
case $tool in
tmpfiles)
    # Age 0: everything below the folder goes, the folder stays.
    printf 'e %s - - - 0\n' "$mnt/t" > "$mnt/config/bench.conf"
    start=$(now)
    systemd-tmpfiles --clean "$mnt/config/bench.conf" >/dev/null
    end=$(now) ;;
belmarin)
    # No settings of the user's: an empty settings folder.
    start=$(now)
    status=0
    XDG_CONFIG_HOME="$mnt/config" "$cli" --temp-dir "$mnt/t" clean >/dev/null || status=$?
    end=$(now)
    [ "$status" -le 1 ] || { echo "belmarin-cli clean failed: $status" >&2; exit 1; } ;;
esac
left=$(find "$mnt/t" -mindepth 1 | wc -l)
[ "$left" -eq 0 ] || echo "$tool left $left entries" >&2
awk -v a="$start" -v b="$end" 'BEGIN {printf "%.4f\n", b - a}'
SH
}

if command -v systemd-tmpfiles >/dev/null && unshare -m true 2>/dev/null; then
    echo "== belmarin-cli clean end to end against systemd-tmpfiles --clean (age 0), each on its own tmpfs"
    t_cli_all=""
    t_tmpfiles_all=""
    for ((i = 0; i < runs; i++)); do
        t_cli_all+="$(in_private_tmpfs belmarin)"$'\n'
        t_tmpfiles_all+="$(in_private_tmpfs tmpfiles)"$'\n'
    done
    t_cli=$(printf '%s' "$t_cli_all" | median)
    t_tmpfiles=$(printf '%s' "$t_tmpfiles_all" | median)
    echo "belmarin-cli clean ${t_cli}s  systemd-tmpfiles --clean ${t_tmpfiles}s  cli/tmpfiles $(ratio "$t_cli" "$t_tmpfiles")"
else
    echo "== belmarin-cli against systemd-tmpfiles: skipped, needs systemd-tmpfiles and a private mount namespace"
fi

echo "== scan of a chain of $chain_depth nested folders with 255-byte names"
"$bench" chain "$work/chain" "$chain_depth"

echo "== finder memory for 1,000,000 listed paths"
"$bench" memory 1000000

echo "== file list window with 1,000,000 rows"
"$view_bench" 1000000

CLI=$cli bench/hostile.sh
