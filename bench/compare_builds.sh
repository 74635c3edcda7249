#!/usr/bin/env bash
# Compares builds of veritan-cli on one command, paired with iconv as bench/iconv_table.sh pairs
# its figures, the builds taking turns pair by pair, so that all of them see the same moments
# of a shared machine: on this one iconv of the register alone takes from 0.3 s to 0.6 s from
# one minute to the next, and only figures taken side by side tell a change apart.
#
#   bench/compare_builds.sh CORES RUNS COMMAND NAME=CLI [NAME=CLI...]
#   bench/compare_builds.sh 2,3 9 open before=/tmp/cli-before after=build-bench/bin/veritan-cli
#
# CORES is a taskset list, RUNS the pairs per build, COMMAND open, stats or export (run on the
# 10^6 register of VERITAN_BENCH_1M, default /var/tmp/r1m.diplom, made as iconv_table.sh makes it
# when missing; the export on a copy in a folder of its own, its file removed before each run).
# Prints for each build its ratios to iconv in order, their median and best, the command's times
# and the highest peak resident set per file size.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
# The builds are given ready: nothing is built here (common.sh would bring build-bench up to date).
bin=$repo/build-bench/bin
files=$bin/Files
seed=${VERITAN_BENCH_SEED:-2012}
needle=${VERITAN_BENCH_NEEDLE:-Замыкающий}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "-" }'; }
[[ $# -ge 4 ]] || { sed -n '7,14p' "$0" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }
cores=$1 pairs=$2 command=$3
shift 3
builds=()
for build in "$@"; do
    builds+=("${build%%=*}=$(realpath "${build#*=}")")
done
register=${VERITAN_BENCH_1M:-/var/tmp/r1m.diplom}
if [[ ! -s $register ]]; then
    "$bin/gen_register" --records 1000000 --duplicates 100 --files "$files" --out "$register" \
        --seed "$seed" --last-needle "$needle" >&2
fi
work=$(mktemp -d "${VERITAN_BENCH_DIR:-/var/tmp}/veritan-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
if [[ $command == export ]]; then
    # The export is written beside the register: a copy keeps it out of the register's folder.
    cp "$register" "$work/r.diplom"
    register=$work/r.diplom
fi
declare -A ratios times peak
for ((k = 0; k < pairs; k++)); do
    for build in "${builds[@]}"; do
        name=${build%%=*} cli=${build#*=}
        rm -f "$work/Export_r.xml"
        # What the run before left for the disk (an export's half gigabyte) is written first.
        sync
        t0=$(date +%s%N)
        taskset -c "$cores" iconv -f CP1251 -t UTF-8 "$register" >/dev/null
        t1=$(date +%s%N)
        /usr/bin/time -f %M -o "$work/time.txt" taskset -c "$cores" "$cli" --files "$files" \
            "$command" "$register" >/dev/null 2>"$work/err.txt" || { cat "$work/err.txt" >&2; exit 1; }
        t2=$(date +%s%N)
        ratios[$name]+="$(ratio $(((t2 - t1) / 1000)) $(((t1 - t0) / 1000))) "
        times[$name]+="$(((t2 - t1) / 1000000)) "
        kb=$(tail -n 1 "$work/time.txt")
        if [[ -z ${peak[$name]:-} || $kb -gt ${peak[$name]} ]]; then peak[$name]=$kb; fi
    done
done
bytes=$(stat -c %s "$register")
for build in "${builds[@]}"; do
    name=${build%%=*}
    sorted=$(printf '%s\n' ${ratios[$name]} | sort -n)
    printf '%s %s on %s: median %s x iconv, best %s; ratios %s; ms %s; peak %s x the file\n' \
        "$command" "$name" "$cores" "$(awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }' <<<"$sorted")" \
        "$(head -n 1 <<<"$sorted")" "$(echo ${ratios[$name]})" "$(echo ${times[$name]})" \
        "$(ratio $((peak[$name] * 1024)) "$bytes")"
done
