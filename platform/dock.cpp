#include "platform/dock.h"

#include <atomic>

namespace {
std::atomic<Dock::Policy> current{Dock::Policy::regular};
}

void Dock::setPolicy(Policy policy) { current = policy; }

Dock::Policy Dock::policy() { return current; }
