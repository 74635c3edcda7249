#!/usr/bin/env bash
# Prints the speed table of the program against iconv in one run: every command on a register
# of 10^6 records with floors of its open and statistics (bench/floor_open), the merge of ten
# registers of 10^5, the exported XML and the main window's longest stall and wait for a ping's
# answer, each on all cores, on two and on one (taskset), then the main window until its first
# rows are painted, the list sorted by each column, and 3 x 10^6 / 9 x 10^6 records.
#
# The machine is shared: each figure is paired run by run with iconv -f CP1251 -t UTF-8 of the
# same file under the same cores, one right after the other, so both see the same load. A
# command's ratio is the median of its $VERITAN_BENCH_RUNS pairs (default 5), with the best pair
# beside it; its peak memory is the highest of its runs (/usr/bin/time -f %M) per file size.
#
#   bench/iconv_table.sh
#   VERITAN_BENCH_1M=/var/tmp/r1m.diplom bench/iconv_table.sh     # keep the 10^6 register
#   VERITAN_BENCH_CORES="0-14 0,1" bench/iconv_table.sh           # core sets (taskset lists)
#   VERITAN_BENCH_LARGE="3000000" bench/iconv_table.sh            # scaling sizes (default 3e6 9e6)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
export VERITAN_BENCH_RUNS=${VERITAN_BENCH_RUNS:-5}
source "$repo/bench/common.sh"
# The generator makes at most 9 x 10^6 records (its document numbers run out beyond).
large=${VERITAN_BENCH_LARGE-"3000000 9000000"}
all_cores="0-$(($(nproc) - 1))"
core_sets=${VERITAN_BENCH_CORES:-"$all_cores 0,1 0"}
work=$(mktemp -d "${VERITAN_BENCH_DIR:-/var/tmp}/veritan-table.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
cli=("$bin/veritan-cli" --files "$files")
mb() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1e6 }'; }
cores_of() { # a taskset list -> how many cores
    local n=0 part
    for part in ${1//,/ }; do
        if [[ $part == *-* ]]; then n=$((n + ${part#*-} - ${part%-*} + 1)); else n=$((n + 1)); fi
    done
    echo "$n"
}
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

make_register() { # records path [extra gen_register options]
    local n=$1 path=$2
    shift 2
    local dups=$((n / 10000 > 5 ? n / 10000 : 5))
    "$bin/gen_register" --records "$n" --duplicates "$dups" --files "$files" --out "$path" \
        --seed "$seed" --last-needle "$needle" "$@" >&2
}

# Times iconv of $icv_files and the command, one after the other, $runs times, both on the
# cores $cores; sets icv_ms, cmd_ms (best wall times), cmd_kb (least peak RSS) as the table's
# later rows use them, and the paired figures: med_ms, med_icv_ms, med_ratio, best_ratio and
# max_kb (the highest peak).
pair() {
    icv_ms= cmd_ms= cmd_kb= max_kb=0
    local k t0 ms ims kb f ratios=() cmds=() icvs=()
    for ((k = 0; k < runs; k++)); do
        # What earlier runs left for the disk to write (the export's half gigabyte) is written
        # now, outside the times: it would otherwise run beside the next pair on its cores.
        sync
        t0=$(now_ms)
        for f in "${icv_files[@]}"; do taskset -c "$cores" iconv -f CP1251 -t UTF-8 "$f" >/dev/null; done
        ims=$(($(now_ms) - t0))
        if [[ -z $icv_ms || $ims -lt $icv_ms ]]; then icv_ms=$ims; fi
        if [[ -n ${before_each:-} ]]; then $before_each; fi
        t0=$(now_ms)
        /usr/bin/time -f '%M' -o "$work/time.txt" taskset -c "$cores" "$@" >"$work/out.txt" \
            2>"$work/err.txt" || {
            echo "failed: $*" >&2
            cat "$work/err.txt" >&2
            exit 1
        }
        ms=$(($(now_ms) - t0))
        kb=$(tail -n 1 "$work/time.txt")
        if [[ -z $cmd_ms || $ms -lt $cmd_ms ]]; then cmd_ms=$ms; fi
        if [[ -z $cmd_kb || $kb -lt $cmd_kb ]]; then cmd_kb=$kb; fi
        if ((kb > max_kb)); then max_kb=$kb; fi
        ratios+=("$(ratio "$ms" "$ims")")
        cmds+=("$ms")
        icvs+=("$ims")
    done
    med_ratio=$(printf '%s\n' "${ratios[@]}" | median)
    best_ratio=$(printf '%s\n' "${ratios[@]}" | sort -n | head -n 1)
    med_ms=$(printf '%s\n' "${cmds[@]}" | median)
    med_icv_ms=$(printf '%s\n' "${icvs[@]}" | median)
}

rows=()
# row NAME GOAL [FILE_BYTES PEAK_GOAL]: the figures of the last pair.
row() {
    local line
    line=$(printf '| %-36s | %8s | %8s | %6s x | %6s x | <= %-4s %-6s |' "$1" "$med_ms" \
        "$med_icv_ms" "$med_ratio" "$best_ratio" "$2" "$(verdict "$med_ratio" "$2")")
    if [[ -n ${3:-} ]]; then
        local p
        p=$(ratio $((max_kb * 1024)) "$3")
        line+=$(printf ' %5s x (<= %s %s) |' "$p" "$4" "$(verdict "$p" "$4")")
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
sources=()
for ((k = 0; k < 10; k++)); do
    fmt=diplom
    ((k == 9)) && fmt=tarvik
    src=$work/m$k.$fmt
    "$bin/gen_register" --records 100000 --duplicates 0 --files "$files" --out "$src" \
        --seed $((seed + 1 + k)) --format "$fmt" --first-number $((1000000 + k * 100000)) >&2
    sources+=("$src")
done

fresh_copy() {
    rm -f "$work/copy.diplom" "$work/copy.diplom.temp"
    cp "$register" "$work/copy.diplom"
}
export_file=$work/Export_r1m.xml
remove_export() { rm -f "$export_file"; }
remove_result() { rm -f "$work/merged.diplom" "$work/Error.txt"; }
# The window's longest stall for each command, and under xvfb-run its longest wait for the answer
# to a _NET_WM_PING: the most of $runs runs of bench_gui_latency. Without xvfb-run the window is
# measured on the offscreen platform, which has no pings.
window_rows() {
    [[ -x $bin/bench_gui_latency ]] || return 0
    local k c ms
    local platform=(env QT_QPA_PLATFORM=offscreen)
    if command -v xvfb-run >/dev/null; then
        platform=(xvfb-run -a -s '-screen 0 1400x900x24' env QT_QPA_PLATFORM=xcb)
    fi
    declare -A stall=() ping=()
    for ((k = 0; k < runs; k++)); do
        # The X server too runs on $cores.
        taskset -c "$cores" "${platform[@]}" "$bin/bench_gui_latency" "$files" \
            "$register" "$needle" >"$work/out.txt" 2>"$work/err.txt" || {
            cat "$work/err.txt" >&2
            exit 1
        }
        while read -r line; do
            c=$(sed 's/command=\([a-z_]*\) .*/\1/' <<<"$line")
            ms=$(sed 's/.*longest_stall_ms=\([0-9]*\).*/\1/' <<<"$line")
            if [[ -z ${stall[$c]:-} || $ms -gt ${stall[$c]} ]]; then stall[$c]=$ms; fi
            [[ $line == *longest_ping_ms=* ]] || continue
            ms=$(sed 's/.*longest_ping_ms=\([0-9]*\).*/\1/' <<<"$line")
            if [[ -z ${ping[$c]:-} || $ms -gt ${ping[$c]} ]]; then ping[$c]=$ms; fi
        done <"$work/out.txt"
    done
    for c in open search_miss stats export save; do
        rows+=("$(printf '| %-36s | %8s | %8s | %8s | %8s | <= 100 ms %-4s |' \
            "window: longest stall, $c" "${stall[$c]}" - - - \
            "$(verdict "${stall[$c]}" 100)")")
        [[ -n ${ping[$c]:-} ]] || continue
        rows+=("$(printf '| %-36s | %8s | %8s | %8s | %8s | <= 100 ms %-4s |' \
            "window: longest ping, $c" "${ping[$c]}" - - - \
            "$(verdict "${ping[$c]}" 100)")")
    done
}

for cores in $core_sets; do
    n=$(cores_of "$cores")
    rows+=("$(printf '| %-36s |' "--- $n core(s) (taskset -c $cores) ---")")
    icv_files=("$register")
    pair "${cli[@]}" open "$register"
    row "veritan-cli open (10^6)" 0.3 "$bytes" 2
    if [[ -x $bin/floor_open ]]; then
        # The floors of the open at the same moments: what a plain program costs that only cuts
        # the records and hashes their keys, on the file mapped and on a copy of it.
        pair "$bin/floor_open" "$register"
        row "floor: the file mapped" 0.3 "$bytes" 2
        pair "$bin/floor_open" --copy "$register"
        row "floor: the file copied" 0.3 "$bytes" 2
    fi
    before_each=fresh_copy
    pair "${cli[@]}" save "$work/copy.diplom"
    before_each=
    row "veritan-cli save (10^6)" 0.8 "$bytes" 2
    rm -f "$work/copy.diplom" "$work/copy.diplom.temp"
    before_each=remove_export
    pair "${cli[@]}" export "$register"
    before_each=
    row "veritan-cli export, new name" "$([[ $n -le 2 ]] && echo 1.5 || echo 1.0)" "$bytes" 2
    pair "${cli[@]}" export "$register"
    row "veritan-cli export, replacing" "$([[ $n -le 2 ]] && echo 1.5 || echo 1.0)" "$bytes" 2
    pair "${cli[@]}" stats "$register"
    row "veritan-cli stats (10^6)" 0.35 "$bytes" 2
    if [[ -x $bin/floor_open ]]; then
        pair "$bin/floor_open" --copy --count "$register"
        row "floor: copied, combinations counted" 0.35 "$bytes" 2
    fi
    pair "${cli[@]}" open "$export_file"
    grep -q "Записей: 1000000\$" "$work/out.txt" || { echo "reading $export_file failed" >&2; exit 1; }
    row "open of the exported XML ($(mb "$(stat -c %s "$export_file")") MB)" 1.0 \
        "$(stat -c %s "$export_file")" 1
    icv_files=("${sources[@]}")
    before_each=remove_result
    pair "${cli[@]}" merge merged "${sources[@]}"
    before_each=
    [[ $(wc -l <"$work/merged.diplom") == 1000000 ]] || { echo "merge lost lines" >&2; exit 1; }
    row "merge 10 x 10^5 (iconv of all ten)" 0.6
    remove_result
    icv_files=("$register")
    window_rows
done
rm -f "$export_file"

# The rows below run on all cores, best of the runs.
cores=$all_cores
icv_files=("$register")
pair "${cli[@]}" open "$register"
iconv_ms=$icv_ms
open_1m=$cmd_ms
if [[ -x $bin/bench_gui_open ]]; then
    # The window's own figure: from the open command until the first rows are painted.
    gui_ms=
    for ((k = 0; k < runs; k++)); do
        QT_QPA_PLATFORM=offscreen "$bin/bench_gui_open" "$files" "$register" "$needle" \
            >"$work/out.txt" 2>"$work/err.txt" || { cat "$work/err.txt" >&2; exit 1; }
        o=$(grep -o 'open_ms=[0-9]*' "$work/out.txt" | cut -d= -f2)
        if [[ -z $gui_ms || $o -lt $gui_ms ]]; then gui_ms=$o; fi
    done
    rows+=("$(printf '| %-36s | %8s | %8s | %6s x | %8s | <= 0.5  %-6s |' \
        "window: open until first rows painted" "$gui_ms" "$iconv_ms" \
        "$(ratio "$gui_ms" "$iconv_ms")" - "$(verdict "$(ratio "$gui_ms" "$iconv_ms")" 0.5)")")
fi

if [[ -x $bin/bench_sort ]]; then
    "$bin/bench_sort" "$files" "$register" "$runs" >"$work/sort.txt"
    worst=$(awk -F'[= ]' '{ if ($4 > w) { w = $4; c = $2 } } END { print w " " c }' "$work/sort.txt")
    num=$(grep '^column=10 ' "$work/sort.txt" | sed 's/.*ms=\([0-9]*\).*/\1/')
    rows+=("$(printf '| %-36s | %8s | %8s | %8s | %8s | <= 300 ms %-4s |' \
        "sort 10^6 rows by document number" "$num" - - - "$(verdict "$num" 300)")")
    rows+=("$(printf '| %-36s | %8s | %8s | %8s | %8s | <= 300 ms %-4s |' \
        "sort 10^6 rows, slowest column (${worst#* })" "${worst% *}" - - - \
        "$(verdict "${worst% *}" 300)")")
fi

for n in $large; do
    big=$work/r$n.diplom
    make_register "$n" "$big"
    icv_files=("$big")
    pair "${cli[@]}" open "$big"
    limit=$(awk -v n="$n" 'BEGIN { printf "%.1f", n / 1e6 * 1.1 }')
    rows+=("$(printf '| %-36s | %8s | %8s | %6s x | x %s of 10^6 (%s ms): %-4s | peak %s MB |' \
        "veritan-cli open ($n)" "$cmd_ms" "$icv_ms" "$(ratio "$cmd_ms" "$icv_ms")" "$limit" \
        "$open_1m" "$(verdict "$(ratio "$cmd_ms" "$open_1m")" "$limit")" \
        "$(mb $((cmd_kb * 1024)))")")
    if [[ $n == "${large##* }" && $n -gt 3000000 ]]; then
        cp "$big" "$work/big.diplom"
        runs_saved=$runs runs=1
        pair "${cli[@]}" save "$work/big.diplom"
        rows+=("$(printf '| %-36s | %8s | %8s | %6s x | peak %s MB |' "veritan-cli save ($n)" \
            "$cmd_ms" "$icv_ms" "$(ratio "$cmd_ms" "$icv_ms")" "$(mb $((cmd_kb * 1024)))")")
        rm -f "$work/big.diplom" "$work/big.diplom.temp"
        "$bin/gen_register" --records 100000 --duplicates 0 --files "$files" \
            --out "$work/extra.diplom" --seed 7 >&2
        before_each=remove_result
        # Documents may repeat between the two: the merge then reports them and ends with 1.
        pair bash -c '"$@" || true' merge "${cli[@]}" merge merged "$big" "$work/extra.diplom"
        before_each=
        rows+=("$(printf '| %-36s | %8s | %8s | %6s x | peak %s MB |' \
            "veritan-cli merge ($n + 10^5)" "$cmd_ms" "$icv_ms" "$(ratio "$cmd_ms" "$icv_ms")" \
            "$(mb $((cmd_kb * 1024)))")")
        runs=$runs_saved
        rm -f "$work/merged.diplom" "$work/extra.diplom"
    fi
    rm -f "$big"
done

echo
echo "Veritan against iconv: $runs pairs a figure, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "  register of 10^6 records: $(mb "$bytes") MB; iconv -f CP1251 -t UTF-8 of it on all cores: $iconv_ms ms (best)"
echo "  ms and iconv ms: medians of the pairs; ratio: median of the pairs' ratios, best: the"
echo "  lowest; peak: the highest peak resident set of the runs, per size of the file read"
if command -v xvfb-run >/dev/null; then
    echo "  window: bench_gui_latency on xcb under xvfb-run; ping: the longest wait for the answer to a _NET_WM_PING"
else
    echo "  window: bench_gui_latency on the offscreen platform (no xvfb-run, so no pings)"
fi
echo
printf '| %-36s | %8s | %8s | %8s | %8s | %s\n' "figure" "ms" "iconv ms" "ratio" "best" "goal"
for r in "${rows[@]}"; do echo "$r"; done
