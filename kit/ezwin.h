// The window kit: titled windows on the screen, and two figures drawn into
// them, a ray (thick line with an optional arrowhead) and a rectangle with a
// one-pixel black outline. Units are centimetres, origin at the top-left
// corner of a window's drawing area, y growing downwards. Everything drawn is
// kept in a backing copy and repainted from it; nothing is ever erased. The
// kit has no input handling beyond closing, moving and resizing windows.
// It is written once for every platform (kit/windows.cpp); a backend behind
// kit/platform.h makes the native windows: Xlib on X11 screens and
// wayland-client on Wayland desktops (Linux), Win32 itself (Windows).
#pragma once

#include <memory>
#include <string>

#include "kit/canvas.h"
#include "kit/pixels.h"

// Screen pixels per centimetre: 1 until the screen has been measured.
extern int PixelsPerCm;

class SimpleWindow {
 public:
  SimpleWindow(std::string title, float widthCm, float heightCm, Position position);
  ~SimpleWindow();
  SimpleWindow(const SimpleWindow&) = delete;
  SimpleWindow& operator=(const SimpleWindow&) = delete;

  // Shows the window, white, with its outer top-left corner at its position.
  void Open();
  void Close();
  bool IsOpen() const;

  // Drawing-area size in centimetres (pixels / PixelsPerCm).
  float GetWidth() const;
  float GetHeight() const;

  // The backing copy figures draw into; null while the window is closed.
  Canvas* BackingCopy();
  // Schedules the given area of the backing copy for the screen.
  void ShowArea(PixelRect area);

  struct Native;

 private:
  std::string title_;
  float widthCm_;
  float heightCm_;
  Position position_;
  std::unique_ptr<Native> native_;
};

class RayFigure {
 public:
  RayFigure(SimpleWindow& window, Position start, Position end, Color color, float thicknessCm,
            bool arrowhead);
  void Draw();

 private:
  SimpleWindow& window_;
  Position start_;
  Position end_;
  Color color_;
  float thicknessCm_;
  bool arrowhead_;
};

class RectangleFigure {
 public:
  RectangleFigure(SimpleWindow& window, float centreX, float centreY, Color color, float widthCm,
                  float heightCm);
  void Draw();

 private:
  SimpleWindow& window_;
  Position centre_;
  Color color_;
  float widthCm_;
  float heightCm_;
};

// Connects to the screen and measures PixelsPerCm. Returns false, with the
// line a user reads in `problem`, when no screen the kit can draw on is
// reached.
bool PrepareKit(std::string& problem);

// Puts everything drawn so far on the screen now.
void ShowPendingDrawing();

// Handles window events until the last open window has been closed; returns
// the exit code, 0.
int RunEventLoop();

// Closes any window still open and lets go of the screen.
void ShutDownKit();
