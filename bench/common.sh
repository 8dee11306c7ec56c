# shellcheck shell=bash
# Sourced by run.sh and hostile.sh, from the top of the source tree: the
# run's private folder, the programs, the clock.

# private_work_folder BUILD: makes a folder for this run, on tmpfs (/dev/shm)
# when there is one, else below the build directory BUILD; prints its path.
private_work_folder() {
    if [ -d /dev/shm ] && [ -w /dev/shm ] && [ "$(stat -f -c %T /dev/shm)" = tmpfs ]; then
        mktemp -d /dev/shm/belmarin-bench.XXXXXX
    else
        mkdir -p "$1/bench-work"
        mktemp -d "$1/bench-work/run.XXXXXX"
    fi
}

# built BUILD TARGET PATH: prints PATH, once BUILD has made TARGET there.
built() {
    [ -x "$3" ] || cmake --build "$1" -j2 --target "$2" >&2 || return
    echo "$3"
}

now() { date +%s.%N; }
# ratio A B: A / B, or "-" when B is nothing.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else printf "-"}'; }
# since START: the seconds from START to now.
since() { awk -v a="$1" -v b="$(now)" 'BEGIN {printf "%.4f\n", b - a}'; }
