// The least vorlant-bifurcation's job can cost: the same sweep and lines,
// the same picture in one window, but drawn into the backing copy without a
// single screen update on the way and pushed to the screen once at the end.
#include <cstdio>
#include <string>

#include "bench/bifurcation_picture.h"
#include "experiments/bifurcation.h"
#include "experiments/dialogue.h"
#include "kit/ezwin.h"

int main() {
  std::string problem;
  if (!PrepareKit(problem)) {
    std::fprintf(stderr, "bifurcation-floor: %s\n", problem.c_str());
    return 1;
  }
  PointList points;
  SweepBifurcation(points);

  SimpleWindow window("Plot Dati", 20, 10, {3, 3});
  window.Open();
  Canvas& canvas = *window.BackingCopy();
  DrawBifurcationPicture(canvas, points, PixelsPerCm);
  window.ShowArea({0, 0, canvas.Width(), canvas.Height()});
  ShowPendingDrawing();

  PrintClosingLine();
  ShutDownKit();
  return 0;
}
