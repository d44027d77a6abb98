// The library panes as the program draws them from its packed resources: the sticker library
// with the sheets' thumbnails drawn by the real sticker manager, and the gradient chooser with
// its previews drawn from the files.
#include <cmath>
#include <filesystem>

#include "LibraryPaneWorld.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "content/stickers/stickers/StickerUiHost.h"
#include "engine/backbone/gradients/CGradientDef.h"
#include "engine/backbone/gradients/GradientFile.h"
#include "framework/core/AtomicSave.h"
#include "framework/core/gCFile.h"
#include "ui/panels/LibraryChooserPanes.h"
#include "ui/panels/LibraryStickerPane.h"

namespace librarypanetest {
namespace {

namespace fs = std::filesystem;

// A disc of the colour on a clear square, for a sticker.
CImage* LibraryGoldenDisc(int32_t side, uint32_t rgb) {
  // The image is allocated here and passes to the caller, which either hands it on or deletes it.
  auto* image = new CImage(side, side);
  auto* p = reinterpret_cast<uint32_t*>(image->GetPixels());
  // For an even side the centre falls between two pixels: side 24 gives c = 11.5 and r = 11, which
  // leaves a clear margin around the disc.
  const double c = (side - 1) / 2.0, r = side / 2.0 - 1.0;
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) {
      const double d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c));
      // Coverage falls from 1 to 0 over one pixel across the rim, so the edge is smooth. A pixel
      // exactly at distance r gets 0.5, which the next line rounds to alpha 128.
      const double a = std::clamp(r - d + 0.5, 0.0, 1.0);
      // The shift binds before the or, so rgb must leave its top byte zero or it would spoil the
      // alpha. Clear pixels still carry the colour.
      p[y * image->GetPixelsPerRow() + x] = static_cast<uint32_t>(a * 255.0 + 0.5) << 24 | rgb;
    }
  return image;
}

// The sticker side of the interface: the library is the world's collection.
class LibraryGoldenStickerUi final : public StickerUiHost {
 public:
  // Lists every item of every category, ignoring the folder and the number it is given. It needs
  // library set beforehand, as it is used without a null check.
  gCStatus ScanLibrary(const gCString&, uint32_t, gCArray<StickerLibraryItem*>* items) override {
    // The walk ends at the first index for which GetCategoryAt gives null, so no category count is
    // needed.
    for (int32_t c = 0; CKV3ResourceCategory* category = library->GetCategoryAt(c); ++c)
      for (int32_t i = 0; i < category->GetItemCount(); ++i) {
        auto* item = new StickerLibraryItem();
        item->category = category->GetName();
        item->path = *category->GetItem(i);
        (void)items->Add(item);
      }
    return kStatusOk;
  }
  CKV3ResourceCollection* GetLibraryCollection() override { return library; }
  CKV3ResourceCollection* library = nullptr;
};

// The engine's sticker manager, asked through the engine target.
class LibraryGoldenEngine final : public gCCmdTarget {
 public:
  // Passes the message on unchanged, and answers 0 while no manager is set.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    return manager != nullptr ? manager->HandleMessage(id, a, b, flag) : 0;
  }
  CStickerManager* manager = nullptr;
};

// Accepts a file when its sheet summary can be read. The summary may bring a picture with it,
// which is deleted whatever the status, since only the verdict matters here.
uint32_t LibraryGoldenSheetTest(gCStream* file, CKV3ResourceCategory*) {
  StickerSheetSummary summary;
  const gCStatus status = CStickerSheet::ReadSummary(file, &summary);
  delete summary.sheetImage;
  return status == kStatusOk ? 1 : 0;
}

// Writes a sheet of count discs, each 6 pixels wider and a step lighter than the one before: three
// give sides 24, 30 and 36. The step is added to all channels at once, so a channel passing 255
// would carry into its neighbour. A failed ASSERT leaves only this helper, not the calling test.
void LibraryGoldenSheet(const std::string& path, uint8_t idByte, int32_t count, uint32_t rgb) {
  fs::create_directories(fs::path(path).parent_path());
  auto* sheet = new CStickerSheet();
  // Only the first byte differs between sheets, so each sheet in a test needs its own idByte to
  // have its own id.
  uint8_t id[16] = {};
  id[0] = idByte;
  id[15] = 0x5A;
  sheet->SetId(id);
  for (int32_t i = 0; i < count; ++i)
    ASSERT_EQ(sheet->SetStickerImage(i, 4, LibraryGoldenDisc(24 + 6 * i, rgb + 0x101010u * i)),
              kStatusOk);
  sheet->SetSheetSize({64 * count, 64});
  // The copy has to be taken before the original is deleted; from here on only the clone receives
  // the picture and is written.
  CStickerSheet* complete = sheet->Clone();
  delete sheet;
  ASSERT_NE(complete, nullptr);
  // The sheet's own picture, which the library's thumbnails show: the discs side by side.
  auto* picture = new CImage(64 * count, 64);
  auto* px = reinterpret_cast<uint32_t*>(picture->GetPixels());
  for (int32_t i = 0; i < count; ++i) {
    CImage* disc = LibraryGoldenDisc(24 + 6 * i, rgb + 0x101010u * i);
    // Centres the disc in its 64 pixel square. For i = 1 the side is 30, so x0 = 64 + 17 = 81 and
    // y0 = 17.
    const int32_t side = disc->GetWidth(), x0 = 64 * i + (64 - side) / 2, y0 = (64 - side) / 2;
    const auto* dp = reinterpret_cast<const uint32_t*>(disc->GetPixels());
    for (int32_t y = 0; y < side; ++y)
      for (int32_t x = 0; x < side; ++x)
        px[(y0 + y) * picture->GetPixelsPerRow() + x0 + x] = dp[y * disc->GetPixelsPerRow() + x];
    delete disc;
  }
  complete->SetSheetImage(picture);
  gCString text;
  ASSERT_EQ(text.AssignUtf8(path.c_str()), kStatusOk);
  const gCFRef ref(text);
  {
    // The inner block ends the file object's life before the sheet it was written from is deleted.
    gCFile file;
    ASSERT_EQ(file.Open(&ref, FileAccessMode::kWrite), kStatusOk);
    ASSERT_EQ(complete->Write(&file, true), kStatusOk);
  }
  delete complete;
}

