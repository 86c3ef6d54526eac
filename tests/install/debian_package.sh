#!/usr/bin/env bash
# The Debian package of a build: cpack makes it from the build as it is,
# lintian finds no error and no warning beyond those explained below, and
# unpacked, the desktop entry, the icon and the AppStream metadata name files
# that are where they say and agree on the program's id. Its Recommends bring
# no desktop shell or display manager, even with everything they pull in on
# a bare system; it has no maintainer scripts, and installed into a root of
# its own and removed it leaves nothing, not even its name in state "rc".
# Its changelog and metadata name its version, also when cpack is given
# another one.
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
# Whether the relationship field $1 names the package $2, alone or as an alternative.
names() { [[ ", $(field "$1")," =~ [,|]\ $2[\ ,] ]]; }
for wanted in playerctl pciutils gnome-keyring libkf5wallet-bin; do
  names Recommends "$wanted" || fail "Recommends lacks $wanted: $(field Recommends)"
done
# What only one desktop needs, the package suggests (the README says where).
for wanted in gnome-shell-extension-appindicator xdg-desktop-portal-gnome xdg-desktop-portal-kde libqca-qt5-2-plugins; do
  names Suggests "$wanted" || fail "Suggests lacks $wanted: $(field Suggests)"
done

echo "== no desktop shell or display manager recommended"
# A desktop's own parts, by name, and by what they provide: an apt that
# follows Recommends must not put a second desktop beside the user's.
desktop_part='^(gnome-shell(-.*)?|gnome-session(-.*)?|gdm3|sddm|lightdm|xdm|lxdm|slim|nodm|wdm|plasma-(desktop|workspace)|kwin-.*|kde-(plasma-desktop|standard|full)|xfce4|xfce4-session|xfwm4|mutter|cinnamon(-core)?|mate-session-manager|lxqt-session|task-.*-desktop)$'
desktop_role='(^|, )(x-display-manager|x-session-manager|x-window-manager)( |,|$)'
# Fails naming each of the packages given that is a part of a desktop; $1 says
# how the packages came in. What they provide is read from apt in one call.
no_desktop_parts() {
  local how=$1 found=""
  shift
  local package provides
  while IFS=$'\t' read -r package provides; do
    if [[ $provides =~ $desktop_role && ! $package =~ $desktop_part ]]; then found+=" $package"; fi
  done < <(apt-cache show --no-all-versions "$@" 2>/dev/null |
    awk '/^Package: /{name=$2; provides=""} /^Provides: /{sub(/^Provides: /, ""); provides=$0} /^$/{if (name != "") print name "\t" provides; name=""} END{if (name != "") print name "\t" provides}')
  for package in "$@"; do
    if [[ $package =~ $desktop_part ]]; then found+=" $package"; fi
  done
  [[ -z $found ]] || fail "$how a part of a desktop:$found"
}
no_desktop_parts "Recommends names" $(field Recommends | tr ',|' '\n\n' | sed 's/(.*)//; s/[[:space:]]//g')
# What apt would install for the package, Recommends followed, on a system
# that has nothing yet (an empty dpkg status): the package lists of this
# machine's apt, which scripts/install-deps keeps.
apt-cache show --no-all-versions libc6 >/dev/null 2>&1 || fail "apt knows no packages: run scripts/install-deps"
: >"$work/status-empty"
apt-get -s -q -o Dir::State::status="$work/status-empty" -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= \
  -o Debug::NoLocking=true -o APT::Install-Recommends=true -o APT::Install-Suggests=false install "$deb" \
  >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get cannot install the package on an empty system"; }
pulled=$(sed -n 's/^Inst \([^ :]*\).*/\1/p' "$work/apt.log")
grep -qx zantovel <<<"$pulled" || { cat "$work/apt.log"; fail "apt-get did not install the package"; }
echo "apt-get would install $(wc -l <<<"$pulled") packages"
no_desktop_parts "installing the package pulls in" $(grep -vx zantovel <<<"$pulled")

echo "== no maintainer scripts"
control_files=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's:^\./::; /^$/d' | sort | tr '\n' ' ')
[[ $control_files == "control md5sums " ]] || fail "the control part holds $control_files"

echo "== installed into a root of its own and removed"
# dpkg as root, or as the root of a user namespace of its own; it wants
# ldconfig and start-stop-daemon on its PATH, which some users' PATH lacks.
dpkg_root() {
  if (( EUID == 0 )); then
    PATH=$PATH:/usr/sbin:/sbin "$@"
  else
    PATH=$PATH:/usr/sbin:/sbin unshare -r "$@"
  fi
}
target=$work/target
mkdir -p "$target/var/lib/dpkg/info" "$target/var/lib/dpkg/updates" "$target/var/lib/dpkg/triggers"
: >"$target/var/lib/dpkg/status"
: >"$target/var/lib/dpkg/available"
dpkg_root dpkg --root="$target" --log="$work/dpkg.log" --force-depends -i "$deb" >"$work/dpkg-install.log" 2>&1 ||
  { cat "$work/dpkg-install.log"; fail "dpkg could not install the package"; }
