/*
 * Runs a program with its output on a pipe and collects that output under one deadline.
 * Process::run() spawns the child, drains the pipe to end of file and then reaps the process, in
 * that order, since a child with a full pipe could not end before someone reads. If the time runs
 * out in either step, terminate() ends the whole process group and the partial output is dropped.
 */
#include "platform/core/process.h"

#include "platform/core/deadline.h"

#include <QByteArray>
#include <QStringDecoder>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = Deadline::Clock;

// The child leads its own process group, so anything it started goes with it.
pid_t spawn(const QString& path, const QStringList& args, int outFd) {
  QByteArray file = path.toLocal8Bit();
  std::vector<QByteArray> storage{file};
  for (const QString& arg : args) storage.push_back(arg.toLocal8Bit());
  std::vector<char*> argv;
  // Pointers are taken only once storage is complete, because a push_back could move the byte
  // arrays and leave argv dangling.
  for (QByteArray& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The pipe's own descriptors close on exec; the duplicate on standard output does not inherit
  // that flag and stays open.
  posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_init(&attr);
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t defaults;
  sigemptyset(&defaults);
  // Ignored and blocked signals survive an exec, so SIGPIPE gets its default action back and the
  // mask is emptied whatever this process has set.
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = -1;
  const int failed = posix_spawn(&pid, file.constData(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return failed == 0 ? pid : -1;
}

// Reads until end of file or the deadline; false on the deadline.
bool drain(int fd, Clock::time_point deadline, QByteArray& out) {
  char buffer[8192];
  for (;;) {
    if (!Deadline::readable(fd, deadline)) return false;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // Zero is end of file, reached when the last copy of the write end closes, including copies
    // held by the child's own children.
    if (n <= 0) return true;
    out.append(buffer, n);
  }
}

// Waits for the child's end on a descriptor that becomes readable when it
// ends: one wakeup instead of a series of short sleeps. False when no such
// descriptor can be had.
bool reapByDescriptor(pid_t pid, Clock::time_point deadline, bool& ended) {
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return false;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    // An error other than EINTR, such as ECHILD, means there is nothing left to wait for and
    // counts as ended.
    if (done == pid || (done < 0 && errno != EINTR)) {
      ended = true;
      break;
    }
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, Deadline::millisLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      close(fd);
      return false;
    }
    if (ready == 0 && Clock::now() >= deadline) {
      ended = false;
      break;
    }
  }
  close(fd);
  return true;
}

// Without a descriptor it polls with pauses of 1, 2, 4, 8, 16 and then 20 ms.
bool reap(pid_t pid, Clock::time_point deadline) {
  if (bool ended = false; reapByDescriptor(pid, deadline, ended)) return ended;
  for (auto pause = std::chrono::milliseconds(1);; pause = std::min(pause * 2, std::chrono::milliseconds(20))) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(pause);
  }
}

// The negative number addresses the group. After 500 ms of grace comes SIGKILL, and the last wait
// has no limit so that no zombie remains.
void terminate(pid_t pid) {
  kill(-pid, SIGTERM);
  if (reap(pid, Clock::now() + std::chrono::milliseconds(500))) return;
  kill(-pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

QString Process::run(const QString& path, const QStringList& args, double timeoutSeconds) {
  const auto deadline = Deadline::after(Clock::now(), timeoutSeconds);
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return {};
  const pid_t pid = spawn(path, args, pipeFds[1]);
  // With the parent's copy of the write end open, drain() would never see end of file.
  close(pipeFds[1]);
  if (pid < 0) {
    close(pipeFds[0]);
    return {};
  }
  QByteArray output;
  const bool ended = drain(pipeFds[0], deadline, output) && reap(pid, deadline);
  close(pipeFds[0]);
  if (!ended) {
    terminate(pid);
    return {};
  }
  // Stateless makes a sequence cut off at the end of the output an error too.
  QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decode(output);
  return decode.hasError() ? QString() : text;
}
