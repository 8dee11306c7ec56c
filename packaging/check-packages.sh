#!/usr/bin/env bash
# The Debian packages, checked the way Debian checks them.
#   check-packages.sh build BUILD_DIR OUT   runs CPack into OUT
#   check-packages.sh contents OUT          files, sections and Depends
#   check-packages.sh lintian OUT           lintian finds no error
# Exits 77 (skipped, with the reason) when a tool is missing.
set -euo pipefail

skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

case $1 in
build)
    command -v dpkg-shlibdeps >/dev/null || skip "dpkg-shlibdeps (dpkg-dev) is not installed"
    rm -rf "$3"
    mkdir -p "$3"
    cpack -G DEB --config "$2/CPackConfig.cmake" -B "$3" >"$3/cpack.log" 2>&1 || { cat "$3/cpack.log"; fail "cpack"; }
    ;;
contents)
    window=$(echo "$2"/belmarin_*.deb)
    cli=$(echo "$2"/belmarin-cli_*.deb)
    [ -f "$window" ] && [ -f "$cli" ] || fail "packages missing in $2"
    field() { dpkg-deb -f "$1" "$2"; }
    files() { dpkg-deb -c "$1" | awk '{print $6}'; }

    [ "$(field "$window" Package)" = belmarin ] || fail "window package name"
    [ "$(field "$cli" Package)" = belmarin-cli ] || fail "cli package name"
    for deb in "$window" "$cli"; do
        [ "$(field "$deb" Section)" = utils ] || fail "$deb: section $(field "$deb" Section)"
    done
    depends_window=$(field "$window" Depends)
    depends_cli=$(field "$cli" Depends)
    echo "belmarin Depends: $depends_window"
    echo "belmarin-cli Depends: $depends_cli"
    # Without a CJK font the window's texts are boxes.
    grep -q 'fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei' <<<"$depends_window" || fail "no CJK font in Depends"
    grep -q 'libqt6widgets6' <<<"$depends_window" || fail "the window does not declare Qt"
    if grep -qi 'qt' <<<"$depends_cli"; then fail "belmarin-cli depends on Qt"; fi

    for path in ./usr/bin/belmarin ./usr/share/applications/io.github.belmarin.Belmarin.desktop \
                ./usr/share/man/man1/belmarin.1.gz ./usr/share/doc/belmarin/copyright \
                ./usr/share/doc/belmarin/changelog.gz; do
        files "$window" | grep -qx "$path" || fail "belmarin lacks $path"
    done
    for path in ./usr/bin/belmarin-cli ./usr/share/man/man1/belmarin-cli.1.gz \
                ./usr/lib/systemd/user/belmarin-clean.service ./usr/lib/systemd/user/belmarin-clean.timer \
                ./usr/share/doc/belmarin-cli/copyright ./usr/share/doc/belmarin-cli/changelog.gz; do
        files "$cli" | grep -qx "$path" || fail "belmarin-cli lacks $path"
    done
    if files "$cli" | grep -q 'usr/bin/belmarin$'; then fail "belmarin-cli carries the window"; fi

    # The timer runs the command daily, and nothing enables it on install.
    work=$(mktemp -d "$2/unpacked.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    dpkg-deb -x "$cli" "$work"
    grep -qx 'ExecStart=belmarin-cli clean --older-than 7d' "$work/usr/lib/systemd/user/belmarin-clean.service" ||
        fail "the service does not run the daily clean"
    grep -qx 'OnCalendar=daily' "$work/usr/lib/systemd/user/belmarin-clean.timer" || fail "the timer is not daily"
    dpkg-deb -e "$cli" "$work/control"
    [ ! -e "$work/control/postinst" ] || fail "belmarin-cli has a postinst; the timer must not be enabled"
    echo "contents checked"
    ;;
lintian)
    command -v lintian >/dev/null || skip "lintian is not installed"
    status=0
    for deb in "$2"/belmarin_*.deb "$2"/belmarin-cli_*.deb; do
        report=$(lintian --no-tag-display-limit "$deb" 2>&1 || true)
        echo "$report"
        if grep -q '^E:' <<<"$report"; then status=1; fi
    done
    [ $status -eq 0 ] || fail "lintian reports errors"
    echo "lintian: no errors"
    ;;
*)
    echo "usage: $0 build BUILD_DIR OUT | contents OUT | lintian OUT" >&2
    exit 2
    ;;
esac
