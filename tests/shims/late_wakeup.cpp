// Preloaded into a program under test: holds back every _SDL_WAKEUP client
// message until after the window it is addressed to has been destroyed, then
// sends it and waits for the server's answer. That is the worst order the X
// server may choose between SDL's two connections, made certain.
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <vector>

namespace {

struct HeldMessage {
  Display* display;
  Window window;
  Bool propagate;
  long mask;
  XEvent event;
};

std::vector<HeldMessage>& Held() {
  static auto* held = new std::vector<HeldMessage>;
  return *held;
}

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using SendEventFunction = Status (*)(Display*, Window, Bool, long, XEvent*);
using DestroyWindowFunction = int (*)(Display*, Window);

bool IsWakeup(Display* display, const XEvent* event) {
  return event->type == ClientMessage &&
         event->xclient.message_type == XInternAtom(display, "_SDL_WAKEUP", True);
}

}  // namespace

extern "C" Status XSendEvent(Display* display, Window window, Bool propagate, long mask,
                             XEvent* event) {
  static const auto send = Real<SendEventFunction>("XSendEvent");
  if (IsWakeup(display, event)) {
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
  std::vector<HeldMessage>& held = Held();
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
