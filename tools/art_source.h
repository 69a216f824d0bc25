// The art generators' common part: pictures drawn at build time become PNG data and a
// table of AfxBitmapResource entries in a generated C++ source file.
#pragma once

#include <QImage>

#include <functional>
#include <string>
#include <vector>

namespace art {

struct Picture {
  int id = 0;        // 0: known by name only
  std::string name;  // empty: known by id only
  QImage image;
};

// What the generated file holds besides the pictures.
struct SourceLayout {
  std::string prologue;   // a comment and the includes the table needs
  std::string nameSpace;  // the table's namespace; empty: the global one
  std::string table;      // "extern const AfxBitmapResource <table>[]"
  std::string count;      // "extern const size_t <count>"
};

// The generator's main: `argv` is [program, FONTS_CONF, OUTPUT.cpp] (with `withFonts`) or
// [program, OUTPUT.cpp]. Starts an offscreen application (with the program's fonts), draws
// the pictures and writes them. Returns the process's exit status.
int RunGenerator(int argc, char** argv, bool withFonts, const SourceLayout& layout,
                 const std::function<std::vector<Picture>()>& draw);

}  // namespace art
