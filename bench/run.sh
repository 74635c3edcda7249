#!/usr/bin/env bash
# Measures open and save of synthetic registers of 10^4, 10^5 and 10^6 records against the
# time iconv needs to read the same file, and checks the figures against their goals.
#
#   bench/run.sh
#   VERITAN_BENCH_1M=/var/tmp/r1m.diplom bench/run.sh   # keep the 10^6 register for reuse
#   VERITAN_BENCH_SIZES="10000 100000" bench/run.sh     # fewer sizes
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/bench/common.sh"
sizes=${VERITAN_BENCH_SIZES:-"10000 100000 1000000"}

work=$(mktemp -d "${TMPDIR:-/tmp}/veritan-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Error.txt of the open command lands in the current folder.
cd "$work"

# Each save starts from an untouched copy, so the ".temp" copy is always made anew.
fresh_copy() {
    rm -f "$work/copy.diplom" "$work/copy.diplom.temp"
    cp "$register" "$work/copy.diplom"
}

register_for() {
    local n=$1 path=$work/r$1.diplom
    if [[ $n == 1000000 && -n ${VERITAN_BENCH_1M:-} ]]; then
        path=$VERITAN_BENCH_1M
        [[ -s $path ]] && { echo "$path"; return; }
    fi
    local dups=$((n / 10000 > 5 ? n / 10000 : 5))
    "$bin/gen_register" --records "$n" --duplicates "$dups" --files "$files" --out "$path" \
        --seed "$seed" --last-needle "$needle" >&2
    echo "$path"
}

# The cost of starting up and loading the reference files, which small registers are dominated by.
printf '<Список выданных документов>\r\n' | iconv -f UTF-8 -t CP1251 >"$work/empty.diplom"
before_each=
measure "$bin/veritan-cli" --files "$files" open "$work/empty.diplom"
empty_ms=$best_ms
empty_kb=$best_kb

gui=$bin/bench_gui_open
declare -A R
for n in $sizes; do
    register=$(register_for "$n")
    bytes=$(stat -c %s "$register")
    R[$n,bytes]=$bytes

    before_each=
    measure iconv -f CP1251 -t UTF-8 "$register"
    R[$n,iconv]=$best_ms

    measure "$bin/veritan-cli" --files "$files" open "$register"
    R[$n,open]=$best_ms
    R[$n,open_kb]=$best_kb

    before_each=fresh_copy
    measure "$bin/veritan-cli" --files "$files" save "$work/copy.diplom"
    R[$n,save]=$best_ms
    R[$n,save_kb]=$best_kb
    before_each=

    if [[ -x $gui ]]; then
        # The program prints its own figures; keep the best of each over the runs.
        gui_open= gui_search=
        for ((k = 0; k < runs; k++)); do
            QT_QPA_PLATFORM=offscreen /usr/bin/time -f '%M' -o "$work/time.txt" \
                "$gui" "$files" "$register" "$needle" >"$work/out.txt" 2>"$work/err.txt" || {
                echo "failed: $gui" >&2
                cat "$work/err.txt" >&2
                exit 1
            }
            o=$(grep -o 'open_ms=[0-9.]*' "$work/out.txt" | cut -d= -f2)
            s=$(grep -o 'search_last_ms=[0-9.]*' "$work/out.txt" | cut -d= -f2)
            kb=$(tail -n 1 "$work/time.txt")
            gui_open=$(awk -v a="$o" -v b="${gui_open:-}" 'BEGIN { print (b == "" || a < b) ? a : b }')
            gui_search=$(awk -v a="$s" -v b="${gui_search:-}" 'BEGIN { print (b == "" || a < b) ? a : b }')
            if [[ -z ${gui_kb:-} || $kb -lt $gui_kb ]]; then gui_kb=$kb; fi
        done
        R[$n,gui_open]=$gui_open
        R[$n,gui_search]=$gui_search
        R[$n,gui_kb]=$gui_kb
        unset gui_kb
    fi
done

echo
echo "Veritan benchmark: best of $runs runs, times in ms, sizes in MB (10^6 bytes)"
echo "  iconv:  iconv -f CP1251 -t UTF-8 FILE > /dev/null"
echo "  open:   veritan-cli --files $files open FILE"
echo "  save:   veritan-cli --files $files save COPY   (fresh copy each run)"
[[ -x $gui ]] && echo "  window: QT_QPA_PLATFORM=offscreen $gui $files FILE $needle"
echo "  open of a register without records: $empty_ms ms, peak RSS $(awk -v k="$empty_kb" \
    'BEGIN { printf "%.1f", k * 1024 / 1e6 }') MB"
echo
mb() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1e6 }'; }
printf '%9s %8s %7s %7s %7s %9s %9s %9s %8s' \
    records file_MB iconv open save open/icv save/icv open_MB save_MB
