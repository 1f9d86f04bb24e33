# bash completion for qk: subcommands, options, selector letters of the set
# QK_x variables, *.LB files, and the item labels after `qk run`.

_qk_library_words() {
  local v
  for v in $(compgen -v QK_); do
    [ ${#v} -eq 4 ] && printf '%s\n' "${v#QK_}"
  done
}

_qk() {
  local cur=${COMP_WORDS[COMP_CWORD]} cmd=${COMP_WORDS[1]} i lib=
  COMPREPLY=()
  if [ "$COMP_CWORD" -eq 1 ]; then
    COMPREPLY=($(compgen -W "check edit list run add import --window --help --version" -- "$cur"))
    COMPREPLY+=($(compgen -W "$(_qk_library_words)" -- "$cur"))
    COMPREPLY+=($(compgen -f -X '!*.[Ll][Bb]' -- "$cur") $(compgen -d -- "$cur"))
    return
  fi
  case $cur in
    -*)
      case $cmd in
        list) COMPREPLY=($(compgen -W "--format --help" -- "$cur")) ;;
        run) COMPREPLY=($(compgen -W "--dry-run --help" -- "$cur")) ;;
        add) COMPREPLY=($(compgen -W "--page --label --editor --help" -- "$cur")) ;;
        import) COMPREPLY=($(compgen -W "--into --force --lossy --desktop --help" -- "$cur")) ;;
        *) COMPREPLY=($(compgen -W "--help" -- "$cur")) ;;
      esac
      return ;;
  esac
  case ${COMP_WORDS[COMP_CWORD-1]} in
    --format) COMPREPLY=($(compgen -W "text tsv json" -- "$cur")); return ;;
    --page) COMPREPLY=($(compgen -W "1 2 3 4 5 6 7 8 9 10" -- "$cur")); return ;;
    --label) return ;;
    --into) COMPREPLY=($(compgen -f -X '!*.[Ll][Bb]' -- "$cur") $(compgen -d -- "$cur")); return ;;
  esac
  if [ "$cmd" = run ]; then
    # The library named before the item, if any.
    for ((i = 2; i < COMP_CWORD; i++)); do
      case ${COMP_WORDS[i]} in
        -*) ;;
        ?:*|*/*|*.[Ll][Bb]) lib=${COMP_WORDS[i]} ;;
        *) return ;;  # the item is there: its parameters are the item's own
      esac
    done
    local IFS=$'\n'
    COMPREPLY=($(compgen -W "$(qk list $lib --format tsv 2>/dev/null | cut -f1)" -- "$cur"))
    [ -z "$lib" ] && COMPREPLY+=($(compgen -f -X '!*.[Ll][Bb]' -- "$cur"))
    return
  fi
  case $cmd in
    import) COMPREPLY=($(compgen -f -- "$cur")) ;;
    check|edit|list|add)
      COMPREPLY=($(compgen -W "$(_qk_library_words)" -- "$cur"))
      COMPREPLY+=($(compgen -f -X '!*.[Ll][Bb]' -- "$cur") $(compgen -d -- "$cur")) ;;
  esac
}

complete -F _qk qk
