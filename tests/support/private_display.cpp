/*
 * Runs Xvfb for the life of the object and points DISPLAY at it. The constructor spawns the server
 * with a pipe, blocks until the display number arrives and then sets the variable, so a display
 * connection must be opened after it. If the server cannot be spawned or reports nothing, DISPLAY
 * stays as it was.
 */
#include "tests/support/private_display.h"

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

PrivateDisplay::PrivateDisplay() {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // This descriptor must match the number passed after -displayfd below.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);
  const std::string fd = "3";
  char* args[] = {const_cast<char*>("Xvfb"),          const_cast<char*>("-displayfd"),
                  const_cast<char*>(fd.c_str()),      const_cast<char*>("-screen"),
                  const_cast<char*>("0"),             const_cast<char*>("1280x1024x24"),
                  const_cast<char*>("-nolisten"),     const_cast<char*>("tcp"),
                  nullptr};
  const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, args, environ);
  posix_spawn_file_actions_destroy(&actions);
  // With this copy left open, an Xvfb that dies early would show no end of file, and the loop
  // below would sit out its 30-second poll.
  close(pipeFds[1]);
  if (spawned != 0) {
    pid_ = -1;
    close(pipeFds[0]);
    return;
  }
  // Xvfb writes its display number once it accepts connections.
  std::string number;
  char c = 0;
  pollfd wait{pipeFds[0], POLLIN, 0};
  while (poll(&wait, 1, 30000) > 0 && read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
  close(pipeFds[0]);
  if (!number.empty()) setenv("DISPLAY", (":" + number).c_str(), 1);
}

PrivateDisplay::~PrivateDisplay() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  // Waits for the server to be gone and reaps it, so no zombie is left.
  waitpid(pid_, &status, 0);
}
