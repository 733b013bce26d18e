#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine (the cross build's test
# emulator): quiet, without the .NET and browser add-on prompts, and waits for
# the Wine server to end, so that the next program starts a server of its own
# with or without a display (a server keeps the display it started with).
#
#   WINEPREFIX=<folder> tools/wine-run.sh <program.exe> [arguments...]
set -u
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
wine "$@"
status=$?
wineserver -w
exit $status
