#!/usr/bin/env bash
# What scripts/build and scripts/run install (scripts/install-deps without
# --tests) brings no desktop along: neither the packages it names nor
# everything apt would install for them on a bare system (an empty dpkg
# status, the package lists of this machine's apt) holds a desktop's shell,
# session, panel, window manager, display manager or X server, nor a test
# tool. The test set (--tests) does hold the test desktops.
#   build_packages.sh SOURCE
set -euo pipefail

source=$(cd "$1" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/desktop_parts.sh"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

work=$(mktemp -d /tmp/zantovel-build-packages.XXXXXX)
trap 'rm -rf "$work"' EXIT

mapfile -t build < <("$source/scripts/install-deps" --print)
mapfile -t all < <("$source/scripts/install-deps" --tests --print)
(( ${#build[@]} > 0 )) || fail "install-deps --print names no package"
echo "scripts/build installs: ${build[*]}"

# The tests' own tools, which no build needs.
test_tools='^(googletest|libgtest-dev|libgmock-dev|libbenchmark-dev|clang(-[0-9]+)?|lintian|pulseaudio|gnome-keyring|xclip)$'
named_tools=$(printf '%s\n' "${build[@]}" | grep -E "$test_tools" | paste -sd' ' || true)
[[ -z $named_tools ]] || fail "the build's packages name test tools: $named_tools"

apt-cache show --no-all-versions libc6 >/dev/null 2>&1 || fail "apt knows no packages: run scripts/install-deps"
# install-deps installs without Recommends.
pulled=$(apt_would_install "$work" false "${build[@]}") || fail "apt-get cannot install the build's packages"
echo "apt-get would install $(wc -l <<<"$pulled") packages for them"
# shellcheck disable=SC2046
parts=$(desktop_parts_among $pulled)
[[ -z $parts ]] || fail "the build's packages pull in a part of a desktop: $parts"
pulled_tools=$(grep -E "$test_tools" <<<"$pulled" | paste -sd' ' || true)
[[ -z $pulled_tools ]] || fail "the build's packages pull in test tools: $pulled_tools"

# The check sees a desktop where there is one: the test set names them.
# shellcheck disable=SC2046
test_parts=$(desktop_parts_among "${all[@]}")
for wanted in gnome-shell mutter xfce4-panel lxqt-panel openbox trayer xvfb; do
  [[ " $test_parts " == *" $wanted "* ]] || fail "the test set's $wanted is not seen as a part of a desktop: $test_parts"
done
echo "ok"
