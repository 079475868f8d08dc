/*
 * Reads number pairs from a stream into a point list, then echoes the count and a numbered line
 * per point to standard output. The console and file entry points share this one routine and
 * differ only in how they prepare the stream and what they do around the reading.
 */
#include "experiments/readers.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

void ReadPoints(std::istream& input, PointList& points) {
  points.clear();
  for (;;) {
    double x;
    double y;
    if (!(input >> x)) break;
    if (!(input >> y)) break;
    points.emplace_back(x, y);
  }
  std::cout << "numero dati letti:" << points.size() << std::endl;
  std::cout << "coordinate dei punti: " << std::endl;
  for (size_t i = 0; i < points.size(); ++i)
    PrintPointLine(static_cast<int>(i), points[i].x, points[i].y);
}

void ReadPointsFromInput(PointList& points) {
  ReadPoints(std::cin, points);
  // Reading ends only on a failed extraction, which leaves std::cin failed; without this every
  // later read from it would fail at once.
  std::cin.clear();
}

void ReadPointsFromFile(PointList& points) {
  std::cout << "I dati verranno letti dal file dati.txt nella dir corrente" << std::endl;
  const char* name = "dati.txt";
  std::error_code ignored;
  std::ifstream file(name);
  // A directory opens, but holds no text to read.
  if (!file || std::filesystem::is_directory(name, ignored)) {
    std::cerr << "impossibile aprire il file!" << std::endl;
    std::exit(1);  // a failure, not a run that read nothing
  }
  ReadPoints(file, points);
}
