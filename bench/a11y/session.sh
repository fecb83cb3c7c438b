#!/usr/bin/env bash
# Runs a command on a private X display (Xvfb) with its own D-Bus session,
# where the accessibility bus starts on demand, beside a simulated CB8 or
# CB12 in a scratch folder: nothing of the user's is touched.
#   bench/a11y/session.sh [--model cb8|cb12] [PROGRAM_FOLDER] -- COMMAND...
# The command finds the programs in $CORALBEAM_BIN. Needs the Debian
# packages bench/a11y/install-deps installs.
set -euo pipefail
model=cb8
if [[ ${1:-} == --model ]]; then model=$2; shift 2; fi
bin=build/bin
if [[ ${1:-} != -- ]]; then bin=$1; shift; fi
[[ ${1:-} == -- ]] && shift
export CORALBEAM_BIN=$(realpath "$bin")
if [[ -z ${CORALBEAM_A11Y_INNER:-} ]]; then
    export CORALBEAM_A11Y_INNER=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- "$0" --model "$model" "$bin" -- "$@"
fi
scratch=$(mktemp -d)
trap '"$CORALBEAM_BIN/coralsim" ctl stop >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
export QT_QPA_PLATFORM=xcb CORALBEAM_DEVICE_DIR=$scratch/run HOME=$scratch/home
export XDG_CONFIG_HOME=$scratch/home/.config XDG_RUNTIME_DIR=$scratch/xdg
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
"$CORALBEAM_BIN/coralsim" --state "$scratch/state" --model "$model" >/dev/null
"$@"
