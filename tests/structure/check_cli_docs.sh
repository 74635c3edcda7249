#!/usr/bin/env bash
# Fails when the manual page or the bash completion of veritan-cli falls behind the program:
# every command and option that "veritan-cli --help" names has its line in the manual page's
# synopsis and its entry under COMMANDS or OPTIONS, and the completion offers it; the completion
# offers each argument the files it takes. Needs bash-completion (its _init_completion and
# _filedir).
#
#   check_cli_docs.sh VERITAN-CLI MANPAGE COMPLETION
set -euo pipefail
[ $# = 3 ] || { echo "usage: check_cli_docs.sh VERITAN-CLI MANPAGE COMPLETION" >&2; exit 2; }
cli=$1
completion=$(readlink -f "$3")
# The manual page with "\-" as "-" and without font changes, so that names read as typed.
man=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$2")
bash_completion=/usr/share/bash-completion/bash_completion
[ -f "$bash_completion" ] || { echo "bash-completion is not installed"; exit 1; }

status=0
fault() { echo "$*"; status=1; }

# --- what --help names --------------------------------------------------------------------------
help=$("$cli" --help)
declare -A command_options=() # command -> its options, as "--help" shows them
commands=()
while IFS= read -r line; do
  [[ $line =~ ^\ \ ([a-z][a-z-]*)(\ |$) ]] || continue
  command=${BASH_REMATCH[1]}
  commands+=("$command")
  command_options[$command]=$(grep -o -- '--[a-z-]*' <<<"$line" | tr '\n' ' ' || true)
done <<<"$help"
global_options=$(grep -oE -- '^  --[a-z-]+' <<<"$help" | tr -d ' ' | tr '\n' ' ')
[ ${#commands[@]} -gt 0 ] || fault "veritan-cli --help names no command"

# --- the manual page ----------------------------------------------------------------------------
section() { # the lines of a section of the manual page
  awk -v name="$1" '/^\.SH / { on = ($2 == name) ; next } on' <<<"$man"
}
# The tag lines of a section's entries: the line after each ".TP".
tags() { section "$1" | awk 'after { print; after = 0 } /^\.TP/ { after = 1 }'; }
synopsis=$(section SYNOPSIS)
command_tags=$(tags COMMANDS)
option_tags=$(tags OPTIONS)
# The line after an option's tag: the commands it belongs to, as "(merge, import)".
option_scope() {
  section OPTIONS | awk -v opt="$1" '
    take { print; exit }
    prev ~ /^\.TP/ && (" " $0 " ") ~ ("[ \"]" opt "[ \",=]") { take = 1 }
    { prev = $0 }'
}
has_word() { [[ " $2 " =~ [\ \"]$1[\ \",=] ]]; }

for command in "${commands[@]}"; do
  grep -qxE "\.B $command" <<<"$synopsis" || fault "man: no synopsis line for $command"
  tag=$(grep -E "^\.B[IR]? \"?${command}[ \"]" <<<"$command_tags" || true)
  [ -n "$tag" ] || fault "man: no entry under COMMANDS for $command"
  for option in ${command_options[$command]}; do
    has_word "$option" "$tag" || fault "man: the entry of $command lacks $option"
    scope=$(option_scope "$option")
    [ -n "$scope" ] || fault "man: no entry under OPTIONS for $option"
    has_word "$command" "$scope" || fault "man: the entry of $option does not name $command"
  done
done
for option in $global_options; do
  grep -qE "(^|[ \"])$option([ \",=]|$)" <<<"$option_tags" ||
    fault "man: no entry under OPTIONS for $option"
done

# --- the completion -----------------------------------------------------------------------------
# Each case runs in a bash of its own with bash-completion and the completion loaded, in a folder
# holding one file of each kind.
files=$(mktemp -d)
trap 'rm -rf "$files"' EXIT
mkdir "$files/sub"
touch "$files"/{reg.diplom,exch.xml,old.tarvik,t.xlsx,t.ods,t.xls,t.csv,map.txt,notes.doc}

# complete WORD...: what the completion offers for the last word, sorted, on one line. Words are
# split at "=" as bash splits them for a completion.
complete_words() {
  (
    cd "$files"
    # shellcheck disable=SC1090
    source "$bash_completion" >/dev/null 2>&1
    # shellcheck disable=SC1090
    source "$completion"
    words=(veritan-cli)
    for w in "$@"; do
      if [[ $w == --*=* ]]; then
        words+=("${w%%=*}" "=")
        [ -n "${w#*=}" ] && words+=("${w#*=}")
      else
        words+=("$w")
      fi
    done
    COMP_WORDS=("${words[@]}")
    COMP_CWORD=$((${#words[@]} - 1))
    COMP_LINE="veritan-cli $*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _veritan_cli veritan-cli "${words[COMP_CWORD]}" "${words[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'
  )
}
offered=$(complete_words "")
for command in "${commands[@]}"; do
  has_word "$command" "$offered" || fault "completion: no command $command (offers: $offered)"
done
offered=$(complete_words "--")
for option in $global_options; do
  has_word "$option" "$offered" || fault "completion: no option $option (offers: $offered)"
done
for command in "${commands[@]}"; do
  offered=$(complete_words "$command" "--")
  for option in ${command_options[$command]} --help; do
    has_word "$option" "$offered" || fault "completion: $command offers no $option ($offered)"
  done
done

# The files offered: the words typed, the last one being completed ("" for a new word), and the
# names offered. Folders are always offered, to go into.
cases=(
  "open|exch.xml reg.diplom sub"
  "check|exch.xml reg.diplom sub"
  "--files sub save|exch.xml reg.diplom sub"
  "--files=sub stats|exch.xml reg.diplom sub"
  "open reg.diplom|"
  "import|old.tarvik sub"
  "import --school A=1|old.tarvik sub"
  "merge|"
  "merge result|exch.xml old.tarvik reg.diplom sub"
  "merge --school A=1 result reg.diplom|exch.xml old.tarvik reg.diplom sub"
  "import-table|sub t.csv t.ods t.xls t.xlsx"
  "import-table t.xlsx|exch.xml reg.diplom sub"
  "import-table --map map.txt t.csv|exch.xml reg.diplom sub"
  "import-table --rejected=bad.csv t.csv|exch.xml reg.diplom sub"
  "import-table t.csv reg.diplom|"
  "import-table --map|map.txt sub"
  "import-table t.csv reg.diplom --map=|map.txt sub"
  "import-table --rejected|sub t.csv t.ods t.xlsx"
  "import-table t.ods reg.diplom --rejected=|sub t.csv t.ods t.xlsx"
  "export-table|exch.xml reg.diplom sub"
  "export-table reg.diplom|sub t.csv t.ods t.xlsx"
  "--files sub export-table exch.xml|sub t.csv t.ods t.xlsx"
  "export-table reg.diplom t.csv|"
)
for c in "${cases[@]}"; do
  expected=${c#*|}
  typed=${c%%|*}
  read -ra words <<<"$typed"
  # A last word ending in "=" is being completed; otherwise a new word is.
  [[ ${words[-1]} == *= ]] || words+=("")
  offered=$(complete_words "${words[@]}")
  [ "$offered" = "$expected" ] ||
    fault "completion of \"veritan-cli $typed\": offers \"$offered\", expected \"$expected\""
done

exit $status
