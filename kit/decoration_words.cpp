// What libdecor's plugins write on standard error while libdecor starts
// that the kit leaves out.
#include "kit/decoration_words.h"

#include <string_view>

namespace wayland {

// GLib writes a critical as "\n(program:pid): Gdk-CRITICAL **: time: what\n";
// GTK's about a display with no seat says "assertion 'GDK_IS_SEAT (seat)'
// failed" (it asks the missing seat for its keyboard).
std::string WithoutNoSeatComplaints(std::string errors) {
  constexpr std::string_view complaint = "'GDK_IS_SEAT (seat)' failed\n";
  for (std::size_t from = 0, at; (at = errors.find(complaint, from)) != std::string::npos;) {
    const std::size_t newline = errors.rfind('\n', at);
    std::size_t begin = newline == std::string::npos ? 0 : newline + 1;
    const std::size_t end = at + complaint.size();
    if (errors.find("Gdk-CRITICAL **: ", begin) >= at) {  // not GTK's critical
      from = end;
      continue;
    }
    if (begin > 0 && (begin == 1 || errors[begin - 2] == '\n')) --begin;  // its empty line
    errors.erase(begin, end - begin);
    from = begin;
  }
  return errors;
}

}  // namespace wayland
