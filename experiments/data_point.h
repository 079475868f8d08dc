// The point lists that experiments fill and plots draw.
#pragma once

#include <vector>

// One plotted point, held in single precision; built from doubles, each
// narrowed to the nearest float.
struct DataPoint {
  float x = 0;
  float y = 0;
  DataPoint() = default;
  DataPoint(double xValue, double yValue)
      : x(static_cast<float>(xValue)), y(static_cast<float>(yValue)) {}
};

using PointList = std::vector<DataPoint>;

// "[index] x y" on standard output, flushed, in the stream's default format.
void PrintPointLine(int index, double x, double y);
