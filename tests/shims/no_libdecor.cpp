// Preloaded into a program under test: libdecor cannot be started.
struct libdecor;
struct libdecor_interface;
struct wl_display;

extern "C" libdecor* libdecor_new(wl_display*, libdecor_interface*) { return nullptr; }
