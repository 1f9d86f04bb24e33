# fish completion for qk: subcommands, options, selector letters of the set
# QK_x variables, *.LB files, and the item labels after `qk run`.

function __qk_libraries
    for v in (set --names | string match -r '^QK_.$')
        string sub -s 4 -- $v
    end
    __fish_complete_suffix .LB
    __fish_complete_suffix .lb
end

function __qk_items
    set -l words (commandline -opc)
    set -l lib
    for w in $words[3..-1]
        if string match -qr '^.:|/|\.[Ll][Bb]$' -- $w
            set lib $w
        end
    end
    qk list $lib --format tsv 2>/dev/null | string split -f1 \t
end

set -l commands check edit list run add import
complete -c qk -f
complete -c qk -n "not __fish_seen_subcommand_from $commands" -a check -d 'print what the menu reads differently'
complete -c qk -n "not __fish_seen_subcommand_from $commands" -a edit -d 'edit the library as UTF-8'
complete -c qk -n "not __fish_seen_subcommand_from $commands" -a list -d 'print the items of the library'
complete -c qk -n "not __fish_seen_subcommand_from $commands" -a run -d 'run one item'
complete -c qk -n "not __fish_seen_subcommand_from $commands" -a add -d 'add an item at the first free row'
complete -c qk -n "not __fish_seen_subcommand_from $commands" -a import -d 'make a library from what you have'
complete -c qk -n "not __fish_seen_subcommand_from $commands" -a '(__qk_libraries)'
complete -c qk -n "not __fish_seen_subcommand_from $commands" -l window -d 'the loop in a window'
complete -c qk -n "not __fish_seen_subcommand_from $commands" -l version -d 'version'
complete -c qk -l help -d 'usage'
complete -c qk -n '__fish_seen_subcommand_from check edit list add' -a '(__qk_libraries)'
complete -c qk -n '__fish_seen_subcommand_from list' -l format -x -a 'text tsv json' -d 'output format'
complete -c qk -n '__fish_seen_subcommand_from run' -l dry-run -d 'print the run batch, run nothing'
complete -c qk -n '__fish_seen_subcommand_from run' -a '(__qk_items)'
complete -c qk -n '__fish_seen_subcommand_from add' -l page -x -a '1 2 3 4 5 6 7 8 9 10' -d 'menu page'
complete -c qk -n '__fish_seen_subcommand_from add' -l label -x -d 'label'
complete -c qk -n '__fish_seen_subcommand_from add' -l editor -d 'add the editor item'
complete -c qk -n '__fish_seen_subcommand_from import' -l into -r -d 'library to write'
complete -c qk -n '__fish_seen_subcommand_from import' -l force -d 'overwrite, keeping a backup'
complete -c qk -n '__fish_seen_subcommand_from import' -l lossy -d 'write ? for characters without a Shift-JIS code'
complete -c qk -n '__fish_seen_subcommand_from import' -l desktop -d 'the installed applications'
complete -c qk -n '__fish_seen_subcommand_from import' -F
