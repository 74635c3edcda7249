#!/usr/bin/env bash
# Measures the table import and export against iconv of the same data, timed in the same run,
# and against LibreOffice's headless conversion of the same table to CSV, and checks the goals
# of the import.
#
#   bench/run_tables.sh
#   VERITAN_BENCH_1M=/var/tmp/r1m.diplom bench/run_tables.sh   # keep the 10^6 register
#   VERITAN_BENCH_LO=0 bench/run_tables.sh                     # without LibreOffice
#
# The import table is the 10^5-record register exported by veritan-cli (".xlsx" and ".csv");
# LibreOffice (soffice, Debian package libreoffice-calc-nogui) converts that workbook to CSV for
# the comparison, and also makes a workbook of its own from the CSV, which is imported too.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/bench/common.sh"
import_records=${VERITAN_BENCH_IMPORT_RECORDS:-100000}
export_records=${VERITAN_BENCH_EXPORT_RECORDS:-1000000}
use_lo=${VERITAN_BENCH_LO:-1}
if [[ $use_lo == 1 ]] && ! command -v soffice >/dev/null; then
    echo "soffice not found (libreoffice-calc-nogui): LibreOffice left out" >&2
    use_lo=0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/veritan-tables.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
cli=("$bin/veritan-cli" --files "$files")
declare -A T M
runs_given=$runs
ratio3() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "-" }'; }

# LibreOffice with a profile folder of its own, made before the first timed run.
lo=(soffice -env:UserInstallation=file://"$work/lo-profile" --headless)
if [[ $use_lo == 1 ]]; then
    printf 'a\r\n' >"$work/warm.csv"
    "${lo[@]}" --convert-to xlsx --outdir "$work/lo-warm" "$work/warm.csv" >/dev/null 2>&1 || true
fi

# The import table: a register of 10^5 records with no duplicates, exported.
"$bin/gen_register" --records "$import_records" --duplicates 0 --files "$files" \
    --out "$work/import.diplom" --seed "$seed" >/dev/null
"${cli[@]}" export-table "$work/import.diplom" "$work/table.xlsx" >/dev/null 2>&1
"${cli[@]}" export-table "$work/import.diplom" "$work/table.csv" >/dev/null 2>&1
# Its CSV form in the code page the student systems give out, for iconv.
tail -c +4 "$work/table.csv" | iconv -f UTF-8 -t CP1251 >"$work/table1251.csv"
printf '%s\r\n' '<Список выданных документов>' | iconv -f UTF-8 -t CP1251 >"$work/empty.diplom"
fresh_register() { cp "$work/empty.diplom" "$work/target.diplom"; }

before_each=
measure iconv -f CP1251 -t UTF-8 "$work/table1251.csv"
T[iconv_csv]=$best_ms
before_each=fresh_register
measure "${cli[@]}" import-table "$work/table.xlsx" "$work/target.diplom"
T[import_xlsx]=$best_ms M[import_xlsx]=$best_kb
grep -q "Строк принято: $import_records, отклонено: 0" "$work/err.txt" || {
    echo "the import did not take every row:" >&2
    cat "$work/err.txt" >&2
    exit 1
}
measure "${cli[@]}" import-table "$work/table.csv" "$work/target.diplom"
T[import_csv]=$best_ms M[import_csv]=$best_kb
before_each=
measure "$bin/bench_table_import" "$files" "$work/table.xlsx" 1
T[inproc_unpack]=$(awk '$1 == "unpack_ms" { print $2 }' "$work/out.txt")
T[inproc_read]=$(awk '$1 == "read_ms" { print $2 }' "$work/out.txt")
T[inproc_check]=$(awk '$1 == "check_ms" { print $2 }' "$work/out.txt")
# An empty register: the start, the classifiers and the save without any table work.
measure "${cli[@]}" save "$work/empty.diplom"
T[start_save]=$best_ms

if [[ $use_lo == 1 ]]; then
    runs_kept=$runs
    runs=1
    measure "${lo[@]}" --convert-to csv --outdir "$work/lo" "$work/table.xlsx"
    T[lo_import]=$best_ms
    # LibreOffice's own workbook of the same rows, imported as well.
    "${lo[@]}" --infilter="CSV:59,34,76" --convert-to xlsx --outdir "$work/lo" "$work/table.csv" \
        >/dev/null 2>&1
    runs=$runs_kept
    before_each=fresh_register
    measure "${cli[@]}" import-table "$work/lo/table.xlsx" "$work/target.diplom"
    T[import_lo_xlsx]=$best_ms
    before_each=
fi

# The export: 10^6 records, made as bench/run.sh makes them (VERITAN_BENCH_1M serves both).
register=$work/r$export_records.diplom
kept=
[[ $export_records == 1000000 && -n ${VERITAN_BENCH_1M:-} ]] && kept=$VERITAN_BENCH_1M
if [[ -n $kept && -s $kept ]]; then
    cp "$kept" "$register"
else
    dups=$((export_records / 10000 > 5 ? export_records / 10000 : 5))
    "$bin/gen_register" --records "$export_records" --duplicates "$dups" --files "$files" \
        --out "$register" --seed "$seed" --last-needle "$needle" >/dev/null
    [[ -n $kept ]] && cp "$register" "$kept"
fi
measure iconv -f CP1251 -t UTF-8 "$register"
T[iconv_reg]=$best_ms
measure "${cli[@]}" export-table "$register" "$work/big.csv"
T[export_csv]=$best_ms M[export_csv]=$best_kb
measure iconv -f UTF-8 -t UTF-16LE "$work/big.csv"
T[iconv_bigcsv]=$best_ms
measure "${cli[@]}" export-table "$register" "$work/big.xlsx"
T[export_xlsx]=$best_ms M[export_xlsx]=$best_kb
measure "${cli[@]}" open "$register"
T[open]=$best_ms
if [[ $use_lo == 1 ]]; then
    runs=1
    measure "${lo[@]}" --convert-to csv --outdir "$work/lo-big" "$work/big.xlsx"
    T[lo_export]=$best_ms
fi

mb() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1e6 }'; }
echo "cores: $(nproc), load: $(cut -d' ' -f1-3 /proc/loadavg); best of $runs_given runs (LibreOffice: one)"
echo
echo "import of $import_records rows (table.csv $(mb "$(stat -c %s "$work/table.csv")") MB," \
    "table.xlsx $(mb "$(stat -c %s "$work/table.xlsx")") MB)"
