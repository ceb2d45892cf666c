#!/usr/bin/env bash
# The Debian package as a user gets it: cpack makes the .deb from the build folder, lintian
# finds nothing wrong, the package's control data, desktop entry and metainfo are valid and
# agree on the version, and level one plays headless from the unpacked tree with no --assets,
# writing nothing outside --data and starting no viewer.
#   check_deb.sh BUILD_DIR WORK_DIR VERSION
set -euo pipefail
build="$1"
work="$2"
version="$3"

fail() {
  echo "package test: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work"

echo "== cpack"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; fail "cpack failed"; }
debs=("$work"/pkg/quillamon_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one quillamon .deb in $work/pkg"
deb="${debs[0]}"

echo "== lintian"
lintian --fail-on error,warning --tag-display-limit 0 "$deb" || fail "lintian found errors or warnings"

echo "== control data"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quillamon ] || fail "package name is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "package version $(field Version), project $version"
[ "$(field Section)" = games ] || fail "section is $(field Section)"
depends="$(field Depends)"
# Linked (from dpkg-shlibdeps) and loaded at run time (named by the build).
for dep in libsdl2-2.0-0 libsdl2-mixer-2.0-0 libegl1 libgles2 libpng16-16 libdeflate0 libegl-mesa0 libgl1-mesa-dri; do
  grep -Eq "(^|, )$dep( |,|$)" <<<"$depends" || fail "Depends lacks $dep: $depends"
done

echo "== unpacked tree"
root="$work/root"
dpkg -x "$deb" "$root"
program="$root/usr/games/quillamon"
[ -x "$program" ] || fail "no usr/games/quillamon in the package"
file -L "$program" | grep -q ", stripped" || fail "the program is not stripped: $(file -L "$program")"
[ -f "$root/usr/share/games/quillamon/BG.mp3" ] || fail "no assets in usr/share/games/quillamon"
[ ! -e "$root/usr/share/games/quillamon/contact-sheet.png" ] || fail "the contact sheet is packaged"
[ -f "$root/usr/share/doc/quillamon/copyright" ] || fail "no copyright file"
[ -f "$root/usr/share/man/man6/quillamon.6.gz" ] || fail "no manual page"

desktop=("$root"/usr/share/applications/*.desktop)
[ ${#desktop[@]} -eq 1 ] && [ -f "${desktop[0]}" ] || fail "expected one desktop entry"
desktop-file-validate "${desktop[0]}" || fail "desktop-file-validate failed"
exec_line="$(sed -n 's/^Exec=//p' "${desktop[0]}")"
[ -x "$root/usr/games/${exec_line%% *}" ] || fail "the desktop entry starts '$exec_line', not in usr/games"
icon="$(sed -n 's/^Icon=//p' "${desktop[0]}")"
for size in 16 32 48 64 128 256 512; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
  [ -f "$png" ] || fail "no ${size}x${size} icon '$icon'"
  file "$png" | grep -q "$size x $size" || fail "$png is not $size x $size: $(file "$png")"
done

metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
[ ${#metainfo[@]} -eq 1 ] && [ -f "${metainfo[0]}" ] || fail "expected one metainfo file"
appstreamcli validate --no-net "${metainfo[0]}" || fail "appstreamcli validate failed"
grep -q "<launchable type=\"desktop-id\">$(basename "${desktop[0]}")</launchable>" "${metainfo[0]}" \
  || fail "the metainfo does not launch $(basename "${desktop[0]}")"

echo "== one version everywhere"
[ "$("$program" --version)" = "quillamon $version" ] || fail "--version says '$("$program" --version)'"
changelog_version="$(zcat "$root/usr/share/doc/quillamon/changelog.gz" | head -1 | sed -n 's/^quillamon (\([^)]*\)).*/\1/p')"
[ "$changelog_version" = "$version" ] || fail "the changelog's newest entry is '$changelog_version'"
release="$(grep -o '<release version="[^"]*"' "${metainfo[0]}" | head -1 | cut -d'"' -f2)"
[ "$release" = "$version" ] || fail "the metainfo's newest release is '$release'"
zcat "$root/usr/share/man/man6/quillamon.6.gz" | head -1 | grep -q "\"quillamon $version\"" \
  || fail "the manual page is not of version $version"

echo "== level one from the unpacked tree"
# A home of its own, and a viewer and a pictures-folder program that leave a mark if run.
home="$work/home"
mkdir -p "$home" "$work/fakebin"
for tool in xdg-open xdg-user-dir; do
  printf '#!/bin/sh\ntouch "%s/ran-%s"\n' "$work" "$tool" >"$work/fakebin/$tool"
  chmod +x "$work/fakebin/$tool"
done
code=0
env HOME="$home" XDG_CACHE_HOME="$home/.cache" XDG_CONFIG_HOME="$home/.config" \
  XDG_DATA_HOME="$home/.local/share" PATH="$work/fakebin:$PATH" SDL_AUDIODRIVER=dummy \
  "$program" --headless --fast --autoplay 1 --seed 1 --data "$work/data" \
  >"$work/play.out" 2>"$work/play.err" || code=$?
[ "$code" -eq 0 ] || { cat "$work/play.out" "$work/play.err"; fail "level one exited with $code"; }
grep -q "^autoplay: done" "$work/play.out" || { cat "$work/play.out"; fail "level one did not finish"; }
ls "$work/data"/*screenshot*.png >/dev/null 2>&1 || fail "no photo was saved in --data"
left="$(find "$home" -mindepth 1 | head -5)"
[ -z "$left" ] || fail "the headless run wrote outside --data: $left"
for tool in xdg-open xdg-user-dir; do
  [ ! -e "$work/ran-$tool" ] || fail "the headless run started $tool"
done
echo "package test: passed ($(basename "$deb"))"
