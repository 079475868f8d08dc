// Numbers as the console stream's default format writes them, found without
// the stream where that is quick and certain.
#pragma once

#include <cstddef>

// Enough for any text WriteDefaultNumber writes.
inline constexpr std::size_t DefaultNumberMaxLength = 16;

// Writes into `text` what `std::cout << value` writes with the stream's
// default flags (six significant digits, general format) and returns its
// length, for the values the listings mostly hold: finite, written without
// an exponent, and not within 1e-9 of a tie at the sixth digit. Returns 0
// for any other value, whose text is the stream's to decide.
std::size_t WriteDefaultNumber(double value, char* text);
