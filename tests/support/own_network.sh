#!/bin/sh
# Runs a test program in a network namespace of its own, where only the
# loopback is up and our own group may open ping sockets (group 0 of the user
# namespace is ours); tests/support/own_network.h tells the program. Where no
# namespace can be made, the program runs as it is and the tests that need
# one skip.
if unshare -rn true 2>/dev/null; then
  exec unshare -rn sh -c 'echo "0 0" >/proc/sys/net/ipv4/ping_group_range && ip link set lo up || exit 97
ZANTOVEL_TEST_OWN_NETWORK=1 exec "$@"' sh "$@"
fi
exec "$@"
