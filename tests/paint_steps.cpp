// A program for the real-window tests of a backend's buffers: one window
// painted in four steps, a red, a green, a blue and a yellow square side by
// side, each step once a line comes on standard input (the first at once),
// and its number printed once it is shown.
#include <iostream>
#include <string>

#include "frame/startup.h"
#include "kit/ezwin.h"

namespace {

SimpleWindow stepsWindow("Passi", 20, 10, {3, 3});

}  // namespace

int ExperimentMain() {
  stepsWindow.Open();
  constexpr Color colours[] = {Red, Green, Blue, Yellow};
  std::string line;
  for (int step = 0; step < 4; ++step) {
    if (step > 0 && !std::getline(std::cin, line)) break;
    RectangleFigure(stepsWindow, 2.5f + 5.0f * step, 5, colours[step], 3, 3).Draw();
    ShowPendingDrawing();
    std::cout << step << std::endl;
  }
  return 0;
}
