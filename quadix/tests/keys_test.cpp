#include <gtest/gtest.h>

// Placeholder until the real tests land.
TEST(Placeholder, Builds) { SUCCEED(); }
