// Preloaded into a program under test: standard error cannot be copied to a
// new file descriptor, as when the process has all the files it may open.
// Any other descriptor is copied as usual.
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

extern "C" int dup(int file) {
  if (file == STDERR_FILENO) {
    errno = EMFILE;
    return -1;
  }
  return static_cast<int>(syscall(SYS_dup, file));
}
