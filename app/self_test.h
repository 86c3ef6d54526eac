#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The "--self-test" mode: the built-in checks, without any application object,
// display or bus.
namespace SelfTest {

using Check = std::function<std::optional<QString>()>;

bool requested(int argc, const char* const* argv);
// Runs the checks in order; the first failure text stops the run.
std::optional<QString> firstFailure(const std::vector<Check>& checks);
// Text splitting, then chunking. Prints "ok" or the failure text; returns the exit status.
int run();

}  // namespace SelfTest
