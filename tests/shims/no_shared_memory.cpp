// Preloaded into a program under test: no file can be given memory, as when
// /dev/shm or the machine's memory is full. A file sized only would still
// seem to work until its pages were written.
#include <fcntl.h>

#include <cerrno>

extern "C" {

int posix_fallocate(int, off_t, off_t) { return ENOSPC; }
int posix_fallocate64(int, off64_t, off64_t) { return ENOSPC; }

int fallocate(int, int, off_t, off_t) {
  errno = ENOSPC;
  return -1;
}

int fallocate64(int, int, off64_t, off64_t) {
  errno = ENOSPC;
  return -1;
}
}
