#pragma once

#include <cstdint>

// The network namespace of a test program that zantovel_test runs with
// OWN_NETWORK (tests/support/own_network.sh): only the loopback, up, and ping
// sockets open to our group. Nothing sent there can leave the machine, and
// its settings are the test's to change.
namespace OwnNetwork {

// Whether this process runs in such a namespace. Tests that need it skip
// when not, with the message "needs a network namespace of its own".
bool here();

// The echo requests the namespace's kernel has received so far, answered or
// not.
std::uint64_t echoRequests();

// Whether the namespace's kernel answers echo requests; false when that
// cannot be set. Only where here().
bool answerEchoes(bool answer);

}  // namespace OwnNetwork
