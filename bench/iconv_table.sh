#!/usr/bin/env bash
# Prints the speed table of the program against iconv in one run: every command on a register
# of 10^6 records, the merge of ten registers of 10^5, the exported XML, the main window until
# its first rows are painted, the list sorted by each column, and 3 x 10^6 / 10^7 records.
# Each figure is a whole-process wall time, the best of $VERITAN_BENCH_RUNS runs (default 3),
# and each ratio is taken against iconv timed in the same runs, interleaved with the command.
#
#   bench/iconv_table.sh
#   VERITAN_BENCH_1M=/var/tmp/r1m.diplom bench/iconv_table.sh   # keep the 10^6 register
#   VERITAN_BENCH_LARGE="3000000" bench/iconv_table.sh            # scaling sizes (default 3e6 9e6)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/bench/common.sh"
# The generator makes at most 9 x 10^6 records (its document numbers run out beyond).
large=${VERITAN_BENCH_LARGE-"3000000 9000000"}
work=$(mktemp -d "${VERITAN_BENCH_DIR:-/var/tmp}/veritan-table.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
cli=("$bin/veritan-cli" --files "$files")
mb() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1e6 }'; }

make_register() { # records path [extra gen_register options]
    local n=$1 path=$2
    shift 2
    local dups=$((n / 10000 > 5 ? n / 10000 : 5))
    "$bin/gen_register" --records "$n" --duplicates "$dups" --files "$files" --out "$path" \
        --seed "$seed" --last-needle "$needle" "$@" >&2
}

# Times iconv of $icv_files and the command, one after the other, $runs times; sets icv_ms,
# cmd_ms (best wall times) and cmd_kb (least peak RSS of the command).
pair() {
    icv_ms= cmd_ms= cmd_kb=
    local k t0 ms kb f
    for ((k = 0; k < runs; k++)); do
        t0=$(now_ms)
        for f in "${icv_files[@]}"; do iconv -f CP1251 -t UTF-8 "$f" >/dev/null; done
        ms=$(($(now_ms) - t0))
        if [[ -z $icv_ms || $ms -lt $icv_ms ]]; then icv_ms=$ms; fi
        if [[ -n ${before_each:-} ]]; then $before_each; fi
        t0=$(now_ms)
        /usr/bin/time -f '%M' -o "$work/time.txt" "$@" >"$work/out.txt" 2>"$work/err.txt" || {
            echo "failed: $*" >&2
            cat "$work/err.txt" >&2
            exit 1
        }
        ms=$(($(now_ms) - t0))
        kb=$(tail -n 1 "$work/time.txt")
        if [[ -z $cmd_ms || $ms -lt $cmd_ms ]]; then cmd_ms=$ms; fi
        if [[ -z $cmd_kb || $kb -lt $cmd_kb ]]; then cmd_kb=$kb; fi
    done
}

rows=()
# row NAME COMMAND_MS ICONV_MS GOAL [PEAK_KB FILE_BYTES PEAK_GOAL]
row() {
    local r
    r=$(ratio "$2" "$3")
    local line
    line=$(printf '| %-44s | %8s | %8s | %6s x | <= %-5s %-6s |' "$1" "$2" "$3" "$r" "$4" \
        "$(verdict "$r" "$4")")
    if [[ -n ${5:-} ]]; then
        local p
        p=$(ratio $(($5 * 1024)) "$6")
        line+=$(printf ' %6s x file (<= %s %s) |' "$p" "$7" "$(verdict "$p" "$7")")
    fi
    rows+=("$line")
}

register=$work/r1m.diplom
if [[ -n ${VERITAN_BENCH_1M:-} && -s $VERITAN_BENCH_1M ]]; then
    cp "$VERITAN_BENCH_1M" "$register"
else
    make_register 1000000 "$register"
    [[ -n ${VERITAN_BENCH_1M:-} ]] && cp "$register" "$VERITAN_BENCH_1M"
fi
bytes=$(stat -c %s "$register")
icv_files=("$register")

pair "${cli[@]}" open "$register"
iconv_ms=$icv_ms
row "veritan-cli open (10^6)" "$cmd_ms" "$icv_ms" 0.3 "$cmd_kb" "$bytes" 2

fresh_copy() {
    rm -f "$work/copy.diplom" "$work/copy.diplom.temp"
    cp "$register" "$work/copy.diplom"
}
before_each=fresh_copy
pair "${cli[@]}" save "$work/copy.diplom"
before_each=
row "veritan-cli save (10^6)" "$cmd_ms" "$icv_ms" 1.2 "$cmd_kb" "$bytes" 3
rm -f "$work/copy.diplom" "$work/copy.diplom.temp"

pair "${cli[@]}" export "$register"
row "veritan-cli export (10^6)" "$cmd_ms" "$icv_ms" 1.5
export_file=$work/Export_r1m.xml
[[ -s $export_file ]] || { echo "no $export_file" >&2; exit 1; }

pair "${cli[@]}" stats "$register"
row "veritan-cli stats (10^6)" "$cmd_ms" "$icv_ms" 0.35

pair "${cli[@]}" open "$export_file"
grep -q "Записей: 1000000\$" "$work/out.txt" || { echo "reading $export_file failed" >&2; exit 1; }
row "open of the exported XML ($(mb "$(stat -c %s "$export_file")") MB)" "$cmd_ms" "$icv_ms" 1.3
rm -f "$export_file"

