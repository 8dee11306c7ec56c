# bash completion for belmarin-cli: commands, flags, and folders for --temp-dir.

_belmarin_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
        --temp-dir)
            _filedir -d
            return
            ;;
        --older-than | --default-older-than | --keep | --whole | --max-size | --max-size-older-than)
            # An age, a pattern or a size: nothing to offer.
            return
            ;;
    esac
    $split && return

    local command='' word
    for word in "${words[@]:1:cword-1}"; do
        case $word in
            scan | list | clean)
                command=$word
                break
                ;;
        esac
    done

    # --temp-dir belongs to the program, so it is also taken after a command.
    local flags
    case $command in
        scan) flags='--json --temp-dir --help' ;;
        list) flags='-0 --null --temp-dir --help' ;;
        clean) flags='--dry-run -v --verbose --json --older-than --default-older-than --keep --whole --max-size --max-size-older-than --temp-dir --help' ;;
        *) flags='--temp-dir --help --version' ;;
    esac
    if [[ -z $command && $cur != -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W 'scan list clean' -- "$cur")
    else
        mapfile -t COMPREPLY < <(compgen -W "$flags" -- "$cur")
    fi
}
complete -F _belmarin_cli belmarin-cli
