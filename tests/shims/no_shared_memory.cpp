// Preloaded into a program under test: no file can be given memory, as when
// /dev/shm or the machine's memory is full. A file sized only would still
// seem to work until its pages were written.
// Both the 32-bit and the 64-bit file offset functions are replaced, under
// their own names: where the compiler makes 64-bit offsets the default (as
// on Debian 13's armhf), fcntl.h would give posix_fallocate the name of
// posix_fallocate64, and the two would clash.
#undef _TIME_BITS
#undef _FILE_OFFSET_BITS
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
