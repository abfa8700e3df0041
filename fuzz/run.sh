#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a while, then prints executions and findings per target.
#
#   fuzz/run.sh [seconds per target, default 30] [target name pattern, default all]
#
# Needs clang with libFuzzer and the sanitizer runtimes (Debian: apt-get install clang-14 libclang-rt-14-dev);
# they are not part of the normal build. QUILL_FUZZ_BUILD_DIR picks the build folder (default build-fuzz),
# QUILL_FUZZ_JOBS the compile jobs. Inputs that broke something land in <build folder>/fuzz-findings/<target>/;
# replay one with <build folder>/fuzz/<target> <file>.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
pattern=${2:-}
build_dir=${QUILL_FUZZ_BUILD_DIR:-build-fuzz}
jobs=${QUILL_FUZZ_JOBS:-$(nproc)}

cxx=${CXX:-$(command -v clang++-14 || command -v clang++ || true)}
if [ -z "$cxx" ] || ! "$cxx" --version | grep -q clang; then
    echo "fuzzing needs clang++ with libFuzzer: apt-get install clang-14 libclang-rt-14-dev" >&2
    exit 2
fi

targets=()
for source in fuzz/fuzz_*.cpp; do
    name=$(basename "$source" .cpp)
    if [ -z "$pattern" ] || [[ "$name" == *"$pattern"* ]]; then
        targets+=("$name")
    fi
done
if [ ${#targets[@]} -eq 0 ]; then
    echo "no fuzz target matches '$pattern'" >&2
    exit 2
fi

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILL_FUZZ=ON -DQUILL_BUILD_TESTS=OFF -DCMAKE_UNITY_BUILD=OFF >/dev/null
cmake --build "$build_dir" -j "$jobs" --target "${targets[@]}"

export QT_QPA_PLATFORM=offscreen
# Reports of the sanitizers end the run; leaks are findings too.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

printf '%-20s %12s %9s\n' target executions findings
status=0
for target in "${targets[@]}"; do
    corpus="$build_dir/fuzz-corpus/$target"
    findings="$build_dir/fuzz-findings/$target"
    log="$build_dir/fuzz-logs/$target.log"
    mkdir -p "$corpus" "$findings" "$(dirname "$log")"
    seeds=()
    if [ -d "fuzz/corpus/${target#fuzz_}" ]; then
        seeds=("fuzz/corpus/${target#fuzz_}")
    fi
    # Bounded twice: libFuzzer's own clock, and a hard stop should a single input hang.
    timeout $((seconds + 60)) "$build_dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" \
        >"$log" 2>&1 || true
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    found=$(find "$findings" -type f | wc -l)
    printf '%-20s %12s %9s\n' "$target" "${executions:-crashed}" "$found"
    if [ "$found" -gt 0 ] || [ -z "$executions" ]; then
        status=1
    fi
done
echo "logs: $build_dir/fuzz-logs/, findings: $build_dir/fuzz-findings/"
exit $status
