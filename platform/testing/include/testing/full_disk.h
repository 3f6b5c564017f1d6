// Test support: a small file system of the test's own that can be filled to the last byte, as a
// full disk is. A tmpfs of `kilobytes` mounted on a new folder, for tests that run as root (or
// may mount); Mounted() is false otherwise, and the test is to be skipped. Unmounted, and the
// folder removed, at the end.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

class FullDisk {
 public:
  explicit FullDisk(int kilobytes) {
    const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0755";
    mounted = folder.isValid() && mount("tmpfs", Path().c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~FullDisk() {
    if (mounted) umount2(Path().c_str(), MNT_DETACH);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  bool Mounted() const { return mounted; }
  std::string Path() const { return folder.path().toStdString(); }

  // Takes every free byte with a file of its own; true when the disk is then full.
  bool Fill() {
    const std::string filler = Path() + "/filler";
    const int file = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0) return false;
    const std::vector<char> block(4096, 'x');
    ssize_t written = 0;
    while ((written = ::write(file, block.data(), block.size())) > 0) {
    }
    // The last bytes of a block the write could not take whole.
    while (::write(file, block.data(), 1) == 1) {
    }
    ::close(file);
    return written < 0;
  }
  // Frees what Fill took.
  void Free() { ::unlink((Path() + "/filler").c_str()); }

 private:
  QTemporaryDir folder;
  bool mounted = false;
};
