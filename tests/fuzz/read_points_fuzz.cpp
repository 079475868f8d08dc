// Feeds arbitrary text to ReadPoints and checks what it must always hold:
// no crash, and the count line names exactly the points it listed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "experiments/readers.h"

namespace {

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "read_points_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream listing;
  std::streambuf* console = std::cout.rdbuf(listing.rdbuf());
  PointList points{DataPoint(1, 1)};
  ReadPoints(input, points);
  std::cout.rdbuf(console);

  std::istringstream lines(listing.str());
  std::string line;
  std::getline(lines, line);
  Require(line == "numero dati letti:" + std::to_string(points.size()), "count line");
  std::getline(lines, line);
  Require(line == "coordinate dei punti: ", "heading line");
  std::size_t listed = 0;
  while (std::getline(lines, line)) {
    std::string index = "[";
    index += std::to_string(listed);
    index += "] ";
    Require(line.compare(0, index.size(), index) == 0, "listing line");
    ++listed;
  }
  Require(listed == points.size(), "listed points");
  return 0;
}
