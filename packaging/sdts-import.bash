# bash completion of sdts-import: the commands, each command's options as its own --help
# lists them (so they follow the program), the choices of --resampling and --progress, and
# file names elsewhere.
_sdts_import() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local program=${COMP_WORDS[0]} command= word i
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ $word != -* ]]; then
            command=$word
            break
        fi
    done
    if [[ -z $command ]]; then
        mapfile -t COMPREPLY < <(compgen -W "info import batch mosaic demo --help --version" -- "$cur")
        return
    fi
    local help
    help=$("$program" "$command" --help 2>/dev/null) || return
    # A choice list as the help gives it: "--resampling METHOD:{nearest,bilinear,...}".
    if [[ $prev == --* ]]; then
        local choices
        choices=$(sed -n "s/^ *${prev} [A-Z]*:{\\([^}]*\\)}.*/\\1/p" <<<"$help" | tr , ' ')
        if [[ -n $choices ]]; then
            mapfile -t COMPREPLY < <(compgen -W "$choices" -- "$cur")
            return
        fi
    fi
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(grep -oE -- '(^|,| )--?[a-z][a-z-]*' <<<"$help" |
            tr -d ', ' | sort -u)" -- "$cur")
        return
    fi
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -o filenames -F _sdts_import sdts-import
