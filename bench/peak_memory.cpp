// peak-memory FILE COMMAND [ARGUMENT...]: runs the command as its child and,
// once it has ended, writes to FILE the CLOCK_MONOTONIC nanoseconds at which
// it was started and its peak resident memory in kB; then ends as the child
// did. The memory is taken here because a child forked from a large process
// (the python that runs the comparisons) counts that process's pages as its
// own peak, even after exec. SIGTERM, SIGINT and SIGHUP go on to the child;
// a SIGKILL of the meter kills it too.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

volatile pid_t child = 0;

void Forward(int signalNumber) {
  if (child > 0) kill(child, signalNumber);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: peak-memory FILE COMMAND [ARGUMENT...]\n");
    return 2;
  }
  struct sigaction forward = {};
  forward.sa_handler = Forward;
  sigemptyset(&forward.sa_mask);
  for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) sigaction(signalNumber, &forward, nullptr);

  const pid_t meter = getpid();
  timespec started{};
  clock_gettime(CLOCK_MONOTONIC, &started);
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("peak-memory: fork");
    return 2;
  }
  if (pid == 0) {
    // Killed with the meter, which cannot pass SIGKILL on.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != meter) _exit(127);
    execvp(argv[2], argv + 2);
    std::fprintf(stderr, "peak-memory: %s: %s\n", argv[2], std::strerror(errno));
    _exit(127);
  }
  child = pid;

  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0)
    if (errno != EINTR) {
      std::perror("peak-memory: wait4");
      return 2;
    }
  if (std::FILE* out = std::fopen(argv[1], "w")) {
    std::fprintf(out, "%lld %ld\n", started.tv_sec * 1000000000LL + started.tv_nsec,
                 usage.ru_maxrss);
    std::fclose(out);
  }
  if (WIFSIGNALED(status)) {
    // Ended by the same signal, without a second core dump.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
