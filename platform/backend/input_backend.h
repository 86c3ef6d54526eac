#pragma once

// Which layer carries synthetic input in this run: XTest in an X11 session;
// in a Wayland session, where XTest reaches only XWayland clients, the desktop
// portal's remote-desktop session. The `system()` of Keyboard, Mouse,
// MediaKeys, Accessibility and Clipboard are defined beside it
// (input_backend.cpp), the one place that names the backends.
namespace InputBackend {

// Decided once, at the first use of the input layers, and kept for the run.
bool portal();

}  // namespace InputBackend
