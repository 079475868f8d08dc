// What libdecor's plugins write on standard error while libdecor starts
// that the kit leaves out: a plain function over the text held back.
#pragma once

#include <string>

namespace wayland {

// Without the critical lines GTK (libdecor's GTK plugin) writes on a
// compositor that offers no seat, each with the empty line GLib puts
// before it; the rest as it was.
std::string WithoutNoSeatComplaints(std::string errors);

}  // namespace wayland
