#!/usr/bin/env bash
# Builds the plug-in, installs the bundle where Linux VST3 hosts look, and plays
# it through the console host: a synthetic drum loop, sliced and replayed in a
# new order with a few performance switches, written to demo.wav.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="${ONDEL_BUILD_DIR:-$root/build}"

bash tools/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target Ondel_VST3 OndelHost

bundle="$build/Ondel_artefacts/Release/VST3/Quellmark Gondrel.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Quellmark Gondrel.vst3"
cp -r "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Quellmark Gondrel.vst3"

"$build/bin/OndelHost" info "$HOME/.vst3/Quellmark Gondrel.vst3"
"$build/bin/OndelHost" demo "$HOME/.vst3/Quellmark Gondrel.vst3" --out "$root/demo.wav"
