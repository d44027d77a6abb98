// The installed packages pane on the program's own widgets: the records of the installed-packages
// folder listed by name, one package's details with its lines, and the highlight of the shown row.
#include <algorithm>
#include <tuple>

#include "InstallerWorld.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CCoWidget.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/packages/CKV3InstalledPackages.h"
#include "ui/packages/detail/PackagePaneRows.h"

namespace pkgtest {
namespace {

namespace ip = installed_packages_ids;

// Each test writes its records with Record first and then calls Open, so the pane finds them in
// the folder when it is created. Rows and details are then read back through the pane's widgets.
class InstalledPackagesTest : public InstallerWorld {
 protected:
  void SetUp() override {
    InstallerWorld::SetUp();
    commands_.transitions = 0;
    // The location manager is a member of the fixture and the registry holds a bare pointer to it,
    // so TearDown withdraws it before the base class takes its own world down.
    GetUiDataManagers().SetFileLocations(&locations);
    // userData is filled in by the base SetUp, so this has to come after it. The folder is named
    // here but not made: the empty-folder test depends on its absence.
    folder = userData + "/Content/Packages";
  }
  void TearDown() override {
    GetUiDataManagers().SetFileLocations(nullptr);
    InstallerWorld::TearDown();
  }
  // The checks are EXPECT because an ASSERT cannot be used in a function that returns a value; a
  // pane that failed to open is still handed back. The caller owns it, and a test's local pane is
  // gone before TearDown removes the hosts.
  std::unique_ptr<CKV3InstalledPackages> Open() {
    auto pane = std::make_unique<CKV3InstalledPackages>();
    EXPECT_EQ(pane->Create(&owner_, root_, 0), 0u);
    EXPECT_EQ(pane->Open(0, 1, 0, &owner_), 0u);
    return pane;
  }
  // An output stream makes no directories, so the folder is created first. The stream is a
  // temporary and closes at the end of its statement, which puts the bytes on disk before a
  // following Open.
  void Record(const std::string& name, const ChunkBytes& bytes) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/" + name, std::ios::binary) << bytes.data;
  }
  // Gives the lines' texts from top to bottom. The list's child order is not relied on: each text
  // is paired with its y position and the pairs are sorted.
  std::vector<std::string> LineTexts(CKV3InstalledPackages& pane) {
    std::vector<std::pair<int32_t, std::string>> rows;
    CWidget* list = pane.GetDetailsList();
    for (int32_t i = 0; i < list->GetChildCount(); ++i)
      rows.emplace_back(list->GetChild(i)->GetPosition().y,
                        LabelText(list->GetChild(i)->FindChildById(ip::kLineLabel)));
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> out;
    for (const auto& [y, text] : rows) out.push_back(text);
    return out;
  }
  CKV3FileLocationManager locations;
  std::string folder;
};

// The first check shows that the folder is missing beforehand, so the later one proves that
// opening the pane made it. With no row to show, the details stay hidden and the push button is
// disabled.
TEST_F(InstalledPackagesTest, AnEmptyFolderIsMadeAndListsNothing) {
  ASSERT_FALSE(std::filesystem::exists(folder));
  auto pane = Open();
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(pane->GetRowCount(), 0);
  EXPECT_EQ(pane->GetDetails()->IsVisible(), 0u);
  auto* button = dynamic_cast<CKV3PushButton*>(pane->FindControl(ip::kPushButton));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->IsEnabled(), 0u);
}

