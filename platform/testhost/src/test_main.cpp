// Test main: the offscreen platform, the plain event dispatcher and the program's fonts,
// all set before the application object exists.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("QT_NO_GLIB", "1", 1);
  setenv("FONTCONFIG_FILE", KAVIO_FONTS_CONF, 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
