/*
 * Captures standard output in a string for as long as a CapturedOutput lives, and cuts or renders
 * text for comparison with expected console lines.
 */
#pragma once

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "plot/plot_mapping.h"

// Collects what the code under test prints on standard output.
class CapturedOutput {
 public:
  CapturedOutput() : previous_(std::cout.rdbuf(text_.rdbuf())) {}
  ~CapturedOutput() { std::cout.rdbuf(previous_); }
  std::string Text() const { return text_.str(); }

 private:
  // Must stay declared before previous_, whose initialiser already uses this stream's buffer.
  std::ostringstream text_;
  std::streambuf* previous_;
};

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A final newline adds no empty entry.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline std::string ScaleLines(const PlotRanges& ranges) {
  std::ostringstream out;
  PrintScaleLines(out, ranges);
  return out.str();
}
