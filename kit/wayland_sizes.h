// The Wayland backend's arithmetic of sizes and scales, over plain values:
// a window's size in surface units and in pixels, its scale in 120ths, the
// bound on its buffers, the sides a configure gives, and whether its size
// is settled. No Wayland headers, so that the unit tests can include it.
#pragma once

#include <optional>
#include <span>
#include <utility>

#include "kit/surface_scale.h"

namespace wayland {

// What an output tells of itself that the windows' sizes follow.
struct OutputSize {
  int width = 0;  // the current mode, in the output's pixels
  int height = 0;
  int scale = 1;             // its integer scale
  bool quarterTurn = false;  // turned by 90 or 270 degrees: its mode's sides the other way round
  // Its size in surface units, upright, where the compositor tells it (0:
  // not told): more than the mode over the integer scale where that scale
  // is a fractional one rounded up.
  int unitsWidth = 0;
  int unitsHeight = 0;
};

// No display has a longer side: a mode beyond it, or of 0 pixels, is not
// believed.
constexpr int LongestDisplaySide = 16384;
// What an output of a mode not believed, or no output at all, is taken
// for, for the centimetre and the bound on the buffers.
constexpr OutputSize UsualScreen{.width = 1024, .height = 768};

// The most any output shows in each direction: in pixels, and in surface
// units, which a window at a larger scale than an output's needs as many
// of. A window's buffers get the more of the two at its scale.
struct PixelBound {
  int width;
  int height;
  int unitsWidth = 0;
  int unitsHeight = 0;
};

struct SurfaceSize {
  int width;  // in surface units
  int height;
};

// A window's size: the kit's are pixels; a surface is that divided by its
// scale.
struct WindowSizes {
  int scale120 = 120;  // pixels per surface unit, in 120ths
  // Its buffers are any number of pixels, shown in the surface's size by a
  // viewport; else their sides are whole surface units at the integer scale.
  bool throughViewport = false;
  int surfaceWidth = 1;  // the drawing area, in surface units
  int surfaceHeight = 1;
  int width = 0;  // ... and in pixels, within the bound
  int height = 0;
  int viewWidth = 1;  // the surface units those pixels show in
  int viewHeight = 1;
  // Whether the compositor left that side to the window in its last
  // configure (or has sent none).
  bool ownWidth = true;
  bool ownHeight = true;
  // The pixels a side of the window's own keeps at every scale: those it
  // opened with, or had when the compositor left that side to it.
  int keptWidth = 1;
  int keptHeight = 1;
};

// An output's size as its user sees it: a quarter turn's mode the other
// way round; a usual screen's for a mode not believed.
OutputSize UprightSize(const OutputSize& output);

// The first output's width as its user sees it (a usual screen's where
// there is none), for the centimetre.
int ScreenWidth(std::span<const OutputSize> outputs);

// The bound on a window's buffers: in each direction the most any output
// shows, in pixels and in surface units (a usual screen's where there is
// none).
PixelBound BufferBound(std::span<const OutputSize> outputs);

// The most pixels a window's buffers get in each direction at its scale:
// the outputs' pixels, or their units at that scale where those are more,
// never beyond the kit's windows.
PixelBound PixelsAtScale(const PixelBound& bound, int scale120);

// The buffer's scale: 1 through a viewport, else the integer scale.
int BufferScale(const WindowSizes& sizes);

// Pixels for surface units at the window's scale, rounded as the
// fractional scale protocol wants.
int PixelSide(const WindowSizes& sizes, int units);

// The same within the bound (a side in pixels); and the surface units that
// shows in.
std::pair<int, int> BoundedSide(const WindowSizes& sizes, int units, int boundPixels);

// Surface units for a side in pixels, rounded up.
int SurfaceUnits(const WindowSizes& sizes, int pixels);

// The size a window opens with, in pixels, kept as its own: in surface
// units at its scale.
void OpeningSize(WindowSizes& sizes, int width, int height);

// The pixels for the window's surface size and scale, within the bound at
// that scale; whether they changed.
bool UpdatePixels(WindowSizes& sizes, PixelBound bound);

// The size a configure offers, side by side; 0: the compositor leaves that
// side to the window, which keeps its own.
SurfaceSize ChosenSize(WindowSizes& sizes, int width, int height);

// Whether a configure placed a shown window: it gave both its sides (sway's
// tile, cage's screen, which tells no output), and its scale is settled.
bool PlacedByConfigure(const WindowSizes& sizes, bool scaleSettled);

// The scale the window's outputs want, in 120ths: the largest integer scale
// of those it is on (in the order it entered them), the first output's
// before it is on one (1 while no output is known).
int OutputsScale120(std::span<const OutputSize> outputs, std::span<const OutputSize> outputsOn);

// Whether the window's scale can still change before it is put on an
// output: not where all outputs have that scale, nor, with a fractional
// scale, once the compositor has told its preferred one.
bool ScaleSettled(const WindowSizes& sizes, bool fractional, bool scaleTold,
                  std::span<const OutputSize> outputs);

// What a new scale changed.
struct Rescaling {
  bool surfaceChanged;  // the surface's size in units
  bool pixelsChanged;
};

// A new scale for the window, clamped to what the kit takes. A side of the
// window's own keeps its pixels, and so the picture: the fewest whole units
// that show the pixels it keeps, whatever scales came between; one the
// compositor gave keeps its surface units. None where the scale is the one
// it has.
std::optional<Rescaling> NewScale(WindowSizes& sizes, int scale120, PixelBound bound);

}  // namespace wayland
