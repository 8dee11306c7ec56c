#!/usr/bin/env bash
# Both programs answer --version and --help on the terminal, with no display
# to open a window on.
#   check-version.sh BELMARIN BELMARIN_CLI VERSION
set -euo pipefail

window=$1 cli=$2 version=$3
status=0
fail() { echo "FAILED: $*"; status=1; }

no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
for program in "$window" "$cli"; do
    name=$(basename "$program")
    said=$("${no_display[@]}" "$program" --version 2>&1) || fail "$name --version exits $?"
    expected="$name $version
Copyright (C) 2025-2026 The Belmarin developers
License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law."
    [ "$said" = "$expected" ] || fail "$name --version says:
$said"
    said=$("${no_display[@]}" "$program" --help 2>&1) || fail "$name --help exits $?"
    grep -q "^Usage: $name" <<<"$said" || fail "$name --help says:
$said"
    # --version after other words is still an answer, not a window.
    if [ "$program" = "$window" ]; then
        said=$("${no_display[@]}" "$program" -style fusion --version 2>&1) || fail "$name -style fusion --version exits $?"
        [ "$said" = "$expected" ] || fail "$name -style fusion --version says: $said"
    fi
done
# Where it fails, Qt's abort shows up as status 134 above.
[ $status -eq 0 ] && echo "both programs answer --version and --help without a display"
exit $status
