// Rich-text widgets in a real window: styled text with a selection in one, a caret in the
// other, read back from the display server and kept as a PNG for a person to look at.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/fonts/SystemFontSource.h"
#include "framework/image/CImage.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/FontEngine.h"
#include "framework/textwidgets/CRichTextWidget.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/gui/WidgetGuiSupport.h"
#include "platform/gtk/GtkBackend.h"
#include "support/TestPaths.h"

namespace richtextgui {
namespace {

// Runs an application that shows two styled text widgets in a GTK window, then checks the pixels
// the display server holds. The command-line hook builds the window and widgets, and the idle hook
// captures the window repeatedly until the lower widget's sheet colour turns up. It then copies
// the pixels, the caret's rectangle and the caret's level into public fields and asks the window
// to close. The test copies those fields out before the application is destroyed, and ends the
// display session after that.
constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 200;
constexpr uint32_t kSheet = 0xFFFCFAF4u;

// Run starts are character indices, and a run reaches to the next one's start: "paint" is 4 to 8
// and "cells" is 19 to 23. Each `\r` counts as a character, so the second line begins at 16.
CRichText Styled() {
  CRichText doc;
  EXPECT_EQ(doc.AppendText(gCString(u"Wet paint lives\rin cells that mix\rand smear.")), 0u);
  RichTextFontEntry entry;
  entry.face = gCString(u"DejaVu Sans");
  EXPECT_EQ(doc.AddFont(entry), 0u);
  RichTextStyle run;
  EXPECT_EQ(doc.AddStyle(run), 0u);
  run.start = 4;
  run.bold = 1;
  run.colour = 0xFF8A2A10u;
  EXPECT_EQ(doc.AddStyle(run), 0u);
  // Starting from a fresh style drops the bold and the colour, which would otherwise carry on from
  // index 9.
  run = RichTextStyle();
  run.start = 9;
  EXPECT_EQ(doc.AddStyle(run), 0u);
  run.start = 19;
  run.italic = 1;
  run.size = 18.0f;
  run.colour = 0xFF1B3F9Au;
  EXPECT_EQ(doc.AddStyle(run), 0u);
  run = RichTextStyle();
  run.start = 24;
  EXPECT_EQ(doc.AddStyle(run), 0u);
  return doc;
}

class RichTextApp : public CApp {
 public:
  gCStatus ProcessCommandLine(gCString) override {
    auto* root = new CBackdrop();
    root->SetBackgroundColour(0xFF40506Au);
    const gCString title(u"Kolvane rich-text widget test");
    const gCStatus status = CreateMainWindow(root, -1, kWidth, kHeight, &title, 0);
    if (status != 0) {
      // The root is still this method's to delete when the window could not be made.
      delete root;
      return status;
    }
    main_ = root;
    selection_ = Add(root, 10);
    caret_ = Add(root, 105);
    // Indices 6 and 40 fall in "paint" and "smear", so the selection crosses all three lines.
    // Caret index 21 falls inside "cells", the larger italic run.
    if (selection_ == nullptr || caret_ == nullptr) return kStatusCreateFailed;
    (void)selection_->SetSelection(40, 6, 0);  // laid out: cannot fail
    (void)caret_->SetCaretIndex(21, 0);
    caret_->TakeFocus(0);
    // A blink this slow stays in its visible quarter while the test looks.
    caret_->SetCaretBlinkPeriod(1.0e8f);
    (void)caret_->ResetCaretBlink(1, 0);
    (void)caret_->OnHeartbeat();
    root->SetReady();
    root->Invalidate(1);
    EnableIdleWork();
    return 0;
  }
  // Each pass tries one capture; `closing` stops further captures and a second close request once
  // one has succeeded.
  gCStatus OnIdle() override {
    auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
    if (main == nullptr || closing) return 0;
    auto& gtk = static_cast<plat::GtkBackend&>(*plat::ActiveBackend());
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    // The sheet's colour shows the widgets have arrived.
    if (gtk.CaptureClient(main->GetHandle(), pixels, w, h) && w >= kWidth && h >= kHeight &&
        pixels[static_cast<size_t>(180) * w + 300] == kSheet) {
      shot = pixels;
      shotWidth = w;
      caret_->GetCaretRect(caretRect);
      caretLevel = caret_->GetCaretLevel();
      closing = true;
      gtk.RequestClose(main->GetHandle());
    }
    return 0;
  }

