// vorlant-bifurcation's picture as the floors draw it, with no window: the
// scale lines printed, the points mapped into the plot of a drawing area of
// the canvas's size, then the arrowed axes and the dots drawn into it, as the
// program does.
#pragma once

#include "experiments/data_point.h"
#include "kit/canvas.h"

void DrawBifurcationPicture(Canvas& canvas, PointList& points, int pixelsPerCm);
