#include <gtest/gtest.h>

// Defined here, not taken from a library, so that the programs' own entry in
// the shared library is never linked into the tests.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
