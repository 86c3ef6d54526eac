#pragma once

// The two calls that finish the whole-file writer's new file, through which a
// test makes them fail as a full disk or a network file system can (an
// fsync's or a close's EIO). The program never changes them; a test changes
// them only while nothing else writes.
namespace FileCalls {

using Call = int (*)(int fd);

struct Calls {
  Call fsync;
  Call close;
};

// The calls in use: the system's own unless a test put others in.
Calls& current();

}  // namespace FileCalls
