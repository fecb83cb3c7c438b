#!/usr/bin/env bash
# The bash completion scripts, loaded as bash loads them, asked for the
# words of partial command lines as a Tab press asks. The words must match
# what the programs themselves list, so a new command or setting cannot be
# forgotten here.
#   completion_test.sh COMPLETION_FOLDER BIN_FOLDER
set -u
completions=$1
bin=$2
failures=0

source "$completions/coralctl" || exit 1
source "$completions/coralsim" || exit 1

# The words offered for the last word of LINE; a LINE ending in a space asks
# for a new word. Sorted, one line.
offered() {
    local line=$1 program function
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    program=$(basename "${COMP_WORDS[0]}")
    # The function the script registered for the program, as bash finds it.
    function=$(complete -p "$program" 2>/dev/null | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
    [[ -n $function ]] || { echo "no completion registered for $program"; return; }
    COMPREPLY=()
    "$function" 2>/dev/null
    printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//'
}

expect() {
    local line=$1 want got
    want=$(printf '%s\n' $2 | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//')
    got=$(offered "$line")
    if [[ $got != "$want" ]]; then
        echo "FAIL: '$line'"
        echo "  offered: $got"
        echo "  wanted:  $want"
        failures=$((failures + 1))
    fi
}

# ---- coralctl: against its own lists of commands and settings
commands=$("$bin/coralctl" --help | sed -n '/^Commands:/,/^$/p' | awk 'NR > 1 && NF {print $1}')
settings=$("$bin/coralctl" help set | sed -n '/^Settings/,$p' | awk '/^  [a-z]/ {print $1}')
[[ -n $commands && -n $settings ]] || { echo "FAIL: coralctl lists no commands or settings"; exit 1; }

expect "coralctl " "$commands"
expect "coralctl -d 0 --db " "$commands"
expect "coralctl s" "set session"
expect "coralctl --d" "--db --device"
expect "coralctl get " "$settings"
expect "coralctl set " "$settings"
expect "coralctl help " "$commands"
expect "coralctl help set monitor-p" "monitor-pan"
expect "coralctl -d 1 get monitor-m" "monitor-mute"
expect "coralctl set monitor-mute 0 " ""
expect "coralctl set monitor-mute 0 1 " "on off"
expect "coralctl set monitor-pan 2 0 c" "centre"
expect "coralctl set output-nominal 3 " "+4 -10"
expect "coralctl set clock " "Internal 1394 Word SPDIF ADAT MTC -1"
expect "coralctl set clock Word " "44100 48000 88200 96000 176400 192000 -1"
expect "coralctl set flags p" "professional"
expect "coralctl clear " "flags"
expect "coralctl flash " "read erase write"
expect "coralctl session " "save load show diff"
expect "coralctl session show desk.session --" "--help --db --json"
expect "coralctl meters --" "--help --db --watch --count"

# ---- coralsim: against its --help, and the names a running one serves
ctl=$("$bin/coralsim" --help | sed -n '/^Commands for a running simulator/,/^[A-Z]/p' |
      awk '/^  [a-z]/ {print $1}')
[[ -n $ctl ]] || { echo "FAIL: coralsim --help lists no ctl commands"; exit 1; }

expect "coralsim --" "--dir --state --model --foreground --help --version"
expect "coralsim --model " "cb8 cb12"
expect "coralsim --model cb8 c" "ctl"
expect "coralsim ctl " "$ctl"
expect "coralsim ctl power" "power-cycle"

scratch=$(mktemp -d)
trap '"$bin/coralsim" --dir "$scratch/run" ctl stop >/dev/null 2>&1; rm -rf "$scratch"' EXIT
"$bin/coralsim" --dir "$scratch/run" --state "$scratch/state" --model cb8 --model cb12 >/dev/null ||
    { echo "FAIL: coralsim did not start"; exit 1; }

expect "$bin/coralsim --dir $scratch/run ctl state " "01-cb8 02-cb12"
expect "$bin/coralsim --dir $scratch/run ctl unplug 02" "02-cb12"
expect "$bin/coralsim --dir $scratch/run ctl busy 01-cb8 3 " "driver result"
expect "$bin/coralsim --dir $scratch/run ctl list " ""
# Without --dir the simulator is found where the clients look.
CORALBEAM_DEVICE_DIR=$scratch/run expect "$bin/coralsim ctl replug " "01-cb8 02-cb12"
CORALBEAM_DEVICE_DIR=$scratch/run expect "$bin/coralctl -d " "0 1"

if ((failures > 0)); then
    echo "$failures completion case(s) failed"
    exit 1
fi
echo "all completion cases passed"
