#!/usr/bin/env bash
# Asks a shell what it completes for belmarin-cli and compares with a table.
#   check-completions.sh bash|zsh|fish COMPLETION_FILE SCRATCH
# SCRATCH is a private folder below the build tree for the --temp-dir cases.
# Exits 77 (skipped, with the reason) when the shell is missing, or zsh
# has no terminal to complete at.
set -euo pipefail

shell=$1 file=$2 scratch=$(realpath -m "$3")
here=$(dirname "$(realpath "$0")")
skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAILED: $*"; status=1; }

command -v "$shell" >/dev/null || skip "$shell is not installed"
# zsh completes only at a terminal: it is given a pseudo-terminal, which a
# chroot without /dev/pts, as package builders make, cannot open.
if [ "$shell" = zsh ]; then
    said=$(zsh -f -c 'zmodload zsh/zpty && zpty probe true && zpty -d probe' 2>&1) ||
        skip "no pseudo-terminal can be opened here for zsh: $said"
fi
rm -rf "$scratch"
mkdir -p "$scratch/alpha" "$scratch/alps"
touch "$scratch/alpine.txt"
trap 'rm -rf "$scratch"' EXIT

# Completions of LINE (the last word is the one being completed), one a line,
# without descriptions or a folder's closing slash.
complete_line() {
    local line=$1
    case $shell in
    bash)
        bash --norc --noprofile -c '
            source /usr/share/bash-completion/bash_completion
            source "$1"
            line=$2
            COMP_LINE=$line COMP_POINT=${#line}
            read -ra COMP_WORDS <<<"$line"
            [[ $line == *" " ]] && COMP_WORDS+=("")
            COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
            COMPREPLY=()
            _belmarin_cli belmarin-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
            printf "%s\n" "${COMPREPLY[@]}"' _ "$file" "$line"
        ;;
    fish)
        fish --no-config -c 'source $argv[1]; complete -C $argv[2]' "$file" "$line"
        ;;
    zsh)
        zsh -f "$here/zsh-complete.zsh" "$scratch/functions" "$line" | grep -o '<<[^>]*>>' | sed 's/^<<//; s/>>$//' || true
        ;;
    esac | cut -f1 | sed 's:/$::'
}

status=0
case $shell in
bash)
    [ -r /usr/share/bash-completion/bash_completion ] || skip "bash-completion is not installed"
    registered=$(bash --norc --noprofile -c 'source /usr/share/bash-completion/bash_completion; source "$1"; complete -p belmarin-cli' _ "$file" 2>&1 || true)
    [ "$registered" = "complete -F _belmarin_cli belmarin-cli" ] || fail "bash registers: $registered"
    ;;
zsh)
    # compinit finds the function by its #compdef line.
    dir=$scratch/functions
    mkdir -p "$dir"
    cp "$file" "$dir/"
    found=$(zsh -f -c 'fpath=("$1" $fpath); autoload -Uz compinit; compinit -u -D; print -r -- $_comps[belmarin-cli]' _ "$dir")
    [ "$found" = _belmarin-cli ] || fail "compinit gives belmarin-cli '$found'"
    ;;
esac

# line | words that must be offered | words that must not
cases=(
    "belmarin-cli |scan list clean|--json --dry-run"
    "belmarin-cli c|clean|scan list"
    "belmarin-cli -|--temp-dir --version --help|--json --dry-run"
    "belmarin-cli scan --|--json --temp-dir|--keep --whole --null --version"
    "belmarin-cli list -|-0 --null|--dry-run --json"
    "belmarin-cli clean --|--dry-run --verbose --json --older-than --default-older-than --keep --whole --temp-dir|--null --version"
    "belmarin-cli --temp-dir $scratch/al|$scratch/alpha $scratch/alps|$scratch/alpine.txt"
    "belmarin-cli clean --temp-dir $scratch/al|$scratch/alpha $scratch/alps|$scratch/alpine.txt --dry-run"
    "belmarin-cli clean --older-than |_|scan --dry-run $scratch/alpha"
)
for case in "${cases[@]}"; do
    IFS='|' read -r line wanted unwanted <<<"$case"
    offered=$(complete_line "$line")
    # zsh offers the last part of a path only.
    [ "$shell" = zsh ] && { wanted=$(for w in $wanted; do echo "${w##*/}"; done); unwanted=$(for w in $unwanted; do echo "${w##*/}"; done); }
    for word in $wanted; do
        [ "$word" = _ ] && continue
        grep -qxF -- "$word" <<<"$offered" || fail "'$line' does not offer $word (offers: $(echo $offered))"
    done
    for word in $unwanted; do
        if grep -qxF -- "$word" <<<"$offered"; then fail "'$line' offers $word"; fi
    done
done
[ $status -eq 0 ] && echo "$shell: ${#cases[@]} cases completed as expected"
exit $status
