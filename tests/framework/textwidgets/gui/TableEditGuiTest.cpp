// A table and a multi-line edit shown by a backdrop in a real window: the presented pixels
// are read back from the display server and kept as a PNG beside the test program for a
// person to look at.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFPath.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/FontEngine.h"
#include "framework/textwidgets/CMLTxEdWidget.h"
#include "framework/textwidgets/CTableWidget.h"
#include "framework/widgets/CBackdrop.h"
#include "platform/Backend.h"
#include "platform/gtk/GtkBackend.h"
#include "support/TestPaths.h"

namespace tablegui {
namespace {

// Runs an application that shows a table beside a multi-line edit in a GTK window, and checks that
// the display holds exactly what the backdrop drew. The command-line hook builds and fills both
// widgets; the idle hook waits for the selected row's colour, then stores the captured pixels and
// the backdrop's own image in one pass and requests the close. The test compares the two copies
// pixel by pixel after the application has gone, so both must be taken out of it first. The
// backend has to outlive the application, and the font source has to stay set while it runs.
constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 200;
constexpr uint32_t kBackground = 0xFF304050u;

void DejaVu(CTextRenderer& r, uint32_t colour) {
  r.SetFontName(gCString(u"DejaVu Sans"));
  r.pixelSize = 12;
  r.pointSize = 0.0f;
  r.colour = colour;
}

// A backdrop built in code with a table of three rows (the second selected) and an edit
// holding two lines with a selection.
class TableEditApp : public CApp {
 public:
  gCStatus ProcessCommandLine(gCString) override {
    auto* root = new CBackdrop();
    root->SetBackgroundColour(kBackground);
    const gCString title(u"Kolvane table and edit test");
    gCStatus status = CreateMainWindow(root, -1, kWidth, kHeight, &title, 0);
    if (status != 0) {
      delete root;
      return status;
    }
    // Place adds its widget to `main_`, so this must be set before the first call.
    main_ = root;
    table_ = new CTableWidget();
    edit_ = new CMLTxEdWidget();
    CTextRenderer font;
    DejaVu(font, 0xFF000000u);
    // The chain stops at the first failure and leaves its code in `status`. The table already has
    // column 0, which is given 90 pixels; the added column takes 50, filling the table's width of
    // 140.
    if ((status = Place(table_, 10, 10, 140, 80)) != 0 ||
        (status = table_->SetFont(font, 0)) != 0 || (status = table_->SetSelectedFont(font, 0)) ||
        (status = table_->SetColumnWidth(0, 90, 0)) != 0 ||
        (status = table_->AddColumn(50, 1, 0)) != 0 ||
        (status = table_->SetColumnAlignment(1, 1, 0)) != 0) {
      return status;
    }
    const char16_t* rows[3][2] = {{u"Oil", u"12"}, {u"Pencil", u"3"}, {u"Crayon", u"45"}};
    for (int32_t r = 0; r < 3; ++r) {
      if ((status = table_->AddRow(0)) != 0 ||
          (status = table_->SetCellText(r, 0, gCString(rows[r][0]), 0)) != 0 ||
          (status = table_->SetCellText(r, 1, gCString(rows[r][1]), 0)) != 0) {
        return status;
      }
    }
    table_->SetSelectedRowColour(0xFFA0C0F0u, 0);
    if ((status = table_->SelectRow(1, 0)) != 0) return status;
    if ((status = Place(edit_, 160, 10, 150, 80)) != 0 || (status = edit_->SetFont(font, 0)) != 0 ||
        (status = edit_->SetText(u"Notes on the painting\rsecond line", 0)) != 0) {
      return status;
    }
    // The first call puts the caret before "the" and the second extends from there to 27, inside
    // "second". The `\r` at 21 is therefore selected, which carries the highlight past the first
    // line's text to its end.
    edit_->SetCaretIndex(9, 0);
    edit_->SetCaretIndex(27, 1);
    main_->SetReady();
    main_->Invalidate(1);
    EnableIdleWork();
    return 0;
  }
  // Once the window shows the table's selected row, the user closes it.
  gCStatus OnIdle() override {
    auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
    if (main == nullptr || closing) return 0;
    auto& gtk = static_cast<plat::GtkBackend&>(*plat::ActiveBackend());
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    // The probe is at x 149, y 29: the table's last pixel column, 19 rows below its top, where the
    // second row is drawn. The index uses the captured width `w`, since the window may be wider
    // than asked for.
    if (gtk.CaptureClient(main->GetHandle(), pixels, w, h) && w >= kWidth && h >= kHeight &&
        pixels[static_cast<size_t>(10 + 16 + 3) * w + 10 + 139] == 0xFFA0C0F0u) {
      shot = pixels;
      shotWidth = w;
      plat::PixelView view;
      // The view's rows are `stride` pixels apart, while `image` is packed at `kWidth` per row. If
      // no view is available `image` stays empty, and the test's size check fails.
      if (main_->GetWindowImage(view)) {
        for (int y = 0; y < kHeight; ++y)
          for (int x = 0; x < kWidth; ++x) image.push_back(view.pixels[y * view.stride + x]);
      }
      closing = true;
      gtk.RequestClose(main->GetHandle());
    }
    return 0;
  }

