// A window's scale: the kit's pixels per surface unit, the unit a window
// system sizes and places windows in (Wayland's surface units, a Mac's
// points). A backend reports the scale as its system tells it, and turns
// sizes from one into the other with these functions only. Plain
// arithmetic, without a screen.
#pragma once

// Scales are in 120ths, as Wayland's fractional scale has them: 120 is a
// pixel a unit, 150 is 1.25, 240 is 2.
constexpr int OnePixelPerUnit120 = 120;
constexpr int MaxScale120 = 120 * 16;

// A scale as the kit takes it: one pixel a unit up to sixteen.
int KitScale120(int told120);

// Pixels for a side of so many surface units, to the nearest pixel, halves
// rounded up, as the fractional scale protocol wants.
int PixelsOfUnits(int units, int scale120);

// Surface units for a side of so many pixels, rounded up, so that the side
// shows them all; 1 ... MaxWindowPixels.
int UnitsOfPixels(int pixels, int scale120);
