// Preloaded into a program under test: holds back every event the program
// sends to a window of its own (as a library wakes its own waiting loop with
// a client message over a second connection) until after that window has
// been destroyed, then sends it and waits for the server's answer. That is
// the worst order the X server may choose between two connections, made
// certain.
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <vector>

namespace {

struct HeldEvent {
  Display* display;
  Window window;
  Bool propagate;
  long mask;
  XEvent event;
};

std::vector<HeldEvent>& Held() {
  static auto* held = new std::vector<HeldEvent>;
  return *held;
}

std::vector<Window>& OwnWindows() {
  static auto* own = new std::vector<Window>;
  return *own;
}

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using CreateWindowFunction = Window (*)(Display*, Window, int, int, unsigned, unsigned, unsigned,
                                        int, unsigned, Visual*, unsigned long,
                                        XSetWindowAttributes*);
using SendEventFunction = Status (*)(Display*, Window, Bool, long, XEvent*);
using DestroyWindowFunction = int (*)(Display*, Window);

bool IsOwn(Window window) {
  return std::find(OwnWindows().begin(), OwnWindows().end(), window) != OwnWindows().end();
}

}  // namespace

extern "C" Window XCreateWindow(Display* display, Window parent, int x, int y, unsigned width,
                                unsigned height, unsigned border, int depth, unsigned kind,
                                Visual* visual, unsigned long mask,
                                XSetWindowAttributes* attributes) {
  static const auto create = Real<CreateWindowFunction>("XCreateWindow");
  const Window window =
      create(display, parent, x, y, width, height, border, depth, kind, visual, mask, attributes);
  OwnWindows().push_back(window);
  return window;
}

extern "C" Status XSendEvent(Display* display, Window window, Bool propagate, long mask,
                             XEvent* event) {
  static const auto send = Real<SendEventFunction>("XSendEvent");
  if (IsOwn(window)) {
    Held().push_back({display, window, propagate, mask, *event});
    return 1;
  }
  return send(display, window, propagate, mask, event);
}

extern "C" int XDestroyWindow(Display* display, Window window) {
  static const auto destroy = Real<DestroyWindowFunction>("XDestroyWindow");
  static const auto send = Real<SendEventFunction>("XSendEvent");
  const int result = destroy(display, window);
  XSync(display, False);
  std::erase(OwnWindows(), window);
  std::vector<HeldEvent>& held = Held();
  for (auto it = held.begin(); it != held.end();) {
    if (it->window != window) {
      ++it;
      continue;
    }
    send(it->display, it->window, it->propagate, it->mask, &it->event);
    XSync(it->display, False);
    it = held.erase(it);
  }
  return result;
}
