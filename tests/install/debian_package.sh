#!/usr/bin/env bash
# The Debian package of a build: cpack makes it from the build as it is,
# lintian finds no error and no warning beyond those explained below, and
# unpacked, the desktop entry, the icon and the AppStream metadata name files
# that are where they say.
#   debian_package.sh BUILD VERSION
set -euo pipefail

build=$(cd "$1" && pwd)
version=$2

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

work=$(mktemp -d /tmp/zantovel-package.XXXXXX)
trap 'rm -rf "$work"' EXIT

echo "== cpack"
cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
debs=("$work"/out/zantovel_*.deb)
(( ${#debs[@]} == 1 )) && [[ -f ${debs[0]} ]] || fail "no single zantovel_*.deb: ${debs[*]}"
deb=${debs[0]}
dpkg-deb -I "$deb"

echo "== control fields"
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == zantovel ]] || fail "Package is $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version $(field Version) is not the project's $version"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer '$(field Maintainer)'"
[[ -n $(field Section) ]] || fail "no Section"
# dpkg-shlibdeps found the libraries of the program and of its modules.
for library in libqt6core6 libqt6widgets6 libqt6websockets6 libqt6svg6 libpulse0 libxtst6; do
  [[ ", $(field Depends)," =~ ,\ $library[\ ,] ]] || fail "Depends lacks $library: $(field Depends)"
done
for wanted in playerctl gnome-keyring gnome-shell-extension-appindicator xdg-desktop-portal; do
  [[ ", $(field Recommends)," =~ [,|]\ $wanted[\ ,] ]] || fail "Recommends lacks $wanted: $(field Recommends)"
done

echo "== lintian"
# The warnings left, each for a reason:
#   maintscript-calls-ldconfig: CPack adds ldconfig to postinst and postrm for
#     any shared object under /usr/lib, here the program's private modules in
#     /usr/lib/zantovel, which ldconfig never reads; harmless.
#   no-manual-page: the program has no manual page; README.md is its manual.
allowed='maintscript-calls-ldconfig|no-manual-page'
status=0
lintian --allow-root --fail-on error "$deb" >"$work/lintian.log" 2>&1 || status=$?
cat "$work/lintian.log"
(( status == 0 )) || fail "lintian found errors"
if grep -E '^W: ' "$work/lintian.log" | grep -vE "^W: zantovel: ($allowed)( |$)"; then
  fail "lintian warnings beyond the explained ones"
fi

echo "== unpacked"
root=$work/root
dpkg-deb -x "$deb" "$root"
desktop=$root/usr/share/applications/zantovel.desktop
[[ -f $desktop ]] || fail "no desktop entry"
desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
value() { sed -n "s/^$1=//p" "$desktop"; }
for key in Name Comment Icon Exec Categories; do
  [[ -n $(value "$key") ]] || fail "the desktop entry has no $key"
done
exec_line=$(value Exec)
[[ $exec_line != *%* ]] || fail "Exec has a field code: $exec_line"
[[ $exec_line == /usr/bin/zantovel ]] || fail "Exec is '$exec_line'"
[[ -x $root$exec_line ]] || fail "$exec_line is not in the package"
icon=$(value Icon)
for size in 16 22 24 32; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
  [[ -f $png ]] || fail "no ${size}x${size} icon"
  file "$png" | grep -q "PNG image data, $size x $size," || fail "$png is not $size x $size: $(file "$png")"
done
svg=$root/usr/share/icons/hicolor/scalable/apps/$icon.svg
[[ -f $svg ]] || fail "no scalable icon"
file "$svg" | grep -q 'SVG' || fail "$svg is no SVG: $(file "$svg")"

metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
(( ${#metainfo[@]} == 1 )) && [[ -f ${metainfo[0]} ]] || fail "no single metainfo file"
appstreamcli validate --no-net "${metainfo[0]}" || fail "the AppStream metadata does not validate"
tag() { sed -n "s:.*<$1[^>]*>\\([^<]*\\)</$1>.*:\\1:p" "${metainfo[0]}"; }
[[ $(tag launchable) == zantovel.desktop ]] || fail "the metadata launches '$(tag launchable)'"
[[ $(tag icon) == "$icon" ]] || fail "the metadata's icon '$(tag icon)' is not the entry's '$icon'"
[[ -x $root/usr/bin/$(tag binary) ]] || fail "the metadata's binary '$(tag binary)' is not in the package"
[[ $(basename "${metainfo[0]}") == "$(tag id).metainfo.xml" ]] || fail "the metadata file is not named after its id"

for module in libzantovel_web_socket.so libzantovel_svg.so; do
  [[ -f $root/usr/lib/zantovel/$module ]] || fail "no module $module"
done
for size in 16 22 24 32; do
  # Where the status item looks from bin/.
  [[ -f $root/usr/share/icons/hicolor/${size}x$size/apps/zantovel.png ]] || fail "no status picture at $size px"
done
if strings "$root/usr/bin/zantovel" | grep -F "$build"; then
  fail "the program names its build folder"
fi
echo "ok"
