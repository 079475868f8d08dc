/*
 * Builds the Italian lines that say why windows cannot open or a run cannot go on. RefusalText
 * joins one RefusalReason for each screen tried; that function and FaultText take the screen's
 * name from ScreenWords, so its phrases must fit in mid-sentence. LostText and FaultText end with
 * a newline, while NoScreenText and RefusalText do not.
 */
#include "kit/screen_messages.h"

namespace {

// An empty name is one not known (DISPLAY never names a screen empty).
std::string ScreenWords(ScreenKind screen, const std::string& name) {
  switch (screen) {
    case ScreenKind::X11:
      return name.empty() ? "lo schermo X11" : "lo schermo X11 \"" + name + "\"";
    case ScreenKind::Wayland:
      return "il desktop Wayland indicato da WAYLAND_DISPLAY";
    case ScreenKind::Windows:
      return "lo schermo di Windows";
    case ScreenKind::Web:  // a page refuses no program and is never lost
    case ScreenKind::Null:
      break;
  }
  return "lo schermo di prova";
}

}  // namespace

std::string NoScreenText() {
  return "impossibile aprire le finestre: serve un desktop X11 o Wayland in funzione (DISPLAY o "
         "WAYLAND_DISPLAY non indica nessuno schermo)";
}

namespace {

// What a screen refused, after the opening words.
std::string RefusalReason(ScreenKind screen, const ScreenRefusal& refusal) {
  switch (refusal.reason) {
    case ScreenRefusal::Reason::NotAnswering:
      return ScreenWords(screen, refusal.screenName) + " non risponde";
    case ScreenRefusal::Reason::NoTrueColour:
      return "lo schermo X11 non permette di disegnare: il suo visual e' " + refusal.visualClass +
             " a " + std::to_string(refusal.depth) +
             " bit, servono colori TrueColor a 15, 16, 24 o 30 bit";
    case ScreenRefusal::Reason::Lacking:
      return ScreenWords(screen, refusal.screenName) + " non offre " + refusal.lacking;
  }
  return ScreenWords(screen, refusal.screenName) + " non si puo' usare";
}

}  // namespace

std::string RefusalText(const std::vector<ScreenTried>& tried) {
  std::string text = "impossibile aprire le finestre: ";
  for (const ScreenTried& screen : tried) {
    // Compares addresses, not contents, so just the first element goes without a separator: two
    // screens give one "; ". An empty list leaves the opening words alone.
    if (&screen != &tried.front()) text += "; ";
    text += RefusalReason(screen.screen, screen.refusal);
  }
  return text;
}

// Hands out string literals, so a call allocates nothing and the pointer stays valid for the whole
// process.
const char* LostText(ScreenKind screen) {
  switch (screen) {
    case ScreenKind::X11:
      return "impossibile continuare: la connessione con lo schermo X11 si e' interrotta\n";
    case ScreenKind::Wayland:
      return "impossibile continuare: la connessione con il desktop Wayland si e' interrotta\n";
    case ScreenKind::Windows:
    case ScreenKind::Web:
    case ScreenKind::Null:
      break;
  }
  return "impossibile continuare: la connessione con lo schermo si e' interrotta\n";
}

std::string FaultText(ScreenKind screen, ScreenFault fault) {
  switch (fault) {
    case ScreenFault::WindowNotShown:
      // A fault comes after the screen answered: its name is not kept.
      return "impossibile aprire le finestre: " + ScreenWords(screen, {}) +
             " non mostra la finestra\n";
    // Leaves the switch for the final return, which also covers a value outside the enum and names
    // no screen.
    case ScreenFault::NoMemory:
      break;
  }
  return "impossibile continuare: manca la memoria per il disegno della finestra\n";
}
