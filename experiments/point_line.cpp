#include <iostream>

#include "experiments/data_point.h"

void PrintPointLine(int index, double x, double y) {
  std::cout << "[" << index << "] " << x << " " << y << std::endl;
}
