#!/usr/bin/env bash
# The Debian packages, built from the source package and checked the way
# Debian checks them.
#   check-packages.sh build SOURCE_DIR OUT   dpkg-buildpackage in a copy in OUT
#   check-packages.sh contents OUT           fields, files, units, validators
#   check-packages.sh lintian OUT            lintian --pedantic: no E, W or hardening tag
# Exits 77 (skipped, with the reason) when a tool is missing.
set -euo pipefail

skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

case $1 in
build)
    source=$2 out=$3
    command -v dpkg-buildpackage >/dev/null || skip "dpkg-buildpackage (dpkg-dev) is not installed"
    command -v dh >/dev/null || skip "dh (debhelper) is not installed"
    unmet=$(cd "$source" && dpkg-checkbuilddeps -P nocheck 2>&1) || skip "${unmet#dpkg-checkbuilddeps: }"
    rm -rf "$out"
    mkdir -p "$out/belmarin"
    # The source as it stands, work not yet committed included, without
    # build trees or anything else git ignores.
    if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        (cd "$source" && git ls-files -z --cached --others --exclude-standard |
            while IFS= read -r -d '' path; do [ -e "$path" ] && printf '%s\0' "$path"; done |
            tar --null -T - -cf -) | tar -xf - -C "$out/belmarin"
    else
        tar -C "$source" --exclude='./build*' -cf - . | tar -xf - -C "$out/belmarin"
    fi
    # The tests ran already in the build that runs this one.
    (cd "$out/belmarin" && DEB_BUILD_OPTIONS="nocheck parallel=2" dpkg-buildpackage -us -uc -b) \
        >"$out/build.log" 2>&1 || { tail -n 60 "$out/build.log"; fail "dpkg-buildpackage (log: $out/build.log)"; }
    rm -rf "$out/belmarin"
    ls "$out"
    ;;
contents)
    out=$2
    window=$(echo "$out"/belmarin_*.deb)
    cli=$(echo "$out"/belmarin-cli_*.deb)
    [ -f "$window" ] && [ -f "$cli" ] || fail "packages missing in $out"
    field() { dpkg-deb -f "$1" "$2"; }
    files() { dpkg-deb -c "$1" | awk '{print $6}'; }

    for deb in "$window" "$cli"; do
        [ "$(field "$deb" Section)" = utils ] || fail "$deb: section $(field "$deb" Section)"
        [ "$(field "$deb" Homepage)" = https://github.com/belmarin/belmarin ] || fail "$deb: no Homepage"
    done
    echo "belmarin Depends: $(field "$window" Depends)"
    echo "belmarin-cli Depends: $(field "$cli" Depends)"
    # Without a CJK font the window's texts are boxes; without a platform
    # plugin there is no window at all.
    for needed in 'fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei' libqt6widgets6 qt6-qpa-plugins; do
        grep -qF "$needed" <<<"$(field "$window" Depends)" || fail "belmarin does not depend on $needed"
    done
    grep -qw qt6-wayland <<<"$(field "$window" Recommends)" || fail "belmarin does not recommend qt6-wayland"
    if grep -qi qt <<<"$(field "$cli" Depends)"; then fail "belmarin-cli depends on Qt"; fi
    for package in belmarin belmarin-cli; do
        [ -f "$(echo "$out/${package}-dbgsym"_*.deb)" ] || fail "no ${package}-dbgsym package"
    done

    for path in ./usr/bin/belmarin ./usr/share/applications/io.github.belmarin.Belmarin.desktop \
                ./usr/share/metainfo/io.github.belmarin.Belmarin.metainfo.xml \
                ./usr/share/icons/hicolor/256x256/apps/io.github.belmarin.Belmarin.png \
                ./usr/share/man/man1/belmarin.1.gz ./usr/share/doc/belmarin/README.md.gz \
                ./usr/share/doc/belmarin/copyright ./usr/share/doc/belmarin/changelog.gz; do
        files "$window" | grep -qx "$path" || fail "belmarin lacks $path"
    done
    for path in ./usr/bin/belmarin-cli ./usr/share/man/man1/belmarin-cli.1.gz \
                ./usr/lib/systemd/user/belmarin-clean.service ./usr/lib/systemd/user/belmarin-clean.timer \
                ./usr/share/bash-completion/completions/belmarin-cli \
                ./usr/share/zsh/vendor-completions/_belmarin-cli \
                ./usr/share/fish/vendor_completions.d/belmarin-cli.fish \
                ./usr/share/doc/belmarin-cli/copyright ./usr/share/doc/belmarin-cli/changelog.gz; do
        files "$cli" | grep -qx "$path" || fail "belmarin-cli lacks $path"
    done
    if files "$cli" | grep -q 'usr/bin/belmarin$'; then fail "belmarin-cli carries the window"; fi

    work=$(mktemp -d "$out/unpacked.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    dpkg-deb -x "$window" "$work/window"
    dpkg-deb -x "$cli" "$work/cli"
    head -n1 "$work/cli/usr/share/doc/belmarin-cli/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "copyright is not machine-readable"
    # Stripped: the symbols went to the -dbgsym packages.
    for program in "$work/window/usr/bin/belmarin" "$work/cli/usr/bin/belmarin-cli"; do
        if readelf -S "$program" | grep -qE '\.(debug_info|symtab|comment)\b'; then fail "$program is not stripped"; fi
    done
    # The timer runs the command daily and logs what it did; nothing enables it on install.
    grep -qx 'ExecStart=belmarin-cli clean --verbose --default-older-than 7d' "$work/cli/usr/lib/systemd/user/belmarin-clean.service" ||
        fail "the service does not run the daily clean"
    grep -qx 'OnCalendar=daily' "$work/cli/usr/lib/systemd/user/belmarin-clean.timer" || fail "the timer is not daily"
    dpkg-deb -e "$cli" "$work/control"
    [ ! -e "$work/control/postinst" ] || fail "belmarin-cli has a postinst; the timer must not be enabled"
    echo "contents checked"

    # The installed desktop entry and metadata, as desktops and software centres read them.
    if command -v desktop-file-validate >/dev/null; then
        said=$(desktop-file-validate "$work/window/usr/share/applications/io.github.belmarin.Belmarin.desktop" 2>&1) &&
            [ -z "$said" ] || fail "desktop-file-validate: $said"
        echo "desktop-file-validate: clean"
    else
        echo "skipped desktop-file-validate: desktop-file-utils is not installed"
    fi
    if command -v appstreamcli >/dev/null; then
        appstreamcli validate --no-net "$work/window/usr/share/metainfo/io.github.belmarin.Belmarin.metainfo.xml" ||
            fail "appstreamcli validate"
    else
        echo "skipped appstreamcli validate: appstream is not installed"
    fi
    ;;
lintian)
    out=$2
    command -v lintian >/dev/null || skip "lintian is not installed"
    changes=$(echo "$out"/belmarin_*.changes)
    [ -f "$changes" ] || fail "no .changes in $out"
    report=$(lintian --pedantic -I --tag-display-limit 0 "$changes" 2>&1 || true)
    echo "$report"
    if grep -E '^(E|W):|hardening' <<<"$report"; then fail "lintian reports the tags above"; fi
    echo "lintian --pedantic: no error, warning or hardening tag"
    ;;
*)
    echo "usage: $0 build SOURCE_DIR OUT | contents OUT | lintian OUT" >&2
    exit 2
    ;;
esac
