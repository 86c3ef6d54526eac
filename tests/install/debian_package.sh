#!/usr/bin/env bash
# The Debian package of a build: cpack makes it from the build as it is,
# lintian finds no error and no warning (the hardening and manual-page tags
# among its informational ones neither), and unpacked, the desktop entry, the
# icon and the AppStream metadata name files that are where they say and
# agree on the program's id; the metadata names the menu entry's earlier id.
# Its Recommends bring no desktop shell or display manager, even with
# everything they pull in on a bare system; it has no maintainer scripts, and
# installed into a root of its own and removed it leaves nothing, not even
# its name in state "rc". Its manual page is compressed as Debian asks and
# renders without a warning. A second cpack run gives the same bytes, every
# file dated at the release day's noon. Its changelog, metadata and manual
# page name its version, also when cpack is given another one.
#   debian_package.sh BUILD VERSION
set -euo pipefail

build=$(cd "$1" && pwd)
version=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/desktop_parts.sh"
# The package's times come from the release day alone.
unset SOURCE_DATE_EPOCH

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
# An apt that follows Recommends must not put a second desktop beside the
# user's.
no_desktop_parts() {  # HOW PACKAGE...
  local how=$1
  shift
  local found
  found=$(desktop_parts_among "$@")
  [[ -z $found ]] || fail "$how a part of a desktop: $found"
}
no_desktop_parts "Recommends names" $(field Recommends | tr ',|' '\n\n' | sed 's/(.*)//; s/[[:space:]]//g')
# What apt would install for the package, Recommends followed, on a system
# that has nothing yet: the package lists of this machine's apt, which
# scripts/install-deps keeps.
apt-cache show --no-all-versions libc6 >/dev/null 2>&1 || fail "apt knows no packages: run scripts/install-deps"
pulled=$(apt_would_install "$work" true "$deb") || fail "apt-get cannot install the package on an empty system"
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

root=$work/root

echo "== hardened"
# Every source of the program and its modules was compiled with Debian's
# hardening flags, and both link with relro and bindnow (lintian below checks
# the binaries for those and the stack protector). The only override says why
# lintian's fortify check cannot see it; it hides nothing else.
/usr/bin/python3 - "$build/compile_commands.json" "$(cd "$here/../.." && pwd)" <<'PY' || fail "sources compiled without the hardening flags"
import json, sys
commands, source = json.load(open(sys.argv[1])), sys.argv[2] + "/"
wanted = ["-fstack-protector-strong", "-D_FORTIFY_SOURCE=2", "-Wformat", "-Werror=format-security"]
own = [c for c in commands if c["file"].startswith(source) and
       not c["file"][len(source):].startswith(("tests/", "bench/", "fuzz/"))]
bare = [c["file"] for c in own if not all(flag in c["command"].split() for flag in wanted)]
print(f"{len(own)} sources, {len(bare)} without the flags")
for name in bare[:10]:
    print("  " + name)
sys.exit(1 if bare or not own else 0)
PY
overrides=$root/usr/share/lintian/overrides/zantovel
dpkg-deb -x "$deb" "$root"
[[ $(grep -v '^#' "$overrides") == "zantovel: hardening-no-fortify-functions [usr/bin/zantovel]" ]] ||
  fail "the lintian overrides are $(cat "$overrides")"

echo "== lintian"
# Informational tags shown too: the hardening ones are of that kind.
status=0
lintian --allow-root --display-info --fail-on error "$deb" >"$work/lintian.log" 2>&1 || status=$?
cat "$work/lintian.log"
(( status == 0 )) || fail "lintian found errors"
if grep -E '^W: ' "$work/lintian.log"; then
  fail "lintian warnings"
fi
if grep -E '^[EWI]: .*(hardening-|no-manual-page|maintscript|ldconfig)' "$work/lintian.log"; then
  fail "lintian finds fault with the hardening, the manual page or maintainer scripts"
fi

echo "== unpacked"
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
# The first element $1 (the component's own id comes before those it provides).
tag() { sed -n "s:.*<$1[^>]*>\\([^<]*\\)</$1>.*:\\1:p" "${metainfo[0]}" | head -n 1; }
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
# The menu entry was zantovel.desktop before it was named after the id:
# software centres and pinned favourites follow the rename by this.
grep -q '<id>zantovel.desktop</id>' "${metainfo[0]}" || fail "the metadata does not name the menu entry's earlier id"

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

echo "== the manual page"
manual=$root/usr/share/man/man1/zantovel.1.gz
[[ -f $manual ]] || fail "no manual page zantovel(1)"
# Compressed as Debian's policy asks: gzip -9, no name and no time stored.
gzip -lv "$manual" >/dev/null || fail "the manual page is no gzip file"
[[ $(od -An -tx1 -j3 -N5 "$manual" | tr -d ' ') == 0000000000 ]] ||
  fail "the manual page's gzip header stores a name or a time"
[[ $(od -An -tx1 -j8 -N1 "$manual" | tr -d ' ') == 02 ]] || fail "the manual page is not compressed with gzip -9"
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$manual" >"$work/man.txt" 2>"$work/man.err" ||
  { cat "$work/man.err"; fail "man cannot render the manual page"; }
[[ ! -s $work/man.err ]] || { cat "$work/man.err"; fail "man warns about the manual page"; }
for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES "EXIT STATUS"; do
  grep -qx "$section" "$work/man.txt" || fail "the manual page has no section $section"
done
for word in --self-test "autostart/zantovel.desktop" "Zantovel/programs.json" "ZantovelBluetooth/tokens.json"; do
  grep -qF -- "$word" "$work/man.txt" || fail "the manual page does not name $word"
done

echo "== the same package again"
# Another run, later and with another umask, packs the same bytes; every file
# carries the release day's noon (the changelog's time), as SOURCE_DATE_EPOCH
# is unset (above).
gzip -dc "$root/usr/share/doc/zantovel/changelog.gz" >"$work/changelog-first"
noon=$(date -u -d "$(dpkg-parsechangelog -l "$work/changelog-first" -S Date)" +%s)
(umask 0002 && cpack --config "$build/CPackConfig.cmake" -B "$work/again") \
  >"$work/cpack-again.log" 2>&1 || { cat "$work/cpack-again.log"; fail "cpack failed the second time"; }
cmp "$deb" "$work/again/$(basename "$deb")" || fail "two cpack runs give different packages"
times=$(dpkg-deb --fsys-tarfile "$deb" | TZ=UTC0 tar -tv --full-time --numeric-owner | awk '{print $4 " " $5}' | sort -u)
[[ $times == "$(date -u -d "@$noon" '+%F %T')" ]] || fail "the files' times are not the release's $noon: $times"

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
  # The first release is the newest.
  release=$(sed -n 's:.*<release version="\([^"]*\)" date="\([^"]*\)".*:\1 \2:p' "$metainfo" | head -n 1)
  [[ ${release% *} == "$wanted" ]] || fail "the metadata's release is ${release% *}, the package is $wanted"
  local day
  day=$(date -u -d "$(dpkg-parsechangelog -l "$work/changelog" -S Date)" +%F) || fail "the changelog's date does not read"
  [[ $day == "${release#* }" ]] || fail "the changelog's day $day is not the metadata's ${release#* }"
  local header
  header=$(zcat "$unpacked/usr/share/man/man1/zantovel.1.gz" | sed -n 's/^\.TH //p')
  [[ $header == "ZANTOVEL 1 \"$day\" \"Zantovel $wanted\" "* ]] || fail "the manual page's header is '$header'"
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
