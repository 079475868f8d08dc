#include "frame/startup.h"

// The command line and the environment are deliberately not read.
int main() { return StartUp(); }
