#include "platform/input/key_positions.h"

#include "platform/input/keyboard.h"

#include <X11/keysym.h>

#include <utility>

namespace {

// ANSI position code → Linux input event code (the X server's key code minus 8).
constexpr std::pair<quint16, unsigned> positions[] = {
    {0, 30},   {1, 31},   {2, 32},   {3, 33},   {4, 35},   {5, 34},   {6, 44},   {7, 45},
    {8, 46},   {9, 47},   {11, 48},  {12, 16},  {13, 17},  {14, 18},  {15, 19},  {16, 21},
    {17, 20},  {18, 2},   {19, 3},   {20, 4},   {21, 5},   {22, 7},   {23, 6},   {24, 13},
    {25, 10},  {26, 8},   {27, 12},  {28, 9},   {29, 11},  {30, 27},  {31, 24},  {32, 22},
    {33, 26},  {34, 23},  {35, 25},  {36, 28},  {37, 38},  {38, 36},  {39, 40},  {40, 37},
    {41, 39},  {42, 43},  {43, 51},  {44, 53},  {45, 49},  {46, 50},  {47, 52},  {48, 15},
    {49, 57},  {50, 41},  {51, 14},  {53, 1},   {96, 63},  {97, 64},  {98, 65},  {99, 61},
    {100, 66}, {101, 67}, {103, 87}, {109, 68}, {111, 88}, {117, 111}, {118, 62}, {120, 60},
    {122, 59}, {123, 105}, {124, 106}, {125, 108}, {126, 103},
    // The modifier keys: right Command, Command, Shift, Option, Control, right
    // Shift, right Option, right Control, Function.
    {54, 97},  {55, 29},  {56, 42},  {58, 56},  {59, 125}, {60, 54},  {61, 100}, {62, 126},
    {63, 464},
};

constexpr unsigned xOffset = 8;

constexpr unsigned xKeyAt(quint16 ansiCode) {
  for (const auto& [ansi, input] : positions)
    if (ansi == ansiCode) return input + xOffset;
  return 0;
}

// Command is Ctrl, Control is Super, Option is Alt, as Qt maps them; each by
// the place of its left key.
constexpr KeyPositions::Modifier modifierKeys[] = {
    {Keyboard::command, XK_Control_L, xKeyAt(55)},
    {Keyboard::control, XK_Super_L, xKeyAt(59)},
    {Keyboard::option, XK_Alt_L, xKeyAt(58)},
    {Keyboard::shift, XK_Shift_L, xKeyAt(56)},
};

}  // namespace

std::span<const KeyPositions::Modifier> KeyPositions::modifiers() { return modifierKeys; }

std::optional<unsigned> KeyPositions::xKeyCode(quint16 ansiCode) {
  for (const auto& [ansi, input] : positions)
    if (ansi == ansiCode) return input + xOffset;
  return std::nullopt;
}

std::optional<quint16> KeyPositions::ansiCode(unsigned xKeyCode) {
  for (const auto& [ansi, input] : positions)
    if (input + xOffset == xKeyCode) return ansi;
  return std::nullopt;
}
