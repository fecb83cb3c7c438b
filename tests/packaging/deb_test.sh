#!/usr/bin/env bash
# The Debian package as `cpack -G DEB` builds it from the build folder: its
# dependencies come from dpkg-shlibdeps, it holds the programs, their data
# and the desktop files under /usr, its unit starts /usr/bin/coralsim, and
# lintian (when installed) finds no error in it.
#   deb_test.sh CPACK BUILD_FOLDER VERSION
set -u
cpack=$1 build=$2 version=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$build" && "$cpack" -G DEB -B "$scratch") >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; echo "FAIL: cpack -G DEB"; exit 1; }
deb=$(ls "$scratch"/coralbeam_"$version"_*.deb 2>/dev/null)
[[ -f $deb ]] || { ls "$scratch"; echo "FAIL: no coralbeam_${version}_*.deb"; exit 1; }

depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libqt6core6 libqt6widgets6 libqt6network6 liblo7; do
    [[ $depends == *"$library ("* ]] || fail "Depends lacks $library: $depends"
done
[[ $depends == *fonts-liberation* ]] || fail "Depends lacks the desk's font: $depends"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/mixquill ./usr/bin/flintmend ./usr/bin/coralsim ./usr/bin/coralctl ./usr/bin/flashimage \
            ./usr/share/coralbeam/firmware/VelkFlashList.txt \
            ./usr/share/applications/example.velk_audio.Mixquill.desktop \
            ./usr/share/metainfo/example.velk_audio.Flintmend.metainfo.xml \
            ./usr/share/icons/hicolor/48x48/apps/mixquill.png \
            ./usr/share/man/man1/coralctl.1.gz ./usr/share/bash-completion/completions/coralsim \
            ./usr/share/doc/coralbeam/copyright ./usr/lib/systemd/user/coralsim.service; do
    grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done
grep -q '^\./usr/local/' <<<"$contents" && fail "the package installs under /usr/local"

dpkg-deb -x "$deb" "$scratch/root"
grep -qx 'ExecStart=/usr/bin/coralsim --foreground $CORALSIM_ARGS' "$scratch/root/usr/lib/systemd/user/coralsim.service" ||
    fail "the unit does not start /usr/bin/coralsim"

if command -v lintian >/dev/null; then
    lintian --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1
    cat "$scratch/lintian.log"
    grep -q '^E: ' "$scratch/lintian.log" && fail "lintian reports errors"
else
    echo "lintian is not installed: not run"
fi

if ((failures > 0)); then
    echo "$failures package check(s) failed"
    exit 1
fi
echo "$(basename "$deb") is whole"