printf ' %9s %9s\n' peak/file save/file
for n in $sizes; do
    b=${R[$n,bytes]}
    printf '%9s %8s %7s %7s %7s %9s %9s %9s %8s' "$n" "$(mb "$b")" "${R[$n,iconv]}" \
        "${R[$n,open]}" "${R[$n,save]}" "$(ratio "${R[$n,open]}" "${R[$n,iconv]}")" \
        "$(ratio "${R[$n,save]}" "${R[$n,iconv]}")" "$(mb $((R[$n,open_kb] * 1024)))" \
        "$(mb $((R[$n,save_kb] * 1024)))"
    printf ' %9s %9s\n' "$(ratio $((R[$n,open_kb] * 1024)) "$b")" \
        "$(ratio $((R[$n,save_kb] * 1024)) "$b")"
done
if [[ -x $gui ]]; then
    echo
    printf '%9s %9s %9s %10s %9s %9s\n' records win_open win/icv search_ms win_MB win/file
    for n in $sizes; do
        printf '%9s %9s %9s %10s %9s %9s\n' "$n" "${R[$n,gui_open]}" \
            "$(ratio "${R[$n,gui_open]}" "${R[$n,iconv]}")" "${R[$n,gui_search]}" \
            "$(mb $((R[$n,gui_kb] * 1024)))" "$(ratio $((R[$n,gui_kb] * 1024)) "${R[$n,bytes]}")"
    done
fi

echo
echo "Goals (each size; scaling between neighbouring sizes):"
goal() { printf '  %-52s %8s  %s\n' "$1" "$2" "$(verdict "$2" "$3")"; }
for n in $sizes; do
    b=${R[$n,bytes]}
    goal "$n: open <= 0.75 x iconv" "$(ratio "${R[$n,open]}" "${R[$n,iconv]}")" 0.75
    goal "$n: open peak RSS <= 3 x file" "$(ratio $((R[$n,open_kb] * 1024)) "$b")" 3
    goal "$n: save <= 1.5 x iconv" "$(ratio "${R[$n,save]}" "${R[$n,iconv]}")" 1.5
    if [[ -x $gui ]]; then
        goal "$n: window open <= 3 x iconv" "$(ratio "${R[$n,gui_open]}" "${R[$n,iconv]}")" 3
        goal "$n: window peak RSS <= 5 x file" "$(ratio $((R[$n,gui_kb] * 1024)) "$b")" 5
        goal "$n: search of the last row <= 1000 ms" "${R[$n,gui_search]}" 1000
    fi
done
prev=
for n in $sizes; do
    if [[ -n $prev ]]; then
        for what in open save ${gui:+gui_open}; do
            [[ $what == gui_open && ! -x $gui ]] && continue
            goal "$prev -> $n records: ${what/gui_open/window open} time <= 12 x" \
                "$(ratio "${R[$n,$what]}" "${R[$prev,$what]}")" 12
        done
    fi
    prev=$n
done
