// A backend with no screen, for tests: its windows are records, what is
// painted is noted down, and its events come from a script. It drives the
// kit's shared code as a real backend does, in milliseconds.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "kit/platform.h"

struct NullEvent {
  int window;  // 1 for the first window opened, 2 for the next, ...
  WindowEventKind kind;
  int x = 0;
  int y = 0;
  PixelRect area{};
};

struct NullPaint {
  int window;
  PixelRect area;
  bool operator==(const NullPaint&) const = default;
};

struct NullScreen {
  int widthPixels = 1024;
  // What the system gives a window when it is made; none: what it asked.
  std::optional<std::pair<int, int>> givenSize;
  // Its windows are settled when made; else the script says when, as a
  // window manager's events do.
  bool settlesLater = false;
  // Each wait for events hands on the next batch; once it has run out,
  // nothing more is to come.
  std::vector<std::vector<NullEvent>> script;
  std::vector<NullPaint> paints;
  // Each window keeps the canvas of its last paint, as a backend may, and
  // reads its width when it is closed (0: never painted).
  std::vector<int> canvasWidthsAtClose;
  int opened = 0;
};

// The exit code of a run whose script ran out while windows were open.
constexpr int NullScriptEnded = 99;

// The null screen; a test fills in its script and reads what happened.
NullScreen& TheNullScreen();
const Platform& NullPlatform();
