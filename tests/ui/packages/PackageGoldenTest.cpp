// The installer and the installed packages as a person sees them, against reviewed pictures.
#include "InstallerWorld.h"
#include "framework/image/CImage.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/packages/CKV3InstalledPackages.h"
#include "ui/packages/CKV3PackageInstaller.h"

namespace pkgtest {
namespace {

// Adds one fixed package to InstallerWorld, so the pictures of both panes are drawn from the same
// input.
class PackageGoldenTest : public InstallerWorld {
 protected:
  void SetUp() override {
    InstallerWorld::SetUp();
    commands_.transitions = 0;
  }
  // A preview of soft bands, a name, a byline, a description, two groups and three files.
  std::string Garden() {
    CImage preview(360, 120);
    auto* pixels = reinterpret_cast<uint32_t*>(preview.GetPixels());
    // The stride is given in bytes and may be longer than the visible row, so it is turned into
    // 4-byte pixels and used for the step from row to row.
    const int64_t stride = preview.GetStride() / 4;
    // Both changing channels stay within one byte: 120 + 119 = 239 and 160 + 359 / 4 = 249, so
    // neither spills into its neighbour.
    for (int32_t y = 0; y < 120; ++y)
      for (int32_t x = 0; x < 360; ++x)
        pixels[y * stride + x] = 0xFF000000u | (static_cast<uint32_t>(120 + y) << 16) |
                                 (static_cast<uint32_t>(160 + x / 4) << 8) | 0x60u;
    CKV3PackageWriter writer;
    EXPECT_EQ(writer.SetPreview(&preview), kStatusOk);
    writer.SetName(Text("Spring Garden"));
    writer.SetByline(Text("Anna Maker"));
    writer.SetDescription(
        Text("Flowers, leaves and round stencils for painting a garden in spring."));
    const int32_t a = writer.AddGroup(1, Text("Flowers"));
    const int32_t b = writer.AddGroup(3, Text("Shapes"));
    EXPECT_EQ(writer.AddBytes(a, Text("rose.kst"), "R", 1), kStatusOk);
    EXPECT_EQ(writer.AddBytes(a, Text("tulip.kst"), "T", 1), kStatusOk);
    EXPECT_EQ(writer.AddBytes(b, Text("round.png"), "O", 1), kStatusOk);
    return WritePackage(writer);
  }
  // Open receives the address of this path as a number. As a member it outlives the pane, which is
  // a local of the test.
  gCFPath path_;
};

TEST_F(PackageGoldenTest, TheInstallerBeforeAndAfterInstalling) {
  auto pane = std::make_unique<CKV3PackageInstaller>();
  ASSERT_EQ(pane->Create(&owner_, root_, 0), 0u);
  path_ = gCFPath(Text(Garden()));
  ASSERT_EQ(pane->Open(0, 1, reinterpret_cast<uint64_t>(&path_), &owner_), 0u);
  // The second file left out, the first group's arrow and marks as a person leaves them.
  ASSERT_EQ(pane->Rows().Count(), 5);
  (void)pane->OnControlChanged(dynamic_cast<CKV2Control*>(pane->Rows()[2]->GetAttachment(1)), 0);
  EXPECT_TRUE(Matches("installer-choosing.png"));
  (void)pane->Dismiss(package_installer_ids::kInstallButton);
  EXPECT_EQ(pane->GetState(), 2);
  EXPECT_TRUE(Matches("installer-finished.png"));
  (void)pane->Close(0, 1, 0);
}

TEST_F(PackageGoldenTest, TheInstalledPackages) {
  CKV3FileLocationManager locations;
  GetUiDataManagers().SetFileLocations(&locations);
  {
    auto installer = std::make_unique<CKV3PackageInstaller>();
    ASSERT_EQ(installer->Create(&owner_, root_, 0), 0u);
    path_ = gCFPath(Text(Garden()));
    ASSERT_EQ(installer->Open(0, 1, reinterpret_cast<uint64_t>(&path_), &owner_), 0u);
    (void)installer->Dismiss(package_installer_ids::kInstallButton);
    (void)installer->Close(0, 1, 0);
  }
  auto pane = std::make_unique<CKV3InstalledPackages>();
  ASSERT_EQ(pane->Create(&owner_, root_, 0), 0u);
  ASSERT_EQ(pane->Open(0, 1, 0, &owner_), 0u);
  // The list has one row for the package, not one for each of its three files.
  ASSERT_EQ(pane->GetRowCount(), 1);
  EXPECT_TRUE(Matches("installed-packages.png"));
  (void)pane->Close(0, 1, 0);
  // The manager was given the address of a local, so the pointer is taken back before that local
  // goes away.
  GetUiDataManagers().SetFileLocations(nullptr);
}

}  // namespace
}  // namespace pkgtest
