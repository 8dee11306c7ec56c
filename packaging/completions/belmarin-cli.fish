# fish completion for belmarin-cli: commands, flags, and folders for --temp-dir.

set -l commands scan list clean
complete -c belmarin-cli -f

complete -c belmarin-cli -n "not __fish_seen_subcommand_from $commands" -a scan -d 'Count the subfolders, files and bytes'
complete -c belmarin-cli -n "not __fish_seen_subcommand_from $commands" -a list -d 'Print the files found, one path a line'
complete -c belmarin-cli -n "not __fish_seen_subcommand_from $commands" -a clean -d 'Delete the files found and the folders left empty'
complete -c belmarin-cli -n "not __fish_seen_subcommand_from $commands" -l version -d 'Print the version and exit'

complete -c belmarin-cli -l temp-dir -x -a '(__fish_complete_directories)' -d 'Work on DIR instead of the temporary folder'
complete -c belmarin-cli -l help -d 'Print the help and exit'

complete -c belmarin-cli -n '__fish_seen_subcommand_from scan clean' -l json -d 'One JSON object instead of text'
complete -c belmarin-cli -n '__fish_seen_subcommand_from list' -s 0 -l null -d 'End each path with NUL instead of a new line'
complete -c belmarin-cli -n '__fish_seen_subcommand_from clean' -l dry-run -d 'Say what would go; change nothing'
complete -c belmarin-cli -n '__fish_seen_subcommand_from clean' -s v -l verbose -d 'Name each entry kept, and why'
complete -c belmarin-cli -n '__fish_seen_subcommand_from clean' -l older-than -x -d 'Keep files changed or read within AGE'
complete -c belmarin-cli -n '__fish_seen_subcommand_from clean' -l default-older-than -x -d 'The same, where the settings set no MinimumAge'
complete -c belmarin-cli -n '__fish_seen_subcommand_from clean' -l keep -x -d 'Keep what matches PATTERN below the folder'
complete -c belmarin-cli -n '__fish_seen_subcommand_from clean' -l whole -x -d 'Delete a folder matching PATTERN only whole, or keep all of it'
complete -c belmarin-cli -n '__fish_seen_subcommand_from clean' -l max-size -x -d 'Then delete the oldest files kept for their age until SIZE is left'
complete -c belmarin-cli -n '__fish_seen_subcommand_from clean' -l max-size-older-than -x -d 'But none changed or read within AGE'
