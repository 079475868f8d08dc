// Loading measured points instead of computing them: whitespace-separated
// numbers taken as (x, y) pairs.
#pragma once

#include <iosfwd>

#include "experiments/data_point.h"

// Reads pairs until an x cannot be read; a last x without its y yields no
// point. Then prints the count and lists the points.
void ReadPoints(std::istream& input, PointList& points);

// ReadPoints from standard input, which is then usable again: its error
// state is cleared and the text that ended the reading is still unread.
void ReadPointsFromInput(PointList& points);

// ReadPoints from "dati.txt" in the current directory; when it cannot be
// read, says so on standard error and ends the process with code 1.
void ReadPointsFromFile(PointList& points);
