#!/usr/bin/env bash
# Checks that the Windows bundle behaves as the Linux one: the Linux console host
# with the Linux bundle, and the Windows console host with the Windows bundle
# under Wine, report the same plug-in and parameters, save the same state from
# the same settings, restore each other's states into the same state, and render
# the same MIDI into audio that agrees within 1e-4 (32-bit float WAV).
#
#   bash tools/check-platforms.sh
#
# The Windows build is ONDEL_WINDOWS_BUILD_DIR (default build-windows/), with
# its bundle and OndelHost.exe built (tools/build-windows.sh runs this after its
# tests). The Linux build is ONDEL_BUILD_DIR (default build/): its OndelHost and
# bundle are built there when out of date. Nothing rendered draws random
# numbers: no vary amounts, and Granular and Vinyl stay off.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
windows_build="${ONDEL_WINDOWS_BUILD_DIR:-$root/build-windows}"
linux_build="${ONDEL_BUILD_DIR:-$root/build}"
jobs="${ONDEL_WINDOWS_JOBS:-$(nproc)}"
tolerance=1e-4

work="$windows_build/platform-check"
rm -rf "$work"
mkdir -p "$work"
log="$work/log.txt"

if [ ! -f "$linux_build/CMakeCache.txt" ]; then
    cmake -S . -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Release > "$work/linux-build.txt" 2>&1 \
        || { cat "$work/linux-build.txt" >&2; exit 1; }
fi
cmake --build "$linux_build" --target OndelHost Ondel_VST3 -j "$jobs" > "$work/linux-build.txt" 2>&1 \
    || { cat "$work/linux-build.txt" >&2; exit 1; }

find_bundle() {
    find "$1/Ondel_artefacts" -mindepth 2 -maxdepth 3 -type d -path '*/VST3/*.vst3' | head -n 1
}

linux_host="$linux_build/bin/OndelHost"
linux_bundle=$(find_bundle "$linux_build")
windows_host="$windows_build/bin/OndelHost.exe"
windows_bundle=$(find_bundle "$windows_build")
for required in "$linux_host" "$windows_host" "$linux_bundle" "$windows_bundle"; do
    if [ ! -e "$required" ]; then
        echo "Missing for the platform check: ${required:-a bundle}" >&2
        exit 1
    fi
done
# The framework's Windows hosting loads the path it is given as the DLL itself.
windows_module="$windows_bundle/Contents/x86_64-win/$(basename "$windows_bundle")"

export WINEPREFIX="${WINEPREFIX:-$windows_build/wine}" WINEDEBUG=-all

failures=0

# Each run's output goes to the log, and to the terminal when the run fails.
run() {
    local name=$1
    shift
    echo "### $name: $*" >> "$log"
    if ! "$@" > "$work/last.txt" 2>&1; then
        cat "$work/last.txt" >> "$log"
        echo "  FAILED: $name" >&2
        cat "$work/last.txt" >&2
        return 1
    fi
    cat "$work/last.txt" >> "$log"
}

on_linux()   { run "$1 (Linux)" "$linux_host" "${@:2}"; }
on_windows() { run "$1 (Windows)" bash tools/wine-run.sh "$windows_host" "${@:2}"; }

compare() {
    local label=$1
    shift
    if run "compare $label" "$linux_host" compare "$@"; then
        echo "    $label: $(grep -m 1 -E '^(largest difference|states agree)' "$work/last.txt")"
    else
        failures=$((failures + 1))
    fi
}

echo "== Linux and Windows compared (${SECONDS}s)"

on_linux info info "$linux_bundle"
cp "$work/last.txt" "$work/info-linux.txt"
on_windows info info "$windows_module"
tr -d '\r' < "$work/last.txt" > "$work/info-windows.txt"
if diff -u "$work/info-linux.txt" "$work/info-windows.txt" > "$work/info.diff"; then
    echo "  plug-in and parameters: the same ($(grep -c '^param ' "$work/info-linux.txt") parameters)"
else
    echo "  plug-in and parameters DIFFER:" >&2
    cat "$work/info.diff" >&2
    failures=$((failures + 1))
fi

