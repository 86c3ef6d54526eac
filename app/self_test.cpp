/*
 * Looks for the test switch among the arguments, runs the built-in checks until one fails, and
 * turns the outcome into a printed line and an exit status.
 */
#include "app/self_test.h"

#include "link/frame.h"
#include "typing/text_pieces.h"

#include <cstdio>
#include <cstring>

bool SelfTest::requested(int argc, const char* const* argv) {
  // Starts at 1 to pass over the program's own name; only an exact match counts.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--self-test") == 0) return true;
  return false;
}

std::optional<QString> SelfTest::firstFailure(const std::vector<Check>& checks) {
  for (const Check& check : checks)
    if (std::optional<QString> failure = check()) return failure;
  return std::nullopt;
}

int SelfTest::run() {
  const std::optional<QString> failure =
      firstFailure({[] { return TextPieces::selfTest(); }, [] { return Frame::selfTest(); }});
  if (!failure) {
    std::fputs("ok\n", stdout);
    return 0;
  }
  std::fputs((failure->toUtf8() + '\n').constData(), stderr);
  return 1;
}
