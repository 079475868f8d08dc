/*
 * Flushes each line it writes, so the prompt is visible before the read waits for lambda.
 */
#include "experiments/dialogue.h"

#include <iostream>

float AskForLambda() {
  std::cout << "calcolo della vorlant" << std::endl;
  std::cout << "valore del parametro lambda " << std::flush;
  float lambda = 0;
  std::cin >> lambda;
  return lambda;
}

void PrintClosingLine() { std::cout << " CTRL-C per teminare il programma!!!" << std::endl; }
