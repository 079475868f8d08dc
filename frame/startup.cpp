/*
 * Runs the program's stages in their fixed order and turns a failed preparation into exit code 1.
 */
#include "frame/startup.h"

#include <iostream>
#include <string>

#include "kit/ezwin.h"

int StartUp() {
  std::string problem;
  if (!PrepareKit(problem)) {
    std::cerr << problem << std::endl;
    return 1;
  }
  ExperimentMain();
  const int exitCode = RunEventLoop();
  ShutDownKit();
  return exitCode;
}
