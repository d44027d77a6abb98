// Every case of the program starts with the creation table and the user command cases empty.
// A case that started the whole program left the program's makers behind, and a later case's
// bare UI manager then made managers it was never meant to: cases passed or failed by the order
// they ran in, in one shard and not in another.
#include <gtest/gtest.h>

#include "HeadlessAppWorld.h"

namespace {

class InstallsTakenBackBetweenCases final : public ::testing::EmptyTestEventListener {
  // Before the fixture is made, so its own set-up has the last word.
  void OnTestStart(const ::testing::TestInfo&) override { appworld::TakeBackInstalls(); }
};

const bool kInstallsTakenBackBetweenCases = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new InstallsTakenBackBetweenCases);
  return true;
}();

}  // namespace
