#!/usr/bin/env bash
# Sanitizer runs, each in a build directory of its own:
#   tsan: the engine's test suites under ThreadSanitizer (build-tsan);
#   fuzz: the saved-state and sample-loader fuzzers, under AddressSanitizer and
#         UndefinedBehaviorSanitizer, for a bounded time each (build-fuzz).
# Any sanitizer report, test failure or fuzzer crash fails the script.
#
#   bash tools/run-sanitizers.sh [tsan] [fuzz]    # both when none is named
#
# The fuzz step is the same in every run, whatever the machine's speed: each
# fuzzer replays its corpus, then makes ONDEL_FUZZ_RUNS inputs (default 10000;
# 0 replays the corpus only) from a fixed seed. What libFuzzer makes next
# follows what each input covered and what it compared, so the targets fix
# their own random draws, the corpus is never reloaded, address randomisation
# is off where the machine allows (setarch -R), and each fuzzer runs by the
# same short names in the same environment. ONDEL_FUZZ_SECONDS, when set, runs
# a longer random session of that many seconds instead.
# To reproduce a crash: build-fuzz/bin/OndelStateFuzzer <crash file> (or the loader's).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

jobs=2
fuzz_runs="${ONDEL_FUZZ_RUNS:-10000}"
fuzz_seconds="${ONDEL_FUZZ_SECONDS:-0}"
# Far above what any input takes on a slow machine, far below a hang's minute.
fuzz_timeout=10
steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=(tsan fuzz)

bash tools/install-deps.sh

# Both builds use clang: the fuzzers need it, and it builds the TSan tests faster.
export CC=clang-14 CXX=clang++-14
symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
symbolize=""
[ -x "$symbolizer" ] && symbolize=":external_symbolizer_path=$symbolizer"

started=$(date +%s)
step_started=$started

elapsed() {
    local now
    now=$(date +%s)
    echo "== $1: $((now - step_started)) s"
    step_started=$now
}

configure() {
    local build=$1
    shift
    cmake -S "$root" -B "$build" -G Ninja -DONDEL_BUILD_PLUGIN=OFF -DONDEL_BUILD_BENCHMARKS=OFF "$@" > /dev/null
}

# Every suite defined in the engine's tests and in the test fixtures; the
# parameterised ones carry a prefix ("Files/LoaderFormats").
engine_filter() {
    local suites filter=""
    suites=$(grep -ohE '^ *TEST(_F|_P)? *\( *[A-Za-z0-9_]+' tests/engine/*.cpp tests/support/*.cpp \
             | sed -E 's/.*\( *//' | sort -u)
    for s in $suites; do
        filter="$filter:$s.*:*/$s.*"
    done
    echo "${filter#:}"
}

run_tsan() {
    local build="$root/build-tsan"
    echo "== ThreadSanitizer build in $build"
    configure "$build" -DCMAKE_BUILD_TYPE=Debug -DONDEL_SANITIZER=thread
    cmake --build "$build" --target OndelTests -j "$jobs"
    elapsed "tsan build"

    local options="halt_on_error=1:second_deadlock_stack=1$symbolize"
    [ -f tests/tsan.supp ] && options="$options:suppressions=$root/tests/tsan.supp"

    local launcher=()
    command -v xvfb-run > /dev/null && launcher=(xvfb-run -a)

    # The concurrency suites first, so that a race there shows up early.
    local filter
    filter=$(engine_filter)
    TSAN_OPTIONS="$options" "${launcher[@]}" "$build/bin/OndelTests" --gtest_brief=1 \
        --gtest_filter='HandOver.*:Reslicing.*'
    TSAN_OPTIONS="$options" "${launcher[@]}" "$build/bin/OndelTests" --gtest_brief=1 \
        --gtest_filter="$filter:-HandOver.*:Reslicing.*"
    elapsed "tsan tests"
}

# Fuzzes one target on a copy of its committed corpus, so the repository's
# corpus never grows; leaves its log and any crash in the build directory.
start_fuzzer() {
    local name=$1 binary=$2 work=$3
    rm -rf "$work"
    mkdir -p "$work/corpus" "$work/crashes"
    cp tests/fuzz/corpus/"$name"/* "$work/corpus/"

    local limits=(-seed=1 -runs="$fuzz_runs" -reload=0) fixed=()
    [ "$fuzz_seconds" -gt 0 ] && limits=(-max_total_time="$fuzz_seconds")
    setarch -R true 2> /dev/null && fixed=(setarch -R)

    # The fuzzers set their own UndefinedBehaviorSanitizer options (halt on the
    # first report, tests/fuzz/ubsan.supp). The compares a fuzzer sees steer its
    # mutations, and some of them hold paths or stack addresses: so that the
    # same inputs come out whatever the folders are called, the fuzzer runs
    # from its work folder by short relative names, in an environment of its
    # own (the strings at the top of the stack, and so every stack address
    # below them, are then the same in every run). The checks' file names in
    # the program still carry the checkout's path, which can move the state
    # fuzzer's heap addresses: a checkout elsewhere may part after some
    # thousands of inputs.
    ln -s "$binary" "$work/fuzzer"
    (cd "$work" && env -i ASAN_OPTIONS="detect_leaks=1$symbolize" \
        "${fixed[@]}" ./fuzzer corpus "${limits[@]}" -rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout="$fuzz_timeout" \
        -artifact_prefix=crashes/ -print_final_stats=1 > log 2>&1)
}

run_fuzz() {
    local build="$root/build-fuzz"
    echo "== Fuzz build in $build"
    configure "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDEL_FUZZ=ON
    cmake --build "$build" --target OndelStateFuzzer OndelLoaderFuzzer OndelFuzzSeeds -j "$jobs"
    elapsed "fuzz build"

    # A folder that a killed loader fuzzer left behind would give this run's
    # inputs another path (tests/fuzz/LoaderFuzzer.cpp).
    rm -rf /tmp/ondel-fuzz/loader-*

    # One core each.
    local pids=() names=(state loader) binaries=("$build/bin/OndelStateFuzzer" "$build/bin/OndelLoaderFuzzer")
    for i in 0 1; do
        start_fuzzer "${names[$i]}" "${binaries[$i]}" "$build/fuzz/${names[$i]}" &
        pids+=($!)
    done

    local failed=0
    for i in 0 1; do
        local work="$build/fuzz/${names[$i]}"
        if wait "${pids[$i]}"; then
            echo "-- ${names[$i]} fuzzer: $(grep -E '^(stat::number_of_executed_units|#[0-9]+.*DONE)' "$work/log" | tr '\n' ' ')"
        else
            failed=1
            echo "-- ${names[$i]} fuzzer FAILED; the end of $work/log:"
            tail -n 60 "$work/log"
            for crash in "$work"/crashes/*; do
                [ -e "$crash" ] && echo "-- reproduce with: ${binaries[$i]} $crash"
            done
        fi
    done
    elapsed "fuzz runs"
    return $failed
}

for step in "${steps[@]}"; do
    case "$step" in
        tsan) run_tsan ;;
        fuzz) run_fuzz ;;
        *) echo "unknown step: $step (tsan or fuzz)" >&2; exit 2 ;;
    esac
done

echo "== sanitizers passed in $(( $(date +%s) - started )) s"
