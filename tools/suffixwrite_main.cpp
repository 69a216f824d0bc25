// suffixwrite <path>: writes the installation's street-type table (Suffix.dat) to <path>.
#include <cstdio>

#include "suffix_table_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: suffixwrite <path of Suffix.dat>\n");
    return 2;
  }
  if (!kavio::tools::WriteSuffixTable(argv[1])) {
    std::fprintf(stderr, "suffixwrite: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
