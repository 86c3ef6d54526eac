#pragma once

// The activation policy of the application. Linux desktops have no Dock, so
// the policy is only recorded; windows show normally either way.
namespace Dock {

enum class Policy { accessory, regular };

void setPolicy(Policy policy);
Policy policy();

}  // namespace Dock
