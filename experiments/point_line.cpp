#include <charconv>
#include <iostream>

#include "experiments/data_point.h"
#include "experiments/number_text.h"

namespace {

// The line in `line`, or 0 where a number is left to the stream. Writing it
// whole is many times quicker than the stream's formatting, number by
// number, and the same text.
std::size_t QuickPointLine(int index, double x, double y, char* line) {
  char* end = line;
  *end++ = '[';
  end = std::to_chars(end, end + 11, index).ptr;
  *end++ = ']';
  *end++ = ' ';
  std::size_t length = WriteDefaultNumber(x, end);
  if (length == 0) return 0;
  end += length;
  *end++ = ' ';
  length = WriteDefaultNumber(y, end);
  if (length == 0) return 0;
  end += length;
  *end++ = '\n';
  return static_cast<std::size_t>(end - line);
}

}  // namespace

void PrintPointLine(int index, double x, double y) {
  char line[16 + 2 * DefaultNumberMaxLength];
  if (const std::size_t length = QuickPointLine(index, x, y, line)) {
    std::cout.write(line, static_cast<std::streamsize>(length)).flush();
  } else {
    std::cout << "[" << index << "] " << x << " " << y << std::endl;
  }
}
