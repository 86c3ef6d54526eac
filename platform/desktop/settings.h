#pragma once

// Opens the desktop's own settings page for accessibility and input, where
// the desktop has one. False when none could be started.
namespace DesktopSettings {

bool openAccessibility();

}  // namespace DesktopSettings
