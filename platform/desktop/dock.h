#pragma once

// The activation policy of the application. Linux desktops have no Dock, so
// setting it changes nothing; windows show normally either way.
namespace Dock {

enum class Policy { accessory, regular };

void setPolicy(Policy policy);

}  // namespace Dock
