#!/usr/bin/env bash
# A tool's manual page and bash completion offer exactly what its --help
# shows: the same options, the same commands, the same values of an option
# that takes one of a list. Each difference is named on its own line.
# Usage: help_coverage.sh TOOL MANUAL_PAGE COMPLETION_FILE
set -uo pipefail
tool=$1
page=$2
completion=$3
name=$(basename "$tool")
failures=0

fail() {
    echo "$name: $*" >&2
    failures=$((failures + 1))
}

if ! help=$("$tool" --help); then
    echo "$name: '$name --help' failed" >&2
    exit 1
fi

# Words like -x or --long-name that stand alone (not "re-encipher").
options_in() {
    grep -oE '(^|[^[:alnum:]-])--?[[:alnum:]][[:alnum:]-]*' | sed -E 's/^[^-]*//' | sort -u
}

# Lines with two spaces and then a word name commands ("  create   ...").
commands_in() {
    grep -E '^  [a-z][a-z0-9-]*( |$)' | awk '{print $1}' | sort -u
}

# The tag lines of the .TP entries under a .SH or .SS heading, without
# font changes and escapes: ".BI \-\-method " METHOD"" gives --method " METHOD".
page_tags() {
    awk -v want="$1" '
        /^\.S[HS] / { heading = $0; sub(/^\.S[HS] +"?/, "", heading); sub(/"$/, "", heading)
                      on = (tolower(heading) == tolower(want)); next }
        on && previous ~ /^\.TP/ { print }
        { previous = $0 }' "$page" |
        sed -E 's/\\f[BIRP]//g; s/\\-/-/g; s/^\.[A-Z]+ +//; s/"//g'
}

# What the completion offers for a command line whose last word is being
# completed, one candidate a line.
complete_line() {
    bash --norc --noprofile -c '
        source "$1" || exit 1
        shift
        COMP_WORDS=("$@")
        COMP_CWORD=$(($# - 1))
        COMP_LINE="$*"
        COMP_POINT=${#COMP_LINE}
        function=$(complete -p "$1" | sed -E "s/.* -F ([^ ]+) .*/\1/")
        "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@" | sed '/^$/d' | sort -u
}

# Reports what one list has and the other lacks, both ways.
compare() {
    local what=$1 expected=$2 found=$3 where=$4 item
    while read -r item; do
        fail "$what $item is in '$name --help' but missing from $where"
    done < <(comm -23 <(echo "$expected" | sed '/^$/d') <(echo "$found" | sed '/^$/d'))
    while read -r item; do
        fail "$what $item is in $where but not in '$name --help'"
    done < <(comm -13 <(echo "$expected" | sed '/^$/d') <(echo "$found" | sed '/^$/d'))
}

help_options=$(options_in <<<"$help")
compare option "$help_options" "$(page_tags OPTIONS | options_in)" \
    "the OPTIONS section of $(basename "$page")"
compare option "$help_options" "$(complete_line "$name" - | options_in)" \
    "the completion for '$name -' ($(basename "$completion"))"

help_commands=$(commands_in <<<"$help")
if [ -n "$help_commands" ]; then
    compare command "$help_commands" "$(page_tags Commands | awk '{print $1}' | sort -u)" \
        "the Commands list of $(basename "$page")"
    compare command "$help_commands" "$(complete_line "$name" FILE '')" \
        "the completion for '$name FILE ' ($(basename "$completion"))"
fi

# An option shown as "--option a|b|c" takes one of those values.
while read -r option values; do
    [ -n "$option" ] || continue
    listed=$(tr '|' '\n' <<<"$values" | sort -u)
    compare "value of $option:" "$listed" "$(complete_line "$name" "$option" '')" \
        "the completion for '$name $option '"
    for value in $listed; do
        grep -qE "^\.BR? $value( |$)|\\\\fB$value\\\\f" "$page" ||
            fail "value of $option: $value is in '$name --help' but not in bold in $(basename "$page")"
    done
done < <(grep -oE -- '--[a-z][a-z-]* [a-z]+(\|[a-z]+)+' <<<"$help" | sort -u)

if [ "$failures" -ne 0 ]; then
    echo "$name: $failures difference(s) between --help, $(basename "$page") and $(basename "$completion")" >&2
    exit 1
fi
echo "$name: --help, $(basename "$page") and $(basename "$completion") agree"