  std::vector<uint32_t> shot;
  std::vector<uint32_t> image;
  int shotWidth = 0;
  bool closing = false;

 private:
  // The widget is deleted only if AddChild fails. Once it has been added, a later failure leaves
  // it with the backdrop, so callers must not delete it.
  gCStatus Place(CWidget* widget, int32_t x, int32_t y, int32_t w, int32_t h) {
    widget->SetVisible(1, 0);
    if (const gCStatus status = main_->AddChild(widget, 0)) {
      delete widget;
      return status;
    }
    if (const gCStatus status = widget->SetPosition(x, y, 0)) return status;
    return widget->SetSize(w, h, 0);
  }

  CBackdrop* main_ = nullptr;
  CTableWidget* table_ = nullptr;
  CMLTxEdWidget* edit_ = nullptr;
};

TEST(TableEditGui, TableAndEditReachTheDisplay) {
  std::string error;
  std::unique_ptr<plat::Backend> backend = plat::CreateBackend(plat::BackendKind::Gtk, &error);
  // Without a display the test is skipped, before any global state has been set.
  if (!backend) GTEST_SKIP() << "no display: " << error;
  plat::SetActiveBackend(backend.get());
  InstallWidgetBackdrops();
  ASSERT_EQ(InitFontEngine(), 0u);
  gCArray<gCString> paths;
  const std::string file = std::string(testpaths::kDejaVuDir) + "/DejaVuSans.ttf";
  ASSERT_EQ(paths.Add(gCString(std::u16string(file.begin(), file.end()).c_str())), 0u);
  std::unique_ptr<SystemFontSource> source(SystemFontSource::CreateFromFiles(paths));
  ASSERT_TRUE(source);
  SetSystemFontSource(source.get());
  std::vector<uint32_t> shot;
  std::vector<uint32_t> image;
  int shotWidth = 0;
  {
    // The scope ends the application before the font source, the backdrop hooks and the backend it
    // used are taken away.
    TableEditApp app;
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    shot = app.shot;
    image = app.image;
    shotWidth = app.shotWidth;
  }
  SetSystemFontSource(nullptr);
  SetBackdropFactory(nullptr);
  SetWidgetBackdropFn(nullptr);
  SetKeyTakenFn(nullptr);
  plat::SetActiveBackend(nullptr);
  backend.reset();
  ASSERT_FALSE(shot.empty());
  ASSERT_EQ(image.size(), size_t(kWidth) * kHeight);
  CImage captured(kWidth, kHeight);
  uint8_t* first = nullptr;
  ASSERT_EQ(captured.LockAll(&first), 0u);
  auto* out = reinterpret_cast<uint32_t*>(first);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      out[y * kWidth + x] = shot[static_cast<size_t>(y * shotWidth + x)];
      // The backdrop's alpha byte is forced to opaque before comparing, so 0x00304050 would match
      // a captured 0xFF304050. A mismatch ends the test here, and no PNG is written.
      ASSERT_EQ(out[y * kWidth + x], image[static_cast<size_t>(y) * kWidth + x] | 0xFF000000u)
          << x << "," << y;
    }
  }
  // The background, the table's first stripe and the edit's selection.
  EXPECT_EQ(out[150 * kWidth + 5], kBackground);
  // This point, x 90 and y 13, is near the right end of the first column, clear of the short word
  // "Oil".
  EXPECT_EQ(out[(10 + 3) * kWidth + 10 + 80], 0xFFFFFFFFu);
  EXPECT_NE(out[(10 + 3) * kWidth + 160 + 140], 0xFFFFFFFFu) << "selected to the line's end";
  // The codecs are needed only for writing the PNG, so they are installed after the pixel checks.
  InstallImageCodecs();
  ASSERT_EQ(EnumerateImageCodecs(), 0u);
  gCString name;
  ASSERT_EQ(name.AssignUtf8((std::string(testpaths::kShotDir) + "/table-edit-window.png").c_str()),
            0u);
  EXPECT_EQ(SaveImageToFile(gCFRef(name), &captured, gCString(u"PNG"), DefaultImageSaveParams), 0u);
}

}  // namespace
}  // namespace tablegui
