// Standard output and standard error as a terminal shows them, on the
// page's console. The page can show nothing while the program runs: it
// draws only when the program waits. So what std::cout and std::cerr write,
// a listing's line and its flush at a time, is kept here in the order
// written and handed to the page in one piece before each wait and at the
// exit, rather than a call to the page for every line.
#include "kit/web_output.h"

#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

// clang-format off
EM_JS(void, PageWrite, (int fd, const char* text, int length), {
  Module.page.write(fd, HEAPU8, text, length);
});
// clang-format on

namespace {

// What was written and not yet handed over: runs of one stream's text.
struct Written {
  int fd;
  std::string text;
};
std::vector<Written> pending;

void Keep(int fd, const char* text, std::streamsize length) {
  if (length <= 0) return;
  if (pending.empty() || pending.back().fd != fd) pending.push_back({fd, {}});
  pending.back().text.append(text, static_cast<std::size_t>(length));
}

class PageStream : public std::streambuf {
 public:
  explicit PageStream(int fd) : fd_(fd) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char character = traits_type::to_char_type(c);
    Keep(fd_, &character, 1);
    return c;
  }
  std::streamsize xsputn(const char* text, std::streamsize length) override {
    Keep(fd_, text, length);
    return length;
  }
  // A flush keeps the text for the next wait, when the page can show it.
  int sync() override { return 0; }

 private:
  int fd_;
};

}  // namespace

void HandOverOutput() {
  for (const Written& written : pending) {
    PageWrite(written.fd, written.text.data(), static_cast<int>(written.text.size()));
  }
  pending.clear();
}

void WriteStandardOutputToPage() {
  static PageStream out(1);
  static PageStream error(2);
  std::cout.rdbuf(&out);
  std::cerr.rdbuf(&error);
  std::clog.rdbuf(&error);
  // The run's last lines, at its exit.
  std::atexit(HandOverOutput);
}
