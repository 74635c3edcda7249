#!/usr/bin/env bash
# Builds the fuzz targets in build-fuzz/ (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS (default 20), all at once, one per core.
# Exit status is non-zero when any target finds a crash, a hang, a leak or undefined behaviour;
# the input that did it is kept in build-fuzz/artifacts/.
#
#   fuzz/run.sh [SECONDS]      e.g. fuzz/run.sh 600 for a longer run by hand
#
# Environment: FUZZ_BUILD_DIR (build-fuzz), FUZZ_TARGETS (names without "fuzz_", default all),
# FUZZ_JOBS (targets run at a time, default the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
shopt -s nullglob globstar

seconds=${1:-20}
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
jobs=${FUZZ_JOBS:-$(nproc)}

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVERITAN_FUZZ=ON >/dev/null
cmake --build "$build_dir" --target fuzz_targets

# Seeds beyond fuzz/corpus/<target>: the sample and test files each reader takes.
seed_files() {
  case "$1" in
    record_line)    ;; # the lines of the registers, below
    register_file)  echo demo/*.diplom ;;
    classifier_xml) echo Files/VUZlevels.xml Files/VUZtypes.xml ;;
    schools)        echo Files/VUZSchools.xml ;;
    attrib)         echo Files/VUZAttrib.xml ;;
    columns)        echo Files/VUZColumns.xml ;;
    spec_catalog)   echo Files/VUZspec.xml ;;
    xml_exchange)   echo tests/data/**/*.xml demo/**/*.xml ;;
    tarvik)         echo demo/*.tarvik tests/data/**/*.tarvik ;;
    workbook)       echo Files/*.xls tests/data/**/*.xls ;;
    csv_table)      echo tests/data/**/*.csv ;;
    xlsx_table)     echo tests/data/**/*.xlsx ;;
    ods_table)      echo tests/data/**/*.ods ;;
  esac
}
dictionary() {
  case "$1" in
    classifier_xml | xml_exchange) echo "-dict=fuzz/xml.dict" ;;
  esac
}

targets=()
if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$FUZZ_TARGETS"
else
  for f in fuzz/fuzz_*.cpp; do
    name=$(basename "$f" .cpp)
    targets+=("${name#fuzz_}")
  done
fi

work="$build_dir/fuzz-run"
artifacts="$build_dir/artifacts"
rm -rf "$work"
mkdir -p "$work" "$artifacts"
touch "$work/started"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export LC_ALL=C.UTF-8 TZ=UTC

run_target() {
  local t=$1
  local seeds="$work/$t/seeds" found="$build_dir/corpus/$t"
  mkdir -p "$seeds" "$found"
  for f in $(seed_files "$t"); do
    [ -f "$f" ] && cp "$f" "$seeds/"
  done
  if [ "$t" = record_line ]; then
    local n=0
    for f in demo/*.diplom; do
      while IFS= read -r line || [ -n "$line" ]; do
        n=$((n + 1))
        printf '%s' "${line%$'\r'}" >"$seeds/line$n"
      done <"$f"
    done
  fi
  # New inputs go to the first folder, build-fuzz/corpus/<target>, kept between runs.
  "$build_dir/fuzz/fuzz_$t" "$found" "fuzz/corpus/$t" "$seeds" $(dictionary "$t") \
    -max_total_time="$seconds" -seed=1 -rss_limit_mb=2048 -timeout=10 -detect_leaks=1 \
    -print_final_stats=1 -artifact_prefix="$artifacts/$t-" >"$work/$t.log" 2>&1
}

start=$(date +%s)
pids=()
running=0
for t in "${targets[@]}"; do
  run_target "$t" &
  pids+=($!)
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done

failed=0
printf '%-16s %12s %8s  %s\n' target executions seconds result
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  status=0
  wait "${pids[$i]}" || status=$?
  log="$work/$t.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  result=ok
  # Every sanitizer report stops the target with a non-zero status (no recovery from
  # undefined behaviour). The workbook reader's child process, where FreeXL runs, may fail:
  # that is what the reader handles, and the target keeps it from leaving artifacts. So any
  # artifact this run left is a real fault.
  new_artifacts=$(find "$artifacts" -maxdepth 1 -name "$t-*" -newer "$work/started" | wc -l)
  if [ "$status" -ne 0 ] || ! grep -q '^Done [0-9]* runs' "$log"; then
    result="FAILED (exit $status), see $log"
    failed=1
  elif [ "$new_artifacts" -ne 0 ]; then
    result="FAILED ($new_artifacts artifacts in $artifacts), see $log"
    failed=1
  fi
  printf '%-16s %12s %8s  %s\n' "$t" "${runs:-?}" "${secs:-?}" "$result"
done
echo "fuzzing took $(( $(date +%s) - start )) s"
if [ "$failed" -ne 0 ]; then
  for t in "${targets[@]}"; do
    if ! grep -q '^Done [0-9]* runs' "$work/$t.log"; then
      echo "---- $t"
      grep -E -A30 'ERROR: |runtime error:|property broken' "$work/$t.log" | tail -60
    fi
  done
  exit 1
fi
