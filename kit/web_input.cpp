// Standard input as a terminal gives it, from the page's console: each
// line once Enter hands it over, the end of input at CTRL-D. Waiting for a
// line is an await on the page (Asyncify).
//
// The desktop builds read numbers with GCC's library; the web build's
// library (LLVM's) reads more forms ("nan", "inf", hexadecimal), rejects a
// number followed by letters and reads an overflow as infinity. So that a
// typed line gives the desktop's value, std::cin reads floating-point
// numbers here as GCC's library does: an optional sign, digits with at most
// one decimal point, an exponent only after a digit; what strtof cannot
// take whole is 0, an overflow the largest finite value, both a failure.
#include "kit/web_input.h"

#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <locale>
#include <streambuf>
#include <string>
#include <type_traits>

#include "kit/web_output.h"

// clang-format off
// Up to `size` typed bytes into `bytes`, waiting for a line when none is
// pending; 0 at the end of input.
EM_ASYNC_JS(int, PageAwaitTypedBytes, (std::uint8_t* bytes, int size), {
  const typed = await Module.page.typedBytes(size);
  HEAPU8.set(typed, bytes);
  return typed.length;
});
// clang-format on

namespace {

class TypedInput : public std::streambuf {
 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // The prompt, before the wait for the line it asks for.
    HandOverOutput();
    const int count = PageAwaitTypedBytes(bytes_, sizeof bytes_);
    if (count <= 0) return traits_type::eof();
    char* start = reinterpret_cast<char*>(bytes_);
    setg(start, start, start + count);
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::uint8_t bytes_[1024];
};

template <typename Number>
Number Convert(const char* text, char** end) {
  if constexpr (std::is_same_v<Number, float>)
    return std::strtof(text, end);
  else
    return std::strtod(text, end);
}

class DesktopNumberReading : public std::num_get<char> {
 protected:
  iter_type do_get(iter_type in, iter_type end, std::ios_base&, std::ios_base::iostate& state,
                   float& value) const override {
    return Read(in, end, state, value);
  }
  iter_type do_get(iter_type in, iter_type end, std::ios_base&, std::ios_base::iostate& state,
                   double& value) const override {
    return Read(in, end, state, value);
  }

 private:
  template <typename Number>
  static iter_type Read(iter_type in, iter_type end, std::ios_base::iostate& state, Number& value) {
    std::string text;
    if (in != end && (*in == '+' || *in == '-')) text += *in++;
    bool digits = false;
    bool point = false;
    bool exponent = false;
    while (in != end) {
      const char c = *in;
      if (c >= '0' && c <= '9') {
        text += c;
        digits = true;
      } else if (c == '.' && !point && !exponent) {
        text += c;
        point = true;
      } else if ((c == 'e' || c == 'E') && !exponent && digits) {
        text += 'e';
        exponent = true;
        // A sign just after the letter is the exponent's.
        if (++in == end) break;
        if (*in != '+' && *in != '-') continue;
        text += *in;
      } else {
        break;
      }
      ++in;
    }
    state = std::ios_base::goodbit;
    char* converted = nullptr;
    value = Convert<Number>(text.c_str(), &converted);
    constexpr Number largest = std::numeric_limits<Number>::max();
    if (converted == text.c_str() || *converted != '\0') {
      value = 0;
      state = std::ios_base::failbit;
    } else if (value > largest || value < -largest) {
      value = value > 0 ? largest : -largest;
      state = std::ios_base::failbit;
    }
    if (in == end) state |= std::ios_base::eofbit;
    return in;
  }
};

}  // namespace

void ReadStandardInputFromPage() {
  static TypedInput typed;
  std::cin.rdbuf(&typed);
  std::cin.imbue(std::locale(std::cin.getloc(), new DesktopNumberReading));
}
