#!/usr/bin/env bash
# Measures the XML export, the reading of an exchange file, the statistics report and the merge
# of ten registers against the time iconv needs to read the same files, and checks the figures
# against their goals.
#
#   bench/run_exchange.sh
#   VERITAN_BENCH_1M=/var/tmp/r1m.diplom bench/run_exchange.sh   # keep the 10^6 register
#   VERITAN_BENCH_RECORDS=100000 bench/run_exchange.sh           # a smaller register
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/bench/common.sh"
records=${VERITAN_BENCH_RECORDS:-1000000}
merge_records=${VERITAN_BENCH_MERGE_RECORDS:-100000}

work=$(mktemp -d "${TMPDIR:-/tmp}/veritan-exchange.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Error.txt, the statistics report and the merge result land in the current folder.
cd "$work"

mb() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1e6 }'; }
cli=("$bin/veritan-cli" --files "$files")

# The large register, made as bench/run.sh makes it (so VERITAN_BENCH_1M serves both), and
# copied into the work folder: the export is written beside the register.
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
base=$(basename "$register" .diplom)
export_file=$work/Export_$base.xml

# Ten merge sources with disjoint document numbers and no planted duplicates; the last one is
# of the older format.
sources=()
for ((k = 0; k < 10; k++)); do
    fmt=diplom
    ((k == 9)) && fmt=tarvik
    src=$work/m$k.$fmt
    "$bin/gen_register" --records "$merge_records" --duplicates 0 --files "$files" --out "$src" \
        --seed $((seed + 1 + k)) --format "$fmt" --first-number $((1000000 + k * merge_records))
    sources+=("$src")
done

declare -A T M
before_each=

measure iconv -f CP1251 -t UTF-8 "$register"
T[iconv]=$best_ms
measure "${cli[@]}" open "$register"
T[open]=$best_ms M[open]=$best_kb
measure "${cli[@]}" export "$register"
T[export]=$best_ms M[export]=$best_kb
[[ -s $export_file ]] || { echo "no $export_file" >&2; exit 1; }
measure iconv -f CP1251 -t UTF-8 "$export_file"
T[iconv_xml]=$best_ms
measure "${cli[@]}" open "$export_file"
T[open_xml]=$best_ms M[open_xml]=$best_kb
grep -q "Записей: $records\$" "$work/out.txt" ||
    { echo "reading $export_file: $(cat "$work/out.txt")" >&2; exit 1; }
measure "${cli[@]}" stats "$register"
T[stats]=$best_ms M[stats]=$best_kb

iconv_sum=0
for src in "${sources[@]}"; do
    measure iconv -f CP1251 -t UTF-8 "$src"
    iconv_sum=$((iconv_sum + best_ms))
done
T[iconv_sum]=$iconv_sum
remove_result() { rm -f "$work/merged.diplom" "$work/Error.txt"; }
before_each=remove_result
measure "${cli[@]}" merge merged "${sources[@]}"
T[merge]=$best_ms M[merge]=$best_kb
before_each=
lines=$(wc -l <"$work/merged.diplom")
[[ $lines == $((10 * merge_records)) ]] ||
    { echo "merged.diplom holds $lines lines, not $((10 * merge_records))" >&2; exit 1; }

T[export_net]=$((T[export] - T[open]))
T[stats_net]=$((T[stats] - T[open]))
reg_bytes=$(stat -c %s "$register")
xml_bytes=$(stat -c %s "$export_file")
src_bytes=0
for src in "${sources[@]}"; do src_bytes=$((src_bytes + $(stat -c %s "$src"))); done

echo
echo "Veritan exchange benchmark: best of $runs runs, times in ms, sizes in MB (10^6 bytes)"
echo "  register FILE: $records records, $(mb "$reg_bytes") MB; Export_$base.xml $(mb "$xml_bytes") MB"
echo "  sources: 9 x $merge_records records .diplom + 1 x $merge_records records .tarvik," \
    "$(mb "$src_bytes") MB together"
echo "  iconv:      iconv -f CP1251 -t UTF-8 FILE > /dev/null"
echo "  open:       veritan-cli --files $files open FILE"
echo "  export:     veritan-cli --files $files export FILE"
echo "  open_xml:   veritan-cli --files $files open Export_$base.xml"
echo "  stats:      veritan-cli --files $files stats FILE"
echo "  merge:      veritan-cli --files $files merge merged m0.diplom ... m8.diplom m9.tarvik"
echo
printf '  %-34s %8s %9s\n' figure ms peak_MB
row() { printf '  %-34s %8s %9s\n' "$1" "$2" "${3:+$(mb $(($3 * 1024)))}"; }
row "iconv of FILE" "${T[iconv]}"
row "open FILE" "${T[open]}" "${M[open]}"
row "export FILE" "${T[export]}" "${M[export]}"
row "export - open" "${T[export_net]}"
row "iconv of Export_$base.xml" "${T[iconv_xml]}"
row "open Export_$base.xml" "${T[open_xml]}" "${M[open_xml]}"
row "stats FILE" "${T[stats]}" "${M[stats]}"
row "stats - open" "${T[stats_net]}"
row "iconv of the ten sources, summed" "${T[iconv_sum]}"
row "merge of the ten sources" "${T[merge]}" "${M[merge]}"

echo
echo "Goals (whole commands against iconv of FILE, merge against the sum of the sources' iconv):"
goal() { printf '  %-46s %8s  %s\n' "$1" "$2" "$(verdict "$2" "$3")"; }
goal "export <= 1.5 x iconv of FILE" "$(ratio "${T[export]}" "${T[iconv]}")" 1.5
goal "stats <= 0.35 x iconv of FILE" "$(ratio "${T[stats]}" "${T[iconv]}")" 0.35
goal "merge <= 1 x sum of iconv of the sources" "$(ratio "${T[merge]}" "${T[iconv_sum]}")" 1
goal "open Export xml <= 1.3 x iconv of FILE" "$(ratio "${T[open_xml]}" "${T[iconv]}")" 1.3
echo "The same less the open of FILE, the part of export and stats this benchmark is about:"
goal "export - open <= 1.2 x iconv of FILE" "$(ratio "${T[export_net]}" "${T[iconv]}")" 1.2
goal "stats - open <= 0.05 x iconv of FILE" "$(ratio "${T[stats_net]}" "${T[iconv]}")" 0.05
