// Draws N dots one by one into an open window, as the plots do, and reports
// the cost per dot and the time until the screen shows them all.
#include <chrono>
#include <cstdio>
#include <string>

#include "kit/ezwin.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main() {
  std::string problem;
  if (!PrepareKit(problem)) {
    std::fprintf(stderr, "kit-dots: %s\n", problem.c_str());
    return 1;
  }
  std::printf("%10s %14s %18s\n", "dots", "us per dot", "ms until shown");
  for (int count : {10000, 100000, 1000000}) {
    SimpleWindow window("kit-dots", 20, 10, {3, 3});
    window.Open();
    ShowPendingDrawing();
    unsigned state = 12345;
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
      state = state * 1664525u + 1013904223u;
      const float x = 0.5f + (state >> 8) % 19000 / 1000.0f;
      const float y = 0.5f + (state >> 4) % 9000 / 1000.0f;
      RectangleFigure(window, x, y, Red, 0.1f, 0.1f).Draw();
    }
    const auto drawn = Clock::now();
    ShowPendingDrawing();
    const auto shown = Clock::now();
    std::printf("%10d %14.3f %18.2f\n", count, Seconds(drawn - start) * 1e6 / count,
                Seconds(shown - start) * 1e3);
    window.Close();
  }
  ShutDownKit();
  return 0;
}
