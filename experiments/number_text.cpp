#include "experiments/number_text.h"

#include <cmath>

namespace {

// 10^k for k = 0 ... 10, each exact in a double.
constexpr double PowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};

}  // namespace

std::size_t WriteDefaultNumber(double value, char* text) {
  char* end = text;
  if (value == 0) {
    if (std::signbit(value)) return 0;
    *end++ = '0';
    return 1;
  }
  if (!std::isfinite(value)) return 0;
  const double magnitude = std::fabs(value);
  // Below 1e-5 the text has an exponent whatever the rounding; at 1e6 and
  // above too.
  if (magnitude < 1e-5 || magnitude >= 1e6) return 0;

  // The decimal exponent, so that magnitude * 10^(5 - exponent) has six
  // digits before the point. The product is one rounding of an exact
  // power of ten, so it is within 2^-33 of the true value there.
  int exponent = 5;
  while (exponent > -5 && magnitude < PowersOfTen[exponent + 5] / 1e5) --exponent;
  double scaled = magnitude * PowersOfTen[5 - exponent];
  if (scaled < 1e5) {
    --exponent;
    if (exponent < -5) return 0;
    scaled = magnitude * PowersOfTen[5 - exponent];
  } else if (scaled >= 1e6) {
    ++exponent;
    if (exponent > 5) return 0;
    scaled = magnitude * PowersOfTen[5 - exponent];
  }
  const double whole = std::floor(scaled);
  const double fraction = scaled - whole;
  // Near a tie the product's rounding could decide the digit, and how a
  // true tie is broken is the library's choice.
  if (std::fabs(fraction - 0.5) < 1e-9) return 0;
  long digits = static_cast<long>(whole) + (fraction > 0.5 ? 1 : 0);
  if (digits == 1000000) {
    digits = 100000;
    ++exponent;
  }
  // The general format writes an exponent below 1e-4 and from 1e6 on.
  if (exponent < -4 || exponent > 5) return 0;

  char six[6];
  for (int i = 5; i >= 0; --i) {
    six[i] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
  int significant = 6;
  while (significant > exponent + 1 && six[significant - 1] == '0') --significant;

  if (value < 0) *end++ = '-';
  if (exponent >= 0) {
    for (int i = 0; i <= exponent; ++i) *end++ = six[i];
    if (significant > exponent + 1) {
      *end++ = '.';
      for (int i = exponent + 1; i < significant; ++i) *end++ = six[i];
    }
  } else {
    *end++ = '0';
    *end++ = '.';
    for (int i = -1; i > exponent; --i) *end++ = '0';
    for (int i = 0; i < significant; ++i) *end++ = six[i];
  }
  return static_cast<std::size_t>(end - text);
}