loop="$work/gondrel-demo-loop_120bpm.wav"
on_linux loop loop --out "$loop"

# scenario <name> <rate> <block> <bpm> <MIDI file or "-"> <assignment>...
# Renders on each platform from the assignments, saving the state, then on each
# from the other's state; compares the states and the four renders.
scenario() {
    local name=$1 rate=$2 block=$3 bpm=$4 midi=$5
    shift 5
    local dir="$work/$name"
    local common=(--sample "$loop" --rate "$rate" --block "$block" --bpm "$bpm" --float --require-audio)
    [ "$midi" = "-" ] || common+=(--midi "$midi")
    local sets=()
    for assignment in "$@"; do
        sets+=(--set "$assignment")
    done
    mkdir -p "$dir"

    echo "  $name: $rate Hz, blocks of $block, $bpm BPM, $([ "$midi" = "-" ] && echo "built-in sequence" || basename "$midi"), $# parameters set"
    on_linux "$name" render "$linux_bundle" "${common[@]}" "${sets[@]}" \
        --save-state "$dir/linux.state" --out "$dir/linux.wav" || { failures=$((failures + 1)); return; }
    on_windows "$name" render "$windows_module" "${common[@]}" "${sets[@]}" \
        --save-state "$dir/windows.state" --out "$dir/windows.wav" || { failures=$((failures + 1)); return; }
    on_linux "$name from the Windows state" render "$linux_bundle" "${common[@]}" --state "$dir/windows.state" \
        --save-state "$dir/linux-from-windows.state" --out "$dir/linux-from-windows.wav" || { failures=$((failures + 1)); return; }
    on_windows "$name from the Linux state" render "$windows_module" "${common[@]}" --state "$dir/linux.state" \
        --save-state "$dir/windows-from-linux.state" --out "$dir/windows-from-linux.wav" || { failures=$((failures + 1)); return; }

    compare "state Linux / Windows" "$dir/linux.state" "$dir/windows.state"
    compare "state Windows restored on Linux" "$dir/windows.state" "$dir/linux-from-windows.state"
    compare "state Linux restored on Windows" "$dir/linux.state" "$dir/windows-from-linux.state"

    local renders=(linux windows linux-from-windows windows-from-linux)
    for ((i = 0; i < ${#renders[@]}; ++i)); do
        for ((j = i + 1; j < ${#renders[@]}; ++j)); do
            compare "${renders[i]} / ${renders[j]}" "$dir/${renders[i]}.wav" "$dir/${renders[j]}.wav" --tolerance "$tolerance"
        done
    done
}

# Voices (pitch, envelope, filter with LFO, bit and rate reduction), the
# output chain (delay, gain) and the effects (drive, width; the built-in
# sequence holds Half Time, Shutter and Gate).
scenario voices-and-effects 48000 512 120 - \
    "Slices=16" "Pitch=-2.5" "Attack=5" "Release=200" "Filter Type=LP" "Cutoff=2500" \
    "Resonance=3" "LFO Rate=3" "LFO Depth=0.3" "Bits=12" "Downsample=2" \
    "Delay Time=1/8D" "Delay Feedback=0.5" "Delay Mix=0.3" "Drive=0.4" "Width=1.5" "Gain=-3"

# Transient slicing, tempo sync at another tempo, mono voices gliding over
# overlapping notes, reverse and looped playback, a band-pass filter. The MIDI
# file has three bars: overlapping eighths, quarters under Double Time (note
# 26), then two long notes with Tape Stop (note 24) held over the end.
scenario mono-sync-midi 44100 64 97 "$root/tests/host/platform-check.mid" \
    "Slice Mode=TRANSIENT" "Sensitivity=0.6" "Sync=On" "Mono=On" "Glide=60" "Reverse=On" \
    "Loop=On" "Filter Type=BP" "Cutoff=1800" "Resonance=1.2" "Tape Stop Time=400" \
    "Delay Time=1/16" "Delay Mix=0.25" "Width=0.6" "Gain=9"

if [ $failures -gt 0 ]; then
    echo "Linux and Windows differ: $failures check(s) failed (everything run is in $log)" >&2
    exit 1
fi
echo "== Linux and Windows agree (${SECONDS}s)"
