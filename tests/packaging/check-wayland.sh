#!/usr/bin/env bash
# Starts the window natively on Wayland, under a headless weston, and checks
# that the app id it gives the compositor names its desktop entry.
#   check-wayland.sh BELMARIN DESKTOP_ENTRY SCRATCH
# Exits 77 (skipped, with the reason) where weston or Qt's Wayland plugin is missing.
set -euo pipefail

window=$1 entry=$2 scratch=$(realpath -m "$3")
skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

command -v weston >/dev/null || skip "weston is not installed"
compgen -G '/usr/lib/*/qt6/plugins/platforms/libqwayland-*.so' >/dev/null ||
    skip "Qt's Wayland plugin (qt6-wayland) is not installed"

# A socket's path holds at most 107 bytes.
socket=$scratch/runtime/belmarin-test
[ ${#socket} -le 107 ] || skip "the scratch folder's path is too long for a Wayland socket: $socket"

rm -rf "$scratch"
mkdir -p "$scratch/runtime" "$scratch/tmp" "$scratch/config" "$scratch/cache"
chmod 700 "$scratch/runtime"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# A private runtime folder, temporary folder and settings: nothing of the
# machine's own is looked at.
export XDG_RUNTIME_DIR=$scratch/runtime TMPDIR=$scratch/tmp XDG_CONFIG_HOME=$scratch/config \
    XDG_CACHE_HOME=$scratch/cache
unset DISPLAY
weston --no-config --backend=headless-backend.so --socket=belmarin-test >"$scratch/weston.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/belmarin-test" ] && break
    kill -0 "${pids[0]}" 2>/dev/null || { cat "$scratch/weston.log"; fail "weston ended"; }
    sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/belmarin-test" ] || fail "weston made no socket"

# The client's side of the protocol, which names the app id it sets.
WAYLAND_DISPLAY=belmarin-test QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client "$window" 2>"$scratch/window.log" &
pids+=($!)
app_id=
for _ in $(seq 300); do
    app_id=$(sed -n 's/.*xdg_toplevel@[0-9]*\.set_app_id("\([^"]*\)").*/\1/p' "$scratch/window.log" | head -n1)
    [ -n "$app_id" ] && break
    kill -0 "${pids[1]}" 2>/dev/null || break
    sleep 0.1
done
[ -n "$app_id" ] || { tail -n 20 "$scratch/window.log"; fail "the window set no app id on Wayland"; }
kill -0 "${pids[1]}" 2>/dev/null || fail "the window ended after it showed"
[ "$app_id.desktop" = "$(basename "$entry")" ] || fail "app id $app_id does not name $(basename "$entry")"
echo "the window runs on Wayland with app id $app_id"
