# Sourced by the install tests: which packages are a desktop's own parts.
# A desktop's own parts, by name, and by what they provide: a shell, session,
# window manager, panel or display manager, or an X server of its own.
desktop_part='^(gnome-shell(-.*)?|gnome-session(-.*)?|gdm3|sddm|lightdm|xdm|lxdm|slim|nodm|wdm|plasma-(desktop|workspace)|kwin-.*|kde-(plasma-desktop|standard|full)|xfce4|xfce4-session|xfce4-panel|xfwm4|mutter|cinnamon(-core)?|mate-session-manager|mate-panel|lxqt-session|lxqt-panel|openbox|trayer|xvfb|xwayland|xserver-xorg(-core)?|task-.*-desktop)$'
desktop_role='(^|, )(x-display-manager|x-session-manager|x-window-manager)( |,|$)'

# Prints, on one line, each of the packages given that is a part of a
# desktop; what they provide is read from apt in one call.
desktop_parts_among() {
  local found="" package provides
  while IFS=$'\t' read -r package provides; do
    if [[ $provides =~ $desktop_role && ! $package =~ $desktop_part ]]; then found+=" $package"; fi
  done < <(apt-cache show --no-all-versions "$@" 2>/dev/null |
    awk '/^Package: /{name=$2; provides=""} /^Provides: /{sub(/^Provides: /, ""); provides=$0} /^$/{if (name != "") print name "\t" provides; name=""} END{if (name != "") print name "\t" provides}')
  for package in "$@"; do
    if [[ $package =~ $desktop_part ]]; then found+=" $package"; fi
  done
  echo "${found# }"
}

# What apt would install for the packages or .deb files given on a system that
# has nothing yet (an empty dpkg status), one name a line; $1 is a scratch
# folder, $2 true or false: whether Recommends are followed.
apt_would_install() {
  local scratch=$1 recommends=$2
  shift 2
  : >"$scratch/status-empty"
  apt-get -s -q -o Dir::State::status="$scratch/status-empty" -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= \
    -o Debug::NoLocking=true -o APT::Install-Recommends="$recommends" -o APT::Install-Suggests=false install "$@" \
    >"$scratch/apt.log" 2>&1 || { cat "$scratch/apt.log" >&2; return 1; }
  sed -n 's/^Inst \([^ :]*\).*/\1/p' "$scratch/apt.log"
}