state() { dpkg-query --admindir="$target/var/lib/dpkg" -W -f='${db:Status-Abbrev}' zantovel 2>/dev/null || true; }
[[ $(state) == "ii " ]] || fail "installed, the package is in state '$(state)'"
[[ -x $target/usr/bin/zantovel ]] || fail "dpkg installed no program"
dpkg_root dpkg --root="$target" --log="$work/dpkg.log" -r zantovel >"$work/dpkg-remove.log" 2>&1 ||
  { cat "$work/dpkg-remove.log"; fail "dpkg could not remove the package"; }
[[ -z $(state) ]] || fail "removed, the package is left in state '$(state)'"
left=$(find "$target" -mindepth 1 -not -path "$target/var/lib/dpkg*" -type f)
[[ -z $left ]] || fail "removed, the package leaves $left"

echo "== lintian"
# The warning left, for a reason:
#   no-manual-page: the program has no manual page; README.md is its manual.
allowed='no-manual-page'
status=0
lintian --allow-root --fail-on error "$deb" >"$work/lintian.log" 2>&1 || status=$?
cat "$work/lintian.log"
(( status == 0 )) || fail "lintian found errors"
if grep -E '^W: ' "$work/lintian.log" | grep -vE "^W: zantovel: ($allowed)( |$)"; then
  fail "lintian warnings beyond the explained ones"
fi
if grep -E '^[EW]: .*(maintscript|ldconfig)' "$work/lintian.log"; then
  fail "lintian finds fault with maintainer scripts"
fi

echo "== unpacked"
root=$work/root
dpkg-deb -x "$deb" "$root"
desktops=("$root"/usr/share/applications/*.desktop)
(( ${#desktops[@]} == 1 )) && [[ -f ${desktops[0]} ]] || fail "no single desktop entry: ${desktops[*]}"
desktop=${desktops[0]}
desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
value() { sed -n "s/^$1=//p" "$desktop"; }
for key in Name Comment Icon Exec Categories; do
  [[ -n $(value "$key") ]] || fail "the desktop entry has no $key"
done
exec_line=$(value Exec)
[[ $exec_line != *%* ]] || fail "Exec has a field code: $exec_line"
[[ $exec_line == /usr/bin/zantovel ]] || fail "Exec is '$exec_line'"
[[ -x $root$exec_line ]] || fail "$exec_line is not in the package"
# X11 desktops match the program's windows to the entry by their class, which
# Qt takes from the program's file name.
[[ $(value StartupWMClass) == "$(basename "$exec_line")" ]] ||
  fail "StartupWMClass '$(value StartupWMClass)' is not the program's name"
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
# One id: the metadata's, its file's name, its launchable, the menu entry's
# name, and the program's bus name, which it sets as its desktop file name.
id=$(tag id)
[[ $id =~ ^[a-z]+\.[a-z]+\.[A-Za-z]+$ ]] || fail "the metadata's id '$id' is no reverse domain name"
[[ $(tag launchable) == "$id.desktop" ]] || fail "the metadata launches '$(tag launchable)', not $id.desktop"
[[ $(basename "$desktop") == "$id.desktop" ]] || fail "the menu entry $(basename "$desktop") is not named after the id $id"
strings "$root/usr/bin/zantovel" | grep -x "$id" >/dev/null || fail "the program does not name the id $id"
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

echo "== the release's notes name the package's version"
# The changelog's entry and the metadata's release name the package's version
# and one day, the one cpack was given too.
release_notes() {  # DEB UNPACKED VERSION
  local unpacked=$2 wanted=$3
  [[ $(dpkg-deb -f "$1" Version) == "$wanted" ]] || fail "Version $(dpkg-deb -f "$1" Version) is not $wanted"
  gzip -dc "$unpacked/usr/share/doc/zantovel/changelog.gz" >"$work/changelog"
  local logged
  logged=$(dpkg-parsechangelog -l "$work/changelog" -S Version) || fail "the changelog does not parse"
  [[ $logged == "$wanted" ]] || fail "the changelog names $logged, the package is $wanted"
  local metainfo=$unpacked/usr/share/metainfo/$id.metainfo.xml
  local release
  release=$(sed -n 's:.*<release version="\([^"]*\)" date="\([^"]*\)".*:\1 \2:p' "$metainfo")
  [[ ${release% *} == "$wanted" ]] || fail "the metadata's release is ${release% *}, the package is $wanted"
  local day
  day=$(date -u -d "$(dpkg-parsechangelog -l "$work/changelog" -S Date)" +%F) || fail "the changelog's date does not read"
  [[ $day == "${release#* }" ]] || fail "the changelog's day $day is not the metadata's ${release#* }"
}
release_notes "$deb" "$root" "$version"
other=$version.99
cpack --config "$build/CPackConfig.cmake" -B "$work/other" -D CPACK_PACKAGE_VERSION="$other" >"$work/cpack-other.log" 2>&1 ||
  { cat "$work/cpack-other.log"; fail "cpack with version $other failed"; }
other_debs=("$work"/other/zantovel_*.deb)
(( ${#other_debs[@]} == 1 )) && [[ -f ${other_debs[0]} ]] || fail "no single package of version $other"
dpkg-deb -x "${other_debs[0]}" "$work/other-root"
release_notes "${other_debs[0]}" "$work/other-root" "$other"
echo "ok"
