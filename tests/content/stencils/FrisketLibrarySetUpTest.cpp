// The stencil manager's library comes from the interface's host: made at Init with the
// manager's callbacks, given back when the manager goes, and a set-up that fails fails Init.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "content/stencils/CKV3FrisketManager.h"
#include "content/stencils/StencilUiHost.h"

namespace frisket_library_setup_test {

// Hands out a made-up library (never read here) or fails with the status it is given.
class SetUpHost final : public StencilUiHost {
 public:
  gCStatus MakeLibrary(uint32_t location, uint32_t stateRecord, gCCmdTarget* owner,
                       const StencilLibraryCallbacks& given,
                       CKV3ResourceCollection** out) override {
    locations.push_back(location);
    records.push_back(stateRecord);
    madeFor = owner;
    callbacks = given;
    *out = failWith == kStatusOk ? library : nullptr;
    return failWith;
  }
  void DeleteLibrary(CKV3ResourceCollection* gone) override { deleted.push_back(gone); }

  gCStatus failWith = kStatusOk;
  CKV3ResourceCollection* library = reinterpret_cast<CKV3ResourceCollection*>(uintptr_t{0x1000});
  std::vector<uint32_t> locations, records;
  gCCmdTarget* madeFor = nullptr;
  StencilLibraryCallbacks callbacks;
  std::vector<CKV3ResourceCollection*> deleted;
};

TEST(FrisketLibrarySetUp, TheLibraryIsMadeAtInitAndGivenBackWithTheManager) {
  SetUpHost host;
  SetStencilUiHost(&host);
  {
    CKV3FrisketManager manager;
    ASSERT_EQ(manager.Init(nullptr), kStatusOk);
    EXPECT_EQ(manager.GetLibrary(), host.library);
    EXPECT_EQ(host.locations, std::vector<uint32_t>{0xFF004108u});
    EXPECT_EQ(host.records, std::vector<uint32_t>{0xFF003701u});
    EXPECT_EQ(host.madeFor, static_cast<gCCmdTarget*>(&manager));
    // The callbacks reach this manager.
    ASSERT_NE(host.callbacks.itemTest, nullptr);
    ASSERT_NE(host.callbacks.itemChosen, nullptr);
    EXPECT_EQ(host.callbacks.owner, &manager);
    EXPECT_EQ(host.callbacks.itemTest(host.callbacks.owner, gCString(u"anything")), 1u);
    // A chosen item the host cannot find loads nothing.
    EXPECT_EQ(host.callbacks.itemChosen(host.callbacks.owner, host.library, 3, 0),
              kStatusBadParameter);
    EXPECT_TRUE(host.deleted.empty());
  }
  EXPECT_EQ(host.deleted, std::vector<CKV3ResourceCollection*>{host.library});
  SetStencilUiHost(nullptr);
}

TEST(FrisketLibrarySetUp, ASetUpThatFailsFailsInitWithItsStatus) {
  SetUpHost host;
  SetStencilUiHost(&host);
  for (gCStatus failure : {kStatusCreateFailed, kStatusBadParameter}) {
    SCOPED_TRACE(failure);
    host.failWith = failure;
    host.deleted.clear();
    {
      CKV3FrisketManager manager;
      EXPECT_EQ(manager.Init(nullptr), failure);
      EXPECT_EQ(manager.GetLibrary(), nullptr);
      // Without a library a choice answers 2 and the menu needs its text list.
      EXPECT_EQ(manager.HandleMessage(kMsgFrisketLibraryChoice, 100, 100, 1), kStatusHandled);
    }
    EXPECT_TRUE(host.deleted.empty()) << "nothing was made to give back";
  }
  SetStencilUiHost(nullptr);
}

}  // namespace frisket_library_setup_test
