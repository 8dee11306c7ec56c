# Completes LINE at an interactive zsh, as a Tab would, and prints each
# candidate offered as <<word>>.
#   zsh -f zsh-complete.zsh FUNCTION_DIR LINE
zmodload zsh/zpty
zpty shell zsh -f -i
zpty -w shell "PS1=''; fpath=(${(q)1} \$fpath); autoload -Uz compinit; compinit -u -D"
# Every candidate passes through compadd; print each before adding it.
zpty -w shell 'compadd() { local -a hits; builtin compadd -O hits "$@"; local hit; for hit in $hits; do print -r -- "<<$hit>>"; done; builtin compadd "$@" }'
zpty -w shell 'zstyle ":completion:*" list-prompt ""; zstyle ":completion:*" select-prompt ""; LISTMAX=10000'
# The markers are written split, so that the terminal's echo of what is
# typed, which comes before zle takes the terminal on a busy machine, never
# matches them: only the shell's own output does.
zpty -w shell 'print -r -- RE""ADY'
zpty -r shell _ '*READY*'
zpty -n -w shell "$2"$'\t'
# Ctrl-U drops the line; the marker says the completion's output is all in.
zpty -w shell $'\C-u''print -r -- DO""NE'
zpty -r shell output '*DONE*'
print -r -- ${output//$'\r'/}
zpty -d shell
