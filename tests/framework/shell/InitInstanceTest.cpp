#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ResourceTestSupport.h"
#include "ShellFixture.h"
#include "framework/core/ImageCodecs.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/CTextList.h"
#include "framework/shell/gCStringTable.h"

namespace shelltest {
namespace {

const std::u16string kMissing = u"%%String Table Error";

std::u16string AppString(uint32_t id, uint32_t part = 0) {
  gCString out;
  GetAppString(&out, id, part);
  return Units(out);
}

// An application whose resource folder is one of the test's own beside the program.
class InitInstanceTest : public OwnResourceFolderTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    MakeAppWithOwnFolder("InitInstanceResources");
  }
  void Put(const std::string& name, const Bytes& bytes) {
    WriteFileBytes(dir_ + "/" + name, bytes);
  }
};

Bytes InitInstanceSystemResources() {
  TextListItem items[2];
  items[0].text = u"Oil";
  items[0].value = 3;
  items[1].text = u"Pencil";
  items[1].value = 9;
  return BuildResourceFile(
      2, {{kResourceImage, 12, u"splash", Bytes(4, 7)},
          {kResourceTextList, 12, u"tools", TextListPayload(2, {items[0], items[1]})}});
}

TEST_F(InitInstanceTest, OpensIndexesAndLoadsEverything) {
  Put("system.brf", InitInstanceSystemResources());
  Put("system.bsf", BuildStringFile({{3000000000u, u"WindowTitle", u"Kolvane"}}));
  ClearImageCodecTables();
  ASSERT_EQ(app_->CApp::InitInstance(), 0u);
  EXPECT_GT(DecoderTypes().Count(), 0);
  EXPECT_EQ(app_->GetSystemResourceIndex().Count(), 2);
  EXPECT_EQ(app_->GetSystemResourceIndex().GetVersion(), 2u);
  // Without a second name the system file is opened and indexed a second time.
  EXPECT_EQ(app_->SecondResourceFileName(), u"system.brf");
  EXPECT_TRUE(app_->HasSecondResourceFile());
  EXPECT_EQ(app_->GetSecondResourceIndex().Count(), 2);
  EXPECT_EQ(AppString(3000000000u), u"Kolvane");
  gCString title;
  app_->GetString(title, 3000000000u, 0);
  EXPECT_EQ(Units(title), u"Kolvane");

  // Text lists come from the application's file through its index, and are shared in pool 0.
  CTextList* tools = CTextList::Get(12, nullptr, nullptr, nullptr);
  ASSERT_NE(tools, nullptr);
  EXPECT_EQ(tools->GetValue(1), 9u);
  EXPECT_EQ(FindResourceById(-1, 12), tools);
  EXPECT_EQ(FindResourceByName(0, Text("tools")), tools);
  CTextList* fromSecond = CTextList::CreateFromResourceByName(
      Text("tools"), app_->GetSecondResourceFile(), &app_->GetSecondResourceIndex(), nullptr);
  ASSERT_NE(fromSecond, nullptr);
  EXPECT_EQ(fromSecond->Count(), 2);
  delete fromSecond;

  // Everything goes with the application.
  app_.reset();
  EXPECT_EQ(GetAppResources().pools, nullptr);
  EXPECT_EQ(AppString(3000000000u), kMissing);
}

TEST_F(InitInstanceTest, WithoutAResourceFileNothingIsFoundAndNothingFails) {
  Put("system.bsf", BuildStringFile({{1, u"", u"never read"}}));
  ASSERT_EQ(app_->CApp::InitInstance(), 0u);
  EXPECT_FALSE(app_->HasSystemResourceFile());
  EXPECT_EQ(FindResourceById(-1, 12), nullptr);
  EXPECT_EQ(CTextList::Get(12, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(AppString(1), kMissing);
}

TEST_F(InitInstanceTest, AMissingStringFileIsNoFailure) {
  Put("system.brf", InitInstanceSystemResources());
  ASSERT_EQ(app_->CApp::InitInstance(), 0u);
  EXPECT_EQ(AppString(3000000000u), kMissing);
  EXPECT_EQ(app_->GetSystemResourceIndex().Count(), 2);
}

TEST_F(InitInstanceTest, DamagedFilesReturnTheirReadersCodes) {
  Bytes damaged;
  AppendU32(damaged, kResourceImage);
  AppendU32(damaged, 1000);
  AppendU32(damaged, 1);
  Put("system.brf", damaged);
  EXPECT_EQ(app_->CApp::InitInstance(), kStatusResourceRead);

  Put("system.brf", InitInstanceSystemResources());
  const Bytes whole = BuildStringFile({{1, u"", u"one"}, {2, u"", u"two"}});
  const Bytes strings(whole.begin(), whole.end() - 3);  // "two" loses its line break
  Put("system.bsf", strings);
  EXPECT_EQ(app_->CApp::InitInstance(), kStatusReadWrite);
  EXPECT_EQ(AppString(1), u"one");  // what was read before the damage stays

  // A second file that is damaged returns its index's code.
  Put("system.bsf", BuildStringFile({{1, u"", u"one"}}));
  Put("second.brf", damaged);
  EXPECT_EQ(kStatusOk, app_->SecondResourceFileName().AssignAnsi("second.brf"));
  EXPECT_EQ(app_->CApp::InitInstance(), kStatusResourceRead);
  // A second file that does not exist is no failure.
  EXPECT_EQ(kStatusOk, app_->SecondResourceFileName().AssignAnsi("absent.brf"));
  EXPECT_EQ(app_->CApp::InitInstance(), 0u);
  EXPECT_FALSE(app_->HasSecondResourceFile());
}

}  // namespace
}  // namespace shelltest
