#!/usr/bin/env bash
# Writes the README's pictures with the programs' own --screenshot options,
# headless, on simulated interfaces fresh from the factory (firmware 1.2.0,
# so the updater's picture shows the sample update going in).
#   docs/screenshots/shoot.sh [PROGRAM_FOLDER]     (default: build/bin)
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=$(realpath "${1:-build/bin}")
out=$PWD/docs/screenshots
scratch=$(mktemp -d)
trap '"$bin/coralsim" ctl stop >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
# Nothing of the user's: no interfaces, settings or sessions.
export QT_QPA_PLATFORM=offscreen CORALBEAM_DEVICE_DIR=$scratch/run HOME=$scratch/home
export XDG_CONFIG_HOME=$scratch/home/.config XDG_RUNTIME_DIR=$scratch/xdg
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"

for model in cb8 cb12; do
    "$bin/coralsim" --state "$scratch/state-$model" --model "$model" >/dev/null
    "$bin/mixquill" --screenshot "$out/mixquill-$model.png"
    "$bin/mixquill" --screenshot-matrix "$out/mixquill-matrix-$model.png"
    if [[ $model == cb8 ]]; then
        "$bin/mixquill" --screenshot-settings "$out/mixquill-settings.png"
    else
        # The restart prompt goes to stderr: nobody switches the box off here.
        "$bin/flintmend" --sample --screenshot "$out/flintmend.png" auto 2>/dev/null
    fi
    "$bin/coralsim" ctl stop >/dev/null
done
ls -l "$out"/*.png