sources=()
for ((k = 0; k < 10; k++)); do
    fmt=diplom
    ((k == 9)) && fmt=tarvik
    src=$work/m$k.$fmt
    "$bin/gen_register" --records 100000 --duplicates 0 --files "$files" --out "$src" \
        --seed $((seed + 1 + k)) --format "$fmt" --first-number $((1000000 + k * 100000)) >&2
    sources+=("$src")
done
icv_files=("${sources[@]}")
remove_result() { rm -f "$work/merged.diplom" "$work/Error.txt"; }
before_each=remove_result
pair "${cli[@]}" merge merged "${sources[@]}"
before_each=
[[ $(wc -l <"$work/merged.diplom") == 1000000 ]] || { echo "merge lost lines" >&2; exit 1; }
row "veritan-cli merge, 10 x 10^5 (iconv of all ten)" "$cmd_ms" "$icv_ms" 1.0
rm -f "${sources[@]}" "$work/merged.diplom"

icv_files=("$register")
if [[ -x $bin/bench_gui_open ]]; then
    # The window's own figure: from the open command until the first rows are painted.
    gui_ms=
    for ((k = 0; k < runs; k++)); do
        QT_QPA_PLATFORM=offscreen "$bin/bench_gui_open" "$files" "$register" "$needle" \
            >"$work/out.txt" 2>"$work/err.txt" || { cat "$work/err.txt" >&2; exit 1; }
        o=$(grep -o 'open_ms=[0-9]*' "$work/out.txt" | cut -d= -f2)
        if [[ -z $gui_ms || $o -lt $gui_ms ]]; then gui_ms=$o; fi
    done
    row "main window: open until first rows painted" "$gui_ms" "$iconv_ms" 0.5
fi

if [[ -x $bin/bench_sort ]]; then
    "$bin/bench_sort" "$files" "$register" "$runs" >"$work/sort.txt"
    worst=$(awk -F'[= ]' '{ if ($4 > w) { w = $4; c = $2 } } END { print w " " c }' "$work/sort.txt")
    num=$(grep '^column=10 ' "$work/sort.txt" | sed 's/.*ms=\([0-9]*\).*/\1/')
    rows+=("$(printf '| %-44s | %8s | %8s | %8s | <= 300 ms %-4s |' \
        "sort 10^6 rows by document number" "$num" - - "$(verdict "$num" 300)")")
    rows+=("$(printf '| %-44s | %8s | %8s | %8s | <= 300 ms %-4s |' \
        "sort 10^6 rows, slowest column (${worst#* })" "${worst% *}" - - \
        "$(verdict "${worst% *}" 300)")")
fi

open_1m=
for n in $large; do
    big=$work/r$n.diplom
    make_register "$n" "$big"
    icv_files=("$big")
    if [[ -z $open_1m ]]; then
        icv_files=("$register")
        pair "${cli[@]}" open "$register"
        open_1m=$cmd_ms
        icv_files=("$big")
    fi
    pair "${cli[@]}" open "$big"
    limit=$(awk -v n="$n" 'BEGIN { printf "%.1f", n / 1e6 * 1.1 }')
    rows+=("$(printf '| %-44s | %8s | %8s | %6s x | x %s of 10^6 (%s ms): %-4s | peak %s MB |' \
        "veritan-cli open ($n)" "$cmd_ms" "$icv_ms" "$(ratio "$cmd_ms" "$icv_ms")" "$limit" \
        "$open_1m" "$(verdict "$(ratio "$cmd_ms" "$open_1m")" "$limit")" \
        "$(mb $((cmd_kb * 1024)))")")
    if [[ $n == "${large##* }" && $n -gt 3000000 ]]; then
        cp "$big" "$work/big.diplom"
        runs_saved=$runs runs=1
        pair "${cli[@]}" save "$work/big.diplom"
        rows+=("$(printf '| %-44s | %8s | %8s | %6s x | peak %s MB |' "veritan-cli save ($n)" \
            "$cmd_ms" "$icv_ms" "$(ratio "$cmd_ms" "$icv_ms")" "$(mb $((cmd_kb * 1024)))")")
        rm -f "$work/big.diplom" "$work/big.diplom.temp"
        "$bin/gen_register" --records 100000 --duplicates 0 --files "$files" \
            --out "$work/extra.diplom" --seed 7 >&2
        remove_result() { rm -f "$work/merged.diplom" "$work/Error.txt"; }
        before_each=remove_result
        # Documents may repeat between the two: the merge then reports them and ends with 1.
        pair bash -c '"$@" || true' merge "${cli[@]}" merge merged "$big" "$work/extra.diplom"
        before_each=
        rows+=("$(printf '| %-44s | %8s | %8s | %6s x | peak %s MB |' \
            "veritan-cli merge ($n + 10^5)" "$cmd_ms" "$icv_ms" "$(ratio "$cmd_ms" "$icv_ms")" \
            "$(mb $((cmd_kb * 1024)))")")
        runs=$runs_saved
        rm -f "$work/merged.diplom" "$work/extra.diplom"
    fi
    rm -f "$big"
done

echo
echo "Veritan against iconv: best of $runs runs, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "  register of 10^6 records: $(mb "$bytes") MB; iconv -f CP1251 -t UTF-8 of it: $iconv_ms ms"
echo
printf '| %-44s | %8s | %8s | %8s | %s\n' "figure" "ms" "iconv ms" "ratio" "goal"
for r in "${rows[@]}"; do echo "$r"; done
