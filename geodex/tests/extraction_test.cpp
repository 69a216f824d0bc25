#include <gtest/gtest.h>
TEST(Extraction, Placeholder) {}
