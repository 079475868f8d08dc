// Standard input on a web page: the lines typed on the page's console.
#pragma once

// Makes std::cin read the page's typed lines, and read numbers as the
// desktop builds do.
void ReadStandardInputFromPage();
