#!/usr/bin/env bash
# ./dev.sh run   installs what is missing, builds and starts the launcher
# ./dev.sh test  installs what is missing, builds and runs every test
# QUILL_SANITIZE=address,undefined (or thread) builds with those sanitizers; give it its own QUILL_BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-}
shift || true
case "$mode" in
run | test) ;;
*)
    echo "usage: $0 run|test [launcher arguments]" >&2
    exit 2
    ;;
esac

bash scripts/install-deps.sh

build_dir=${QUILL_BUILD_DIR:-build}
unity=${QUILL_UNITY:-OFF}
jobs=${QUILL_JOBS:-$(nproc)}

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${QUILL_BUILD_TYPE:-RelWithDebInfo} \
    -DCMAKE_UNITY_BUILD="$unity" -DQUILL_SANITIZE="${QUILL_SANITIZE:-}" \
    -DQUILL_BUILD_TESTS=$([ "$mode" = test ] && echo ON || echo OFF) >/dev/null
cmake --build "$build_dir" -j "$jobs"

if [ "$mode" = run ]; then
    exec "$build_dir/quillmere-launcher" "$@"
fi

export QT_QPA_PLATFORM=offscreen
cd "$build_dir"
ctest -j "$jobs" --output-on-failure --timeout 300 "$@"
