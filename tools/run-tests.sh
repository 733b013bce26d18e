#!/usr/bin/env bash
# Builds everything and runs the whole test suite, then the sanitizer runs
# (ThreadSanitizer tests and bounded fuzzing, in build directories of their own),
# then the Windows cross build and its tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="${ONDEL_BUILD_DIR:-$root/build}"

bash tools/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure
bash tools/run-sanitizers.sh
bash tools/build-windows.sh
