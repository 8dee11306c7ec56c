#!/usr/bin/env bash
# Times belmarin-cli on four shapes of the temporary folder that any local
# user can make to slow a clean down, beside the standard tools on the same
# shapes, one run each: wall time and peak memory. Fails when a command
# fails; a slow line is a measurement, not a failure.
#
# Usage: bench/hostile.sh (bench/run.sh runs it last)
# Environment: BUILD_DIR and CLI as for run.sh, and the sizes:
#   CHAIN_DEPTH (2000) nested folders with 255-byte names, CHAIN_FILES (3000)
#                      files in the deepest
#   KEEP_DEPTH (300), KEEP_FILES (100)  the chain a keep pattern is tried on
#   HOLDERS (16)       sleeping programs, each with MAPPINGS (60000) maps of a
#                      file with a 4,000-byte path: some 4 KB of
#                      /proc/PID/maps a map, 250 MB a program
#   HELD_FILES (10000) files cleaned alone and beside those programs
#   WIDE_FILES (1000000) files with 250-byte names in one folder
#   GNU_TIME (/usr/bin/time) for peak memory; when empty or missing, python3
#                      reads it from getrusage
#
# The shapes are made in a temporary folder of the run's own, which the
# programs are given through TMPDIR. Run as root, the shapes belong to
# nobody, as another user's files in /tmp do, and root's clean keeps them;
# run as anyone else they are the user's own, and the lines say that owner
# checks do not apply.
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
# shellcheck source=bench/common.sh
source bench/common.sh
cli=$(built "$build" belmarin-cli "${CLI:-$build/cli/belmarin-cli}")
chain_depth=${CHAIN_DEPTH:-2000}
chain_files=${CHAIN_FILES:-3000}
keep_depth=${KEEP_DEPTH:-300}
keep_files=${KEEP_FILES:-100}
n_holders=${HOLDERS:-16}
mappings=${MAPPINGS:-60000}
held_files=${HELD_FILES:-10000}
wide_files=${WIDE_FILES:-1000000}
gnu_time=${GNU_TIME-/usr/bin/time}
[ -x "$gnu_time" ] || gnu_time=
tmpfiles=$(command -v systemd-tmpfiles || true)

