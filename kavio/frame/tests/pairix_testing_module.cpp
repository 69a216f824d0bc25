// The program's tests load the pairing module's test variant in place of the one the program
// ships, which has no test entries: a test reaches the module the program loaded (dlopen of
// the same file) through those entries. Set again before every test, since a test may point
// the module elsewhere and back to the shipped one.
#include <gtest/gtest.h>

#include "frame/bluetooth_module.h"
#include "platform/library.h"

namespace {

class PairixTestingModule : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    platform::SetLibraryPath(kBluetoothModuleName, PAIRIX_MODULE);
  }
};

[[maybe_unused]] const bool kRegistered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new PairixTestingModule);
  return true;
}();

}  // namespace
