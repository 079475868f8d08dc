// A program that crashes (an access violation), for the Windows tests: a
// crash under wine must never come out as success.
int main() {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
  return 0;
}
