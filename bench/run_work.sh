#!/usr/bin/env bash
# Measures working in a large register: the check of every record for what needs correcting
# (veritan-cli check, and the check alone on one thread and on all) against the time iconv needs
# to read the register, a keystroke in the filter box of the main window until the list is
# repainted, and the undo of a delete against the delete; checks the figures against their goals.
#
#   bench/run_work.sh
#   VERITAN_BENCH_1M=/var/tmp/r1m.diplom bench/run_work.sh   # keep the 10^6 register
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/bench/common.sh"
records=${VERITAN_BENCH_RECORDS:-1000000}
texts=${VERITAN_BENCH_FILTER_TEXTS:-"За ова $needle"}

work=$(mktemp -d "${TMPDIR:-/tmp}/veritan-work.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
cli=("$bin/veritan-cli" --files "$files")

# The large register, made as bench/run.sh makes it, so that VERITAN_BENCH_1M serves all three.
register=$work/r$records.diplom
kept=
[[ $records == 1000000 && -n ${VERITAN_BENCH_1M:-} ]] && kept=$VERITAN_BENCH_1M
if [[ -n $kept && -s $kept ]]; then
    cp "$kept" "$register"
else
    dups=$((records / 10000 > 5 ? records / 10000 : 5))
    "$bin/gen_register" --records "$records" --duplicates "$dups" --files "$files" \
        --out "$register" --seed "$seed" --last-needle "$needle"
    [[ -n $kept ]] && cp "$register" "$kept"
fi

echo "cores: $(nproc), load: $(cut -d' ' -f1-3 /proc/loadavg), register: $register ($((
    $(stat -c %s "$register") / 1000000)) MB)"

# check exits 1 when it finds records to correct, as the generated register has.
printf '%s\n' '"$@"; [ $? -le 1 ]' >"$work/found_or_none.sh"

measure iconv -f CP1251 -t UTF-8 "$register"
iconv_ms=$best_ms
measure "${cli[@]}" open "$register"
open_ms=$best_ms
measure sh "$work/found_or_none.sh" "${cli[@]}" check "$register"
check_cli_ms=$best_ms
findings=$(wc -l <"$work/out.txt")

"$bin/bench_check" "$files" "$register" "$runs" >"$work/check.txt"
check_1=$(sed -n 's/.*check_1_ms=\([0-9.]*\).*/\1/p' "$work/check.txt")
check_all=$(sed -n 's/.*check_all_ms=\([0-9.]*\).*/\1/p' "$work/check.txt")
threads=$(sed -n 's/.*threads=\([0-9]*\).*/\1/p' "$work/check.txt")

printf '\n%-44s %9s %8s\n' "" ms "x iconv"
printf '%-44s %9s %8s\n' "iconv -f CP1251 -t UTF-8" "$iconv_ms" 1.00
printf '%-44s %9s %8s\n' "veritan-cli open" "$open_ms" "$(ratio "$open_ms" "$iconv_ms")"
printf '%-44s %9s %8s\n' "veritan-cli check ($findings findings)" "$check_cli_ms" \
    "$(ratio "$check_cli_ms" "$iconv_ms")"
printf '%-44s %9s %8s\n' "the check alone, 1 thread" "$check_1" "$(ratio "$check_1" "$iconv_ms")"
printf '%-44s %9s %8s\n' "the check alone, $threads threads" "$check_all" \
    "$(ratio "$check_all" "$iconv_ms")"

echo
"$bin/bench_filter" "$files" "$register" $texts --runs "$runs"

echo
key_max=0
for text in $texts; do
    "$bin/bench_gui_filter" "$files" "$register" "$text" 2>/dev/null >"$work/filter.txt"
    grep -E '^(key|text|year|records|the same)' "$work/filter.txt"
    ms=$(sed -n 's/^filter_key_max_ms=//p' "$work/filter.txt")
    key_max=$(awk -v a="$key_max" -v b="$ms" 'BEGIN { print (b > a) ? b : a }')
done

echo
"$bin/bench_gui_undo" "$files" "$register" 9 2>/dev/null >"$work/undo.txt"
cat "$work/undo.txt"
delete_ms=$(sed -n 's/.*delete_median_ms=\([0-9.]*\).*/\1/p' "$work/undo.txt")
undo_ms=$(sed -n 's/.*undo_median_ms=\([0-9.]*\).*/\1/p' "$work/undo.txt")

echo
echo "goals:"
echo "  the check of all records <= 0.3 x iconv: $(ratio "$check_all" "$iconv_ms") $(verdict "$(ratio "$check_all" "$iconv_ms")" 0.3)"
echo "  a keystroke in the filter repaints within 100 ms: $key_max ms $(verdict "$key_max" 100)"
echo "  undo of a delete <= the delete: $undo_ms ms against $delete_ms ms $(verdict "$(ratio "$undo_ms" "$delete_ms")" 1.0)"
