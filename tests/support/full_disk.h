#pragma once

#include <QString>

#include <sys/resource.h>

// A small file system that the test fills up: a 64-KiB tmpfs mounted on a
// fresh folder. The mount lives in a mount namespace of the test program's
// own (entered before main when the program may mount, see full_disk.cpp), so
// nothing reaches the machine's mounts and the kernel takes it away with the
// process. Programs the test starts see it too.
//
// Where no mount can be made, the disk is an ordinary folder and fill() makes
// every write of this process fail instead, through a file-size limit of 0
// (an injected failure: only the test program itself meets it).
class FullDisk final {
public:
  FullDisk();
  ~FullDisk();
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  // Whether a real small file system is mounted.
  static bool mountable();
  bool mounted() const { return mounted_; }
  // The folder; empty when it could not be made.
  const QString& path() const { return path_; }

  // Takes up the last free block (the file "filler" in the folder); true
  // when a further byte no longer fits.
  bool fill();
  // Gives the space back.
  void release();

private:
  QString path_;
  bool mounted_ = false;
  bool limited_ = false;
  rlimit saved_{};
};