TEST_F(InstalledPackagesTest, RecordsAreListedByNameOrFileNameAndTheFirstIsShown) {
  Record(
      "a1b2.rec",
      ChunkBytes().TextChunk(2, "Garden").TextChunk(3, "Anna").TextChunk(0, ">Stickers - Flowers"));
  // No chunk 2, hence no package name: the row falls back to the file name without its extension,
  // "nameless".
  Record("nameless.rec", ChunkBytes().TextChunk(3, "Someone"));
  // The 5000-character name makes this record unreadable to the pane, so three files give two
  // rows.
  Record("broken.rec", ChunkBytes().TextChunk(2, std::string(5000, 'x')));
  auto pane = Open();
  ASSERT_EQ(pane->GetRowCount(), 2) << "the unreadable record is left out";
  std::vector<std::string> names;
  for (int32_t i = 0; i < pane->GetRowCount(); ++i)
    names.push_back(LabelText(pane->GetRow(i)->FindChildById(ip::kPackageRowLabel)));
  // Sorted before comparing, so this check holds whichever row comes first.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Garden", "nameless"}));
  EXPECT_EQ(pane->GetDetails()->IsVisible(), 1u);
  // User data 0 is the row's shown mark: 1 on the row whose details are displayed, 0 on the other.
  // After the click below the two values change places.
  EXPECT_EQ(pane->GetRow(0)->GetUserData(0), 1u);
  EXPECT_EQ(pane->GetRow(1)->GetUserData(0), 0u);
  auto* button = dynamic_cast<CKV3PushButton*>(pane->FindControl(ip::kPushButton));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->IsEnabled(), 1u);
  // A click on the other row shows its details.
  auto* second = dynamic_cast<CKV2Control*>(pane->GetRow(1)->GetAttachment(0));
  ASSERT_NE(second, nullptr);
  // The handler is called directly with the control attached to the row, so the test needs no
  // pointer event.
  EXPECT_EQ(pane->OnControlChanged(second, 0), 0);
  EXPECT_EQ(pane->GetRow(0)->GetUserData(0), 0u);
  EXPECT_EQ(pane->GetRow(1)->GetUserData(0), 1u);
}

// The program's shut-down releases every pane's widgets before the panes are deleted: the
// deletion then finds its rows gone with them and must not clear them again.
TEST_F(InstalledPackagesTest, ADeletionAfterTheShutDownTouchesNoReleasedRow) {
  Record("a1b2.rec", ChunkBytes().TextChunk(2, "Garden").TextChunk(0, ">Stickers - Flowers"));
  auto pane = Open();
  ASSERT_EQ(pane->GetRowCount(), 1);
  // Without lines in the list the deletion would have no released rows to stumble over, and the
  // test would prove nothing.
  ASSERT_GT(pane->GetDetailsList()->GetChildCount(), 0);
  EXPECT_EQ(pane->HandleMessage(kMsgPaneShutDown, 0, 0, 1), 0);
  EXPECT_EQ(pane->GetRootWidget(), nullptr);
  pane.reset();  // AddressSanitizer: no use of a released row
}

// Five type-0 chunks give four lines. A leading ">" makes a group line; otherwise the text after
// the bar, cut to its last path part, is the file name, so
// "note|/home/u/Content/Stickers/Flowers/rose.kst" becomes "rose.kst". The empty chunk gives no
// line, while a lone "|" gives a file line with an empty name.
TEST_F(InstalledPackagesTest, LinesShowGroupsAndFileNames) {
  Record("r", ChunkBytes()
                  .TextChunk(2, "Garden")
                  .TextChunk(0, ">Stickers - Flowers")
                  .TextChunk(0, "note|/home/u/Content/Stickers/Flowers/rose.kst")
                  .TextChunk(0, "")
                  .TextChunk(0, "/home/u/Content/Stickers/Flowers/tulip.kst")
                  .TextChunk(0, "|"));
  auto pane = Open();
  ASSERT_EQ(pane->GetRowCount(), 1);
  // The prefixes are looked up in the packed strings, so the expectations follow the wording that
  // was built.
  const std::string group = String(3000000572u, 0);
  const std::string file = String(3000000573u, 0);
  EXPECT_EQ(LineTexts(*pane),
            (std::vector<std::string>{group + "Stickers - Flowers", file + "rose.kst",
                                      file + "tulip.kst", file}));
  CWidget* content = pane->GetContentWidget();
  EXPECT_EQ(LabelText(content->FindChildById(ip::kNameLabel)), "Garden");
  // The record has no chunk 3, so the byline is the string's two parts joined. It has no
  // description either, and that box is hidden.
  EXPECT_EQ(LabelText(content->FindChildById(ip::kBylineLabel)),
            String(3000000565u, 0) + String(3000000565u, 1));
  EXPECT_EQ(content->FindChildById(ip::kDescriptionBox)->IsVisible(), 0u);
}