work=$(private_work_folder "$build")
holders=()
stop_holders() {
    [ ${#holders[@]} -gt 0 ] || return 0
    kill "${holders[@]}" 2>/dev/null || true
    wait "${holders[@]}" 2>/dev/null || true
    holders=()
}
trap 'stop_holders; rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# The temporary folder is as /tmp is: root's, and anyone may add to it. The
# run's folder around it lets other users through, not look.
tmp=$work/tmp
mkdir -m 1777 "$tmp"
mkdir "$work/settings"
chmod 711 "$work"
export TMPDIR=$tmp XDG_CONFIG_HOME=$work/settings

# The interpreter itself: a version manager's shim may take a second to start.
py=$(python3 -c 'import sys; print(sys.executable)')
as_other=()
owner="the user's own: not root, so owner checks do not apply"
if [ "$(id -u)" -eq 0 ]; then
    owner="root's own: nobody cannot add to $tmp or run python3, so owner checks do not apply"
    if id -u nobody >/dev/null 2>&1 && command -v setpriv >/dev/null; then
        nobody=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups --)
        for candidate in "$py" /usr/bin/python3; do
            if "${nobody[@]}" "$candidate" -I -c 'import os, sys; sys.exit(not os.access(sys.argv[1], os.W_OK | os.X_OK))' \
                "$tmp" 2>/dev/null; then
                py=$candidate as_other=("${nobody[@]}") owner="nobody's"
                break
            fi
        done
    fi
fi

# make_shape MODE DIR COUNT LENGTH: shapes.py's tree, made by the other user.
make_shape() { "${as_other[@]}" "$py" -I - "$@" < bench/shapes.py; }
# make_own MODE DIR COUNT LENGTH: the same, made by the user running this.
make_own() { "$py" -I - "$@" < bench/shapes.py; }
# entries DIR: how many entries DIR holds, at any depth.
entries() {
    if [ -d "$1" ]; then find "$1" -mindepth 1 -printf x | wc -c; else echo 0; fi
}
# whole_again COUNT MODE DIR ...: makes DIR again, as make_shape does, unless
# it still holds COUNT entries.
whole_again() {
    local count=$1
    shift
    [ "$(entries "$2")" -ne "$count" ] || return 0
    rm -rf "$2"
    make_shape "$@"
}

# measure MAX_STATUS COMMAND...: "SECONDS KIB", the wall time and peak memory
# of one run of COMMAND, its output dropped. Fails, with its messages, when it
# ends with a status over MAX_STATUS.
measure() {
    local max=$1 start status=0 seconds
    shift
    if [ -n "$gnu_time" ]; then
        start=$(now)
        "$gnu_time" -f %M -o "$work/peak" "$@" >/dev/null 2>"$work/messages" || status=$?
        seconds=$(since "$start")
        # GNU time puts a line of its own before the figure when the status is not 0.
        echo "$seconds $(tail -n 1 "$work/peak")" > "$work/measure"
    else
        "$py" -I -c 'import resource, subprocess, sys, time
start = time.monotonic()
status = subprocess.call(sys.argv[2:], stdout=subprocess.DEVNULL)
with open(sys.argv[1], "w") as measure:
    print(f"{time.monotonic() - start:.4f}", resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, file=measure)
sys.exit(status if status >= 0 else 128 - status)' "$work/measure" "$@" 2>"$work/messages" || status=$?
    fi
    if [ "$status" -gt "$max" ]; then
        echo "$* failed with status $status:" >&2
        cat "$work/messages" >&2
        return 1
    fi
    cat "$work/measure"
}
# shown MEASURE: a measure as the lines print it.
shown() { printf '%.3fs %s KiB' "${1% *}" "${1#* }"; }
seconds_of() { echo "${1% *}"; }
# clean_time [ARG...]: the measure of belmarin-cli clean at age 0, with ARGs.
clean_time() { measure 1 "$cli" clean --older-than 0 "$@"; }
# beside_tmpfiles DIR CLEAN: systemd-tmpfiles --clean of what DIR holds, at
# age 0, by a rules file of the run's own so that nothing else is looked at,
# against CLEAN, the measure of belmarin-cli clean.
beside_tmpfiles() {
    if [ -z "$tmpfiles" ]; then
        echo "systemd-tmpfiles: not installed"
        return
    fi
    printf 'e %s - - - 0\n' "$1" > "$work/tmpfiles.conf"
    local run left
    run=$(measure 0 "$tmpfiles" --clean "$work/tmpfiles.conf")
    # It gives up on a tree deeper than it goes, and says so only on stderr.
    left=$(entries "$1")
    if [ "$left" -eq 0 ]; then left=""; else left=" (left $left)"; fi
    echo "systemd-tmpfiles --clean $(shown "$run")$left  clean/tmpfiles $(ratio "$(seconds_of "$2")" "$(seconds_of "$run")")"
}

if [ -z "$gnu_time" ]; then
    # The child python3 starts is a copy of it until it runs the command.
    echo "peak memory from python3's getrusage: at least $(measure 0 true | cut -d' ' -f2) KiB, python3's own"
fi

echo "== clean of a chain of $chain_depth folders with 255-byte names, $chain_files files in the deepest, $owner"
chain=$tmp/chain
chain_total=$((chain_depth + chain_files))
make_shape chain "$chain" "$chain_depth" "$chain_files"
clean=$(clean_time)
left=$(entries "$chain")
whole_again "$chain_total" chain "$chain" "$chain_depth" "$chain_files"
tmpfiles_part=$(beside_tmpfiles "$chain" "$clean")
whole_again "$chain_total" chain "$chain" "$chain_depth" "$chain_files"
rm_run=$(measure 0 rm -rf "$chain")
echo "belmarin-cli clean $(shown "$clean") (left $left of $chain_total)  rm -rf $(shown "$rm_run")  $tmpfiles_part" \
     " clean/rm $(ratio "$(seconds_of "$clean")" "$(seconds_of "$rm_run")")"

echo "== clean with a keep pattern along a chain of $keep_depth folders with 255-byte names, $keep_files files in the deepest, $owner"
keep=$tmp/keep
keep_total=$((keep_depth + keep_files))
make_shape chain "$keep" "$keep_depth" "$keep_files"
without=$(clean_time)
whole_again "$keep_total" chain "$keep" "$keep_depth" "$keep_files"
with=$(clean_time --keep '**/*.lock')
echo "belmarin-cli clean --keep '**/*.lock' $(shown "$with")  without $(shown "$without")" \
     " with/without $(ratio "$(seconds_of "$with")" "$(seconds_of "$without")"), peak $(ratio "${with#* }" "${without#* }")"
rm -rf "$keep"

max_maps=$(cat /proc/sys/vm/max_map_count 2>/dev/null || echo 65530)
# Room for the maps python3 has of its own.
((mappings <= max_maps - 1000)) || mappings=$((max_maps - 1000))
echo "== clean of $held_files files beside $n_holders sleeping programs, each with $mappings maps of a file with a 4,000-byte path, $owner"
many=$tmp/many
make_own folder "$many" "$held_files" 20
alone=$(clean_time)
for ((i = 0; i < n_holders; i++)); do
    "${as_other[@]}" "$py" -I - "$tmp/held$i" "$mappings" < bench/hold_maps.py > "$work/held$i" 2>&1 &
    holders+=("$!")
done
# Each says "ready" once its maps are made; one that says anything else, or
# nothing for five minutes, has failed.
for ((i = 0; i < n_holders; i++)); do
    for ((tick = 0; tick < 1500; tick++)); do
        [ -s "$work/held$i" ] && break
        sleep 0.2
    done
    said=$(cat "$work/held$i")
    [ "$said" = ready ] || { echo "a program holding maps did not start: $said" >&2; exit 1; }
done
maps_bytes=$(wc -c < "/proc/${holders[0]}/maps")
rm -rf "$many"
make_own folder "$many" "$held_files" 20
beside=$(clean_time)
stop_holders
echo "belmarin-cli clean beside them $(shown "$beside")  alone $(shown "$alone")" \
     " beside/alone $(ratio "$(seconds_of "$beside")" "$(seconds_of "$alone")"), peak $(ratio "${beside#* }" "${alone#* }")  ($((maps_bytes / 1000000)) MB of maps each)"
rm -rf "$many" "$tmp"/held*

names=$((wide_files * 250))
echo "== one folder of $wide_files empty files with 250-byte names ($names bytes of names), $owner"
wide=$tmp/wide
make_shape folder "$wide" "$wide_files" 250
scan=$(measure 0 "$cli" scan)
du_run=$(measure 0 du -s "$wide")
clean=$(clean_time)
left=$(entries "$wide")
whole_again "$wide_files" folder "$wide" "$wide_files" 250
tmpfiles_part=$(beside_tmpfiles "$wide" "$clean")
echo "belmarin-cli scan $(shown "$scan")  clean $(shown "$clean") (left $left of $wide_files)  du $(shown "$du_run")" \
     " $tmpfiles_part  scan/du $(ratio "$(seconds_of "$scan")" "$(seconds_of "$du_run")")" \
     " peak/names: scan $(ratio "$((${scan#* } * 1024))" "$names"), clean $(ratio "$((${clean#* } * 1024))" "$names")"
rm -rf "$wide"
