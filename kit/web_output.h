// Standard output and standard error on a web page: the page's console.
#pragma once

// Makes std::cout and std::cerr write to the page's console, in the order
// written.
void WriteStandardOutputToPage();

// Hands what was written since to the page; the page shows it once the
// program waits, so each wait hands it over first.
void HandOverOutput();
