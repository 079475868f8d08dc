// vorlant-bifurcation without its sweep: the same window opened, its
// closing line printed, and the same wait for the window to close. What a
// run costs before the program's own work: starting the program (on the
// web, its page and its WebAssembly), the kit and one window.
#include "experiments/dialogue.h"
#include "frame/startup.h"
#include "kit/ezwin.h"

namespace {

SimpleWindow diagramWindow("Plot Dati", 20, 10, {3, 3});

}  // namespace

int ExperimentMain() {
  diagramWindow.Open();
  PrintClosingLine();
  return 0;
}
