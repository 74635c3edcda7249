# Shared by the benchmark scripts: the Release build in build-bench/, /usr/bin/time, xvfb-run, the
# helpers that time a command and compare figures with their goals. Expects $repo; sets build,
# bin, files, runs, seed and needle.

build=$repo/build-bench
bin=$build/bin
files=$bin/Files
runs=${VERITAN_BENCH_RUNS:-3}
seed=${VERITAN_BENCH_SEED:-2012}
needle=${VERITAN_BENCH_NEEDLE:-Замыкающий}

if [[ ! -x /usr/bin/time ]]; then
    echo "installing /usr/bin/time (package time)" >&2
    apt-get install -y time >/dev/null
fi
# xvfb-run (it needs xauth) lets bench_gui_latency show the window on an X server and ping it;
# without it the window is measured on the offscreen platform.
if ! command -v xvfb-run >/dev/null || ! command -v xauth >/dev/null; then
    echo "installing xvfb-run (packages xvfb, xauth)" >&2
    apt-get install -y xvfb xauth >/dev/null || echo "xvfb-run not installed" >&2
fi

# Release build of its own, so that a debug build elsewhere does not skew the figures.
if ! grep -qs '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt"; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
ninja -C "$build" -j8 >/dev/null

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Runs a command $runs times; sets best_ms (wall time) and best_kb (peak RSS), the least seen.
# The command's standard output of the last run is left in $work/out.txt.
measure() {
    best_ms=
    best_kb=
    local k t0 t1 ms kb
    for ((k = 0; k < runs; k++)); do
        [[ -n ${before_each:-} ]] && $before_each
        t0=$(now_ms)
        /usr/bin/time -f '%M' -o "$work/time.txt" "$@" >"$work/out.txt" 2>"$work/err.txt" || {
            echo "failed: $*" >&2
            cat "$work/err.txt" >&2
            exit 1
        }
        t1=$(now_ms)
        ms=$((t1 - t0))
        kb=$(tail -n 1 "$work/time.txt")
        if [[ -z $best_ms || $ms -lt $best_ms ]]; then best_ms=$ms; fi
        if [[ -z $best_kb || $kb -lt $best_kb ]]; then best_kb=$kb; fi
    done
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
verdict() { awk -v v="$1" -v l="$2" 'BEGIN { print (v != "-" && v + 0 <= l + 0) ? "ok" : "MISSED" }'; }