// Builds the chain the thumbnails need, from collection through interface host and manager to
// engine target, before the pane opens, and takes it down in reverse.
TEST_F(LibraryWorld, TheStickerLibraryShowsItsSheetsThumbnails) {
  LibraryGoldenSheet(user_ + "Nature/Berries.stk", 1, 3, 0xC02030u);
  LibraryGoldenSheet(user_ + "Nature/Leaves.stk", 2, 2, 0x30A040u);
  LibraryGoldenSheet(user_ + "Nature/Sky.stk", 3, 4, 0x3060C0u);
  UseCollection(LibraryGoldenSheetTest);
  LibraryGoldenStickerUi stickerUi;
  stickerUi.library = collection_.get();
  SetStickerUiHost(&stickerUi);
  {
    // The manager and the engine target live in this block, so they are gone before the interface
    // host they rely on is withdrawn.
    CStickerManager manager;
    LibraryGoldenEngine engine;
    engine.manager = &manager;
    SetEngineCommandTarget(&engine);
    ASSERT_EQ(manager.ScanLibrary(), kStatusOk);
    auto* pane = Open<CKV3StickerPane>(nullptr, 0);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->ItemControls().Count(), 3);
    EXPECT_TRUE(Matches("library-stickers.png"));
    // The pane goes first, while the manager can still answer it. The target then returns to the
    // world's own engine, because the local one dies with this block.
    pane_.reset();
    SetEngineCommandTarget(&engine_);
  }
  SetStickerUiHost(nullptr);
}

uint32_t LibraryGoldenGradientTest(gCStream* file, CKV3ResourceCategory*) {
  return IsGradientFile(file);
}

TEST_F(LibraryWorld, TheGradientChooserShowsTheChosenGradientTinted) {
  struct Made {
    const char16_t* name;
    float from[3];
    float to[3];
  };
  const Made made[] = {{u"Dawn", {0.95f, 0.55f, 0.2f}, {0.3f, 0.4f, 0.9f}},
                       {u"Dusk", {0.5f, 0.2f, 0.6f}, {0.05f, 0.05f, 0.2f}},
                       {u"Ember", {1.0f, 0.9f, 0.3f}, {0.6f, 0.05f, 0.0f}}};
  for (const Made& m : made) {
    const char16_t* name = m.name;
    CGradientDef gradient;
    ASSERT_EQ(gradient.SetName(gCString(name)), kStatusOk);
    // The end index serves as both position and id: 0 carries the from colour and 1 the to colour.
    for (int end = 0; end < 2; ++end) {
      KVGradientPoint point;
      point.position = static_cast<float>(end);
      point.id = static_cast<uint32_t>(end);
      const float* rgb = end == 0 ? m.from : m.to;
      point.red = rgb[0];
      point.green = rgb[1];
      point.blue = rgb[2];
      ASSERT_EQ(gradient.ColourPoints().AddKey(point), kStatusOk);
    }
    std::string path = user_ + "Warm/" + LibUtf8(gCString(name)) + ".kgr";
    fs::create_directories(user_ + "Warm");
    gCString target;
    ASSERT_EQ(target.AssignUtf8(path.c_str()), kStatusOk);
    ASSERT_EQ(SaveFileAtomically(target,
                                 [&](gCStream& out) {
                                   return WriteGradientFile(gradient, &out, GradientColours{});
                                 }),
              kStatusOk);
  }
  UseCollection(LibraryGoldenGradientTest);
  host_.tint = 0xFF80B0E0u;
  auto* pane = Open<CKV4GradientCollectionPane>();
  ASSERT_NE(pane, nullptr);
  ASSERT_EQ(pane->ItemControls().Count(), 3);
  // The second cell is chosen before the comparison, so the picture includes the chosen state as
  // well as the tint set before opening.
  EXPECT_EQ(Click(*pane, pane->ItemControls()[1]), 2);
  EXPECT_TRUE(Matches("library-gradients.png"));
}

}  // namespace
}  // namespace librarypanetest
