/*
 * Sets the two shared core folder strings, reads them back through their getters, checking status
 * and text, and then empties both so that no later test inherits them.
 */
#include <gtest/gtest.h>

#include "framework/core/gCCoreFolders.h"
#include "support/ScopedAllocFailure.h"

namespace {

TEST(gCCoreFolders, GettersCopyTheFoldersTheApplicationSet) {
  CoreFolders().programFolder = gCString(u"/opt/kolvane/");
  CoreFolders().supportFolder = gCString(u"/home/ann/.local/share/kolvane/");
  gCString program(u"old text"), support;
  EXPECT_EQ(GetProgramFolder(program), 0u);
  EXPECT_EQ(GetSecondBaseFolder(support), 0u);
  EXPECT_TRUE(program == u"/opt/kolvane/");
  EXPECT_TRUE(support == u"/home/ann/.local/share/kolvane/");

  // Out of memory: the caller's string keeps what it had and hears 5.
  gCString small;
  {
    // The support folder is long and not empty at this point, so copying it needs an allocation
    // that can be made to fail.
    ScopedAllocFailure fail(1);
    EXPECT_EQ(GetSecondBaseFolder(small), kStatusNoMemory);
  }
  EXPECT_TRUE(small.IsEmpty());

  CoreFolders().programFolder = gCString();
  CoreFolders().supportFolder = gCString();
  EXPECT_EQ(GetProgramFolder(program), 0u);
  EXPECT_TRUE(program.IsEmpty()) << "an empty folder empties the target";
  EXPECT_EQ(GetSecondBaseFolder(support), 0u);
  EXPECT_TRUE(support.IsEmpty());
}

}  // namespace
