#!/bin/sh
# Makes the golden files in expected/ again with the veritan-cli given:
#
#     tests/data/golden/remake.sh build/bin/veritan-cli
#
# Each command runs in a fresh folder holding a copy of input/, on the classifiers in Files/,
# exactly as app/tst_golden_outputs runs it. In what is kept, the run folder's path is written
# "<work>" and the date line of the statistics report is left out.
set -eu

[ $# -eq 1 ] || { echo "usage: $0 VERITAN_CLI" >&2; exit 2; }
cli=$(cd "$(dirname "$1")" && pwd -P)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd -P)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
date_line=$(printf 'Дата составления отчета: ' | iconv -f UTF-8 -t CP1251)

# make GOLDEN WRITTEN STATUS ARGS...: runs "veritan-cli --files Files ARGS..." and keeps the
# file WRITTEN of its folder as expected/GOLDEN; the run must end with STATUS.
make() {
    golden=$1 written=$2 status=$3
    shift 3
    run=$scratch/$golden
    mkdir "$run"
    cp "$here"/input/* "$run"/
    run=$(cd "$run" && pwd -P)
    ended=0
    (cd "$run" && "$cli" --files "$here/Files" "$@" >"$scratch/out" 2>&1) || ended=$?
    if [ "$ended" -ne "$status" ] || [ ! -f "$run/$written" ]; then
        echo "$golden: veritan-cli $* ended with $ended, $status expected; it said:" >&2
        cat "$scratch/out" >&2
        exit 1
    fi
    WORK=$run DATE=$date_line perl -0777 -pe \
        's/\Q$ENV{WORK}\E/<work>/g; s/^\Q$ENV{DATE}\E[^\n]*\n//mg' \
        "$run/$written" >"$here/expected/$golden"
    echo "expected/$golden"
}

mkdir -p "$here/expected"
make save.diplom register.diplom 0 save register.diplom
make save_Error.txt Error.txt 0 save register.diplom
make export.xml Export_register.xml 0 export register.diplom
make stats.txt 'Сводная информация по register.diplom.txt' 0 stats register.diplom
make merge.diplom merged.diplom 0 \
    merge --school 'Приозерный политех=6' merged a.diplom b.diplom old.tarvik e.xml
make merge_Error.txt Error.txt 1 merge refused a.diplom old.tarvik c.diplom d.tarvik
make import.diplom old.diplom 0 import --school 'Приозерный политех=6' old.tarvik