  std::vector<uint32_t> shot;
  int shotWidth = 0;
  bool closing = false;
  IRect caretRect;
  int32_t caretLevel = -1;

 private:
  CRichTextWidget* Add(CBackdrop* root, int32_t y) {
    auto* widget = new CRichTextWidget();
    if (widget == nullptr) return nullptr;
    widget->SetVisible(1, 0);
    (void)widget->SetShadowEnabled(0, 0);
    (void)widget->SetColour(kSheet, 0);
    // AddChild comes last, so on any failure here the widget has not joined the root and can be
    // deleted.
    if (widget->SetPosition(10, y, 0) != 0 || widget->SetSize(300, 85, 0) != 0 ||
        widget->SetDocument(Styled(), 0) != 0 || root->AddChild(widget, 0) != 0) {
      delete widget;
      return nullptr;
    }
    return widget;
  }

  CBackdrop* main_ = nullptr;
  CRichTextWidget* selection_ = nullptr;
  CRichTextWidget* caret_ = nullptr;
};

TEST(RichTextWidgetGui, StyledTextSelectionAndCaretReachTheDisplay) {
  auto session = std::make_unique<widgetgui::GtkSession>();
  if (!session->Ready()) GTEST_SKIP() << "no display: " << session->error;
  gCArray<gCString> paths;
  for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf"}) {
    const std::string path = std::string(testpaths::kDejaVuDir) + "/" + name;
    ASSERT_EQ(paths.Add(gCString(std::u16string(path.begin(), path.end()).c_str())), 0u);
  }
  std::unique_ptr<SystemFontSource> fonts(SystemFontSource::CreateFromFiles(paths));
  ASSERT_TRUE(fonts);
  std::vector<uint32_t> shot;
  int shotWidth = 0;
  IRect caret;
  int32_t level = -1;
  {
    // This scope destroys the application and its widgets while the display session and the font
    // source still exist.
    RichTextApp app;
    ASSERT_EQ(InitFontEngine(), 0u);
    SetTextGamma(1.0f);
    SetSystemFontSource(fonts.get());
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    shot = app.shot;
    shotWidth = app.shotWidth;
    caret = app.caretRect;
    level = app.caretLevel;
    SetSystemFontSource(nullptr);
  }
  session.reset();
  ASSERT_FALSE(shot.empty());
  CImage captured(kWidth, kHeight);
  uint8_t* first = nullptr;
  ASSERT_EQ(captured.LockAll(&first), 0u);
  auto* out = reinterpret_cast<uint32_t*>(first);
  int64_t highlighted = 0;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      out[y * kWidth + x] = shot[static_cast<size_t>(y * shotWidth + x)];
      // Rows below 95 take in the upper widget alone, which covers 10 to 94.
      highlighted += y < 95 && out[y * kWidth + x] == 0xFF202050u;
    }
  }
  // The selection's highlight in the upper widget; the caret inverted in the lower one.
  EXPECT_GT(highlighted, 2000);
  EXPECT_EQ(level, 0);
  // The caret's rectangle is in the widget's own frame, so the widget's position (10, 105) is
  // added. The inverted sheet colour is 0xFF03050B.
  EXPECT_EQ(out[(105 + caret.top + 4) * kWidth + 10 + caret.left], kSheet ^ 0x00FFFFFFu);
  EXPECT_EQ(out[(105 + 70) * kWidth + 250], kSheet);
  widgetgui::SaveShot(captured, "rich-text-window.png");
}

}  // namespace
}  // namespace richtextgui