TEST_F(InstalledPackagesTest, APreviewShowsOnlyAtThePreviewsSize) {
  // The exact size, 360 x 120, is shown; one pixel narrower or half as high is enough to hide the
  // preview.
  for (const auto& [width, height, shown] :
       {std::tuple{360, 120, 1u}, std::tuple{359, 120, 0u}, std::tuple{360, 60, 0u}}) {
    // Each round starts without the previous record; Record makes the folder again.
    std::filesystem::remove_all(folder);
    CImage image(width, height);
    CKV3PackageWriter writer;
    ASSERT_EQ(writer.SetPreview(&image), kStatusOk);
    gCMemFile bytes;
    ASSERT_EQ(writer.WriteTo(&bytes), kStatusOk);
    // The writer's complete package output serves as the record, so the pane reads the same bytes
    // a package file would hold.
    Record("p", ChunkBytes().Raw(std::string(reinterpret_cast<const char*>(bytes.GetData()),
                                             static_cast<size_t>(bytes.GetSize()))));
    auto pane = Open();
    ASSERT_EQ(pane->GetRowCount(), 1);
    CWidget* preview = pane->GetContentWidget()->FindChildById(ip::kPreview);
    EXPECT_EQ(preview->IsVisible(), shown) << width << "x" << height;
    const int32_t infoY = pane->GetContentWidget()->FindChildById(ip::kInfoBox)->GetPosition().y;
    // The info box starts directly under a shown preview and moves up to 0 when there is none,
    // leaving no gap.
    EXPECT_EQ(infoY, shown ? preview->GetPosition().y + preview->GetHeight() : 0);
  }
}

TEST_F(InstalledPackagesTest, TheShownRowIsHighlightedInTheTintUnlessItIsPaleOrGrey) {
  Record("a", ChunkBytes().TextChunk(2, "A"));
  Record("b", ChunkBytes().TextChunk(2, "B"));
  struct Case {
    uint32_t tint;
    uint32_t highlight;
  };
  // Only the first tint is kept. White, mid grey, a very dark red and a near-white blue all fall
  // back to the light grey 0xFFD0D0D0, so a dark tint is refused as well as a pale one.
  const Case cases[] = {
      {0xFF3070D0u, 0xFF3070D0u}, {0xFFFFFFFFu, 0xFFD0D0D0u}, {0xFF808080u, 0xFFD0D0D0u},
      {0xFF200000u, 0xFFD0D0D0u}, {0xFFF8F8FFu, 0xFFD0D0D0u},
  };
  for (const Case& c : cases) {
    // Set before the pane is opened, because the host hands this field out as the interface tint.
    commands_.tint = c.tint;
    auto pane = Open();
    ASSERT_EQ(pane->GetRowCount(), 2);
    auto* shown = dynamic_cast<CCoWidget*>(pane->GetRow(0));
    auto* other = dynamic_cast<CCoWidget*>(pane->GetRow(1));
    ASSERT_NE(shown, nullptr);
    uint32_t colour = 0;
    EXPECT_EQ(shown->GetColour(colour), c.highlight) << std::hex << c.tint;
    EXPECT_EQ(other->GetColour(colour), 0xFFFFFFFFu);
    // The free function is held to the same table as the drawn row, so the two cannot drift apart
    // unnoticed.
    EXPECT_EQ(PackageHighlightColour(c.tint), c.highlight);
  }
}

}  // namespace
}  // namespace pkgtest
