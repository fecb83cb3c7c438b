#!/usr/bin/env bash
# `cmake --install` into a fresh prefix, then the installed programs run
# from there: each answers --help and --version alike, coralsim serves,
# coralctl and the console find it, and Flintmend finds the sample update
# under the prefix (and says so when a copy of it has none beside it).
#   install_test.sh CMAKE BUILD_FOLDER VERSION GUI(ON|OFF) MANPAGES(ON|OFF)
set -u
cmake=$1 build=$2 version=$3 gui=$4 manpages=$5
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

scratch=$(mktemp -d)
prefix=$scratch/root/usr  # a tree laid out as the package lays it
cleanup() {
    "$prefix/bin/coralsim" --dir "$scratch/run" ctl stop >/dev/null 2>&1
    rm -rf "$scratch"
}
trap cleanup EXIT

"$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log"; echo "FAIL: cmake --install"; exit 1; }

programs=(coralsim coralctl flashimage)
[[ $gui == ON ]] && programs+=(mixquill flintmend)

# ---- what lands where
listed=$(cd "$prefix/bin" && ls | sort | tr '\n' ' ')
wanted=$(printf '%s\n' "${programs[@]}" | sort | tr '\n' ' ')
[[ $listed == "$wanted" ]] || fail "bin/ holds '$listed', not '$wanted'"

files=(share/coralbeam/firmware/VelkFlashList.txt share/coralbeam/firmware/coralbeam_fw1.dat
       share/coralbeam/firmware/coralbeam_fw2.dat
       share/bash-completion/completions/coralctl share/bash-completion/completions/coralsim
       lib/systemd/user/coralsim.service share/doc/coralbeam/copyright share/doc/coralbeam/changelog.gz)
if [[ $gui == ON ]]; then
    files+=(lib/systemd/user/mixquill-headless.service)
    for app in Mixquill Flintmend; do
        files+=(share/applications/example.velk_audio.$app.desktop
                share/metainfo/example.velk_audio.$app.metainfo.xml)
    done
fi
[[ $manpages == ON ]] && for p in "${programs[@]}"; do files+=(share/man/man1/$p.1.gz); done
for f in "${files[@]}"; do [[ -s $prefix/$f ]] || fail "$f is not installed"; done

# Every hicolor size of both icons, at its own size (from the PNG header).
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $3 * 256 + $4 "x" $7 * 256 + $8}'; }
if [[ $gui == ON ]]; then
    for size in 16 22 24 32 48 64 128 256; do
        for icon in mixquill flintmend; do
            file=$prefix/share/icons/hicolor/${size}x$size/apps/$icon.png
            [[ -f $file ]] || { fail "no $size px $icon icon"; continue; }
            [[ $(png_size "$file") == "${size}x$size" ]] || fail "$file is $(png_size "$file")"
        done
    done
fi

# The AppStream files with the desktop entries and icons they name.
if [[ $gui == ON ]] && command -v appstreamcli >/dev/null; then
    out=$(appstreamcli validate-tree --no-net "$scratch/root" 2>&1) || fail "appstreamcli validate-tree: $out"
fi

# The unit starts the coralsim of this prefix.
grep -qx "ExecStart=$prefix/bin/coralsim --foreground \$CORALSIM_ARGS" \
    "$prefix/lib/systemd/user/coralsim.service" || fail "the unit does not start $prefix/bin/coralsim"

if [[ $gui == ON ]]; then
    grep -qx "ExecStart=$prefix/bin/mixquill --headless \$MIXQUILL_ARGS" \
        "$prefix/lib/systemd/user/mixquill-headless.service" ||
        fail "the headless unit does not start $prefix/bin/mixquill --headless"
fi

