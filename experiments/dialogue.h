// What the programs say on the console around their work.
#pragma once

// Prints the headline and the prompt, then reads lambda from standard input.
// Text that is not a number, or the end of input, leaves lambda at 0.
float AskForLambda();

void PrintClosingLine();
