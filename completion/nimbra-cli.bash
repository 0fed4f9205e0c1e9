# bash completion for nimbra-cli
_nimbra_cli()
{
    local cur prev
    _init_completion -s || return

    case $prev in
        --script | --log-file)
            _filedir
            return
            ;;
        --log-dir)
            _filedir -d
            return
            ;;
        --since | --only | --except | --version-days)
            return
            ;;
    esac
    [[ $cur == --*=* ]] && $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--no-new --no-subdirs --no-create-dirs --ask --ask-overwrite
            --since --only --except --log --log-dir --log-file --settings --new-destination --script
            --keep-versions --version-days --keep-going --verify --status
            -n --dry-run -v --verbose -y --yes -q --quiet -h --help --version' -- "$cur"))
        return
    fi
    _filedir -d
} && complete -F _nimbra_cli nimbra-cli
