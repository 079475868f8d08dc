// Reads files of 10^4 ... 10^6 pairs with ReadPoints (listing to /dev/null)
// and reports the time per pair: it stays flat when reading is linear.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "experiments/readers.h"

int main() {
  const auto path = std::filesystem::temp_directory_path() / "vorlant-read-points.txt";
  std::ofstream nowhere("/dev/null");
  std::printf("%10s %12s %14s\n", "pairs", "ms", "us per pair");
  for (int pairs : {10000, 100000, 1000000}) {
    {
      std::ofstream file(path);
      for (int i = 0; i < pairs; ++i) file << i * 0.001 << ' ' << 1.0 / (i + 1) << '\n';
    }
    std::ifstream file(path);
    PointList points;
    std::streambuf* console = std::cout.rdbuf(nowhere.rdbuf());
    const auto start = std::chrono::steady_clock::now();
    ReadPoints(file, points);
    const auto end = std::chrono::steady_clock::now();
    std::cout.rdbuf(console);
    const double ms = std::chrono::duration<double, std::milli>(end - start).count();
    if (points.size() != static_cast<size_t>(pairs)) return 1;
    std::printf("%10d %12.1f %14.3f\n", pairs, ms, ms * 1000 / pairs);
  }
  std::filesystem::remove(path);
  return 0;
}
