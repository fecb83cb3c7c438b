#!/usr/bin/env bash
# The console's start-up (set up, first paint, the picture written, exit:
# `mixquill --screenshot`) with Qt's accessibility bridge forced on
# (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1) against off, alternating in one run
# on one display, so both see the same machine. Prints the median and the
# fastest of each in milliseconds.
#   bench/a11y/startup.sh [PROGRAM_FOLDER] [RUNS]      (default build/bin, 15)
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=${1:-build/bin}
runs=${2:-15}
exec bench/a11y/session.sh --model cb12 "$bin" -- bash -c '
runs=$1
out=$(mktemp -d)
declare -a on off
# One start in milliseconds, the bridge forced on ("on") or left to the
# desktop ("off": no screen reader runs here, so it stays off).
once() {
    local t0 t1
    t0=$(date +%s%N)
    if [[ $1 == on ]]; then
        QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$CORALBEAM_BIN/mixquill" --screenshot "$out/desk.png" >/dev/null 2>&1
    else
        env -u QT_LINUX_ACCESSIBILITY_ALWAYS_ON "$CORALBEAM_BIN/mixquill" --screenshot "$out/desk.png" >/dev/null 2>&1
    fi
    t1=$(date +%s%N)
    echo $(( (t1 - t0) / 1000000 ))
}
# One of each first, not counted: files and fonts into the page cache, the
# accessibility bus started.
once on >/dev/null; once off >/dev/null
for ((i = 0; i < runs; i++)); do
    on+=("$(once on)")
    off+=("$(once off)")
done
stats() { sort -n | awk "{a[NR]=\$1} END {printf \"median %d ms, fastest %d ms\", a[int((NR+1)/2)], a[1]}"; }
echo "runs: $runs each, alternating"
echo "accessibility off: $(printf "%s\n" "${off[@]}" | stats)"
echo "accessibility on:  $(printf "%s\n" "${on[@]}" | stats)"
rm -rf "$out"
' startup "$runs"