printf '  %-58s %7s ms\n' "iconv -f CP1251 -t UTF-8 of its CSV form" "${T[iconv_csv]}"
printf '  %-58s %7s ms  %5s x iconv  %6s MB\n' "veritan-cli import-table table.xlsx (with the save)" \
    "${T[import_xlsx]}" "$(ratio "${T[import_xlsx]}" "${T[iconv_csv]}")" "$((M[import_xlsx] / 1000))"
printf '  %-58s %7s ms  %5s x iconv  %6s MB\n' "veritan-cli import-table table.csv" \
    "${T[import_csv]}" "$(ratio "${T[import_csv]}" "${T[iconv_csv]}")" "$((M[import_csv] / 1000))"
printf '  %-58s %7s ms\n' "  of it: start, classifiers and save of an empty register" "${T[start_save]}"
printf '  %-58s %7s ms\n' "  of it: unpacking the sheet (bench_table_import)" "${T[inproc_unpack]}"
printf '  %-58s %7s ms\n' "  of it: reading the workbook, unpacking included" "${T[inproc_read]}"
printf '  %-58s %7s ms\n' "  of it: the checks of the rows" "${T[inproc_check]}"
if [[ $use_lo == 1 ]]; then
    printf '  %-58s %7s ms\n' "soffice --convert-to csv table.xlsx" "${T[lo_import]}"
    printf '  %-58s %7s ms  %5s x iconv\n' "veritan-cli import-table of LibreOffice's table.xlsx" \
        "${T[import_lo_xlsx]}" "$(ratio "${T[import_lo_xlsx]}" "${T[iconv_csv]}")"
fi
echo
echo "export of $export_records records (register $(mb "$(stat -c %s "$register")") MB)"
printf '  %-58s %7s ms\n' "iconv -f CP1251 -t UTF-8 of the register" "${T[iconv_reg]}"
printf '  %-58s %7s ms\n' "veritan-cli open of the register (part of each export)" "${T[open]}"
printf '  %-58s %7s ms  %5s x iconv  %6s MB\n' "veritan-cli export-table big.csv" \
    "${T[export_csv]}" "$(ratio "${T[export_csv]}" "${T[iconv_reg]}")" "$((M[export_csv] / 1000))"
printf '  %-58s %7s ms  (big.csv %s MB)\n' "iconv -f UTF-8 -t UTF-16LE of big.csv" \
    "${T[iconv_bigcsv]}" "$(mb "$(stat -c %s "$work/big.csv")")"
printf '  %-58s %7s ms  %5s x iconv  %6s MB\n' "veritan-cli export-table big.xlsx" \
    "${T[export_xlsx]}" "$(ratio "${T[export_xlsx]}" "${T[iconv_reg]}")" "$((M[export_xlsx] / 1000))"
if [[ $use_lo == 1 ]]; then
    printf '  %-58s %7s ms\n' "soffice --convert-to csv big.xlsx" "${T[lo_export]}"
    printf '  %-58s %7s\n' "export-table big.xlsx / LibreOffice's conversion" \
        "$(ratio "${T[export_xlsx]}" "${T[lo_export]}")"
    printf '  %-58s %7s\n' "export-table big.csv / LibreOffice's conversion" \
        "$(ratio "${T[export_csv]}" "${T[lo_export]}")"
fi
echo
g1=$(ratio3 "${T[import_xlsx]}" "${T[iconv_csv]}")
echo "goal: import of table.xlsx <= 2 x iconv of its CSV form: $g1  $(verdict "$g1" 2)"
if [[ $use_lo == 1 ]]; then
    g2=$(ratio3 "${T[import_xlsx]}" "${T[lo_import]}")
    echo "goal: import of table.xlsx <= 0.1 x LibreOffice's conversion: $g2  $(verdict "$g2" 0.1)"
fi