# systemd reads the units as written (an unquoted assignment with a space
# in it would lose the words after the space), and finds their manual pages.
if command -v systemd-analyze >/dev/null && [[ $manpages == ON ]]; then
    units=("$prefix/lib/systemd/user/coralsim.service")
    [[ $gui == ON ]] && units+=("$prefix/lib/systemd/user/mixquill-headless.service")
    for unit in "${units[@]}"; do
        out=$(MANPATH=$prefix/share/man systemd-analyze verify "$unit" 2>&1) ||
            fail "systemd-analyze verify $unit: $out"
        [[ -z $out ]] || fail "systemd-analyze verify $unit: $out"
    done
fi

# ---- --help and --version alike, without a display
for p in "${programs[@]}"; do
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/$p" --version 2>&1)
    [[ $out == "$p $version" ]] || fail "$p --version says '$out'"
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/$p" --help 2>&1)
    status=$?
    [[ $status == 0 && $out == "Usage: $p "* ]] || fail "$p --help (status $status) begins '${out%%$'\n'*}'"
done

# ---- the installed programs at work
export CORALBEAM_DEVICE_DIR=$scratch/run HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/xdg
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$prefix/bin/coralsim" --state "$scratch/state" --model cb12 >/dev/null || fail "coralsim did not start"
list=$("$prefix/bin/coralctl" list 2>&1)
[[ $list == "0  CoralBeam12  0xCB12  $scratch/run/01-cb12.sock  firmware 1.02.0 1.02.0" ]] ||
    fail "coralctl list says '$list'"

if [[ $gui == ON ]]; then
    export QT_QPA_PLATFORM=offscreen
    "$prefix/bin/mixquill" --screenshot "$scratch/desk.png" 2>"$scratch/mixquill.log" ||
        fail "mixquill --screenshot: $(cat "$scratch/mixquill.log")"
    [[ -f $scratch/desk.png && $(png_size "$scratch/desk.png") == 885x518 ]] || fail "no picture of the CB12 desk"

    # The sample update found under the prefix, run, and in flash once the
    # interface is switched off and on.
    help=$("$prefix/bin/flintmend" --help)
    [[ $help == *"The sample update: $prefix/share/coralbeam/firmware"* ]] ||
        fail "flintmend --help does not name the installed sample update"
    # The picture's name is taken from where the user stands, not the sample's folder.
    (cd "$scratch" && "$prefix/bin/flintmend" --sample --screenshot updater.png auto) \
        2>"$scratch/flintmend.log" || fail "flintmend --sample: $(cat "$scratch/flintmend.log")"
    [[ $(png_size "$scratch/updater.png") == 331x342 ]] || fail "no picture of the updater in $scratch"
    "$prefix/bin/coralsim" ctl power-cycle 01-cb12 >/dev/null
    state=$("$prefix/bin/coralsim" ctl state 01-cb12)
    [[ $state == *'"firmwareVersionText":"1.3.0"'* && $state == *'"firmwareVersion2Text":"1.3.0"'* ]] ||
        fail "the sample update did not reach the flash: $state"

    # A copy with nothing beside it says where it looked.
    mkdir -p "$scratch/elsewhere/bin" && cp "$prefix/bin/flintmend" "$scratch/elsewhere/bin/"
    out=$("$scratch/elsewhere/bin/flintmend" --sample --screenshot "$scratch/no.png" 2>&1)
    status=$?
    [[ $status == 1 && $out == *"the sample update is not beside the program"* ]] ||
        fail "a flintmend without its data: status $status, '$out'"
    [[ $("$scratch/elsewhere/bin/flintmend" --help) == *"not found beside the program"* ]] ||
        fail "flintmend --help does not say the sample update is missing"
fi

# ---- the manual pages render without a warning
if [[ $manpages == ON ]] && command -v man >/dev/null; then
    for p in "${programs[@]}"; do
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$prefix/share/man/man1/$p.1.gz" 2>&1 >/dev/null)
        [[ -z $warnings ]] || fail "man $p: $warnings"
    done
fi

if ((failures > 0)); then
    echo "$failures installation check(s) failed"
    exit 1
fi
echo "installed into $prefix and ran from there"
