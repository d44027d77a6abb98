#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/backbone/core/PrintManager.h"
#include "framework/image/CImage.h"
#include "platform/Backend.h"
#include "platform/Dialogs.h"
#include "platform/gtk/GtkPrinting.h"
#include "support/ScopedEnvironment.h"

namespace printgui {

constexpr uint32_t kPrintColour = 0xFF0000FFu;  // blue on paper
constexpr uint32_t kScreenColour = 0xFF406020u;

class GuiPrintEngine final : public PrintEngine {
 public:
  GuiPrintEngine(int32_t width, int32_t height) { EXPECT_EQ(display.Create(width, height), 0u); }
  CImage* DisplayImage() override { return &display; }
  // Layer -2 gives the print colour and every other layer the screen colour. A display that ends
  // in kScreenColour after blue reached the page was therefore rendered again for the screen.
  gCStatus RenderDisplay(int32_t layer) override {
    auto* pixels = reinterpret_cast<uint32_t*>(display.GetPixels());
    // Walks the image as one run of width * height 32-bit pixels, which holds only while rows have
    // no padding between them.
    for (int i = 0; i < display.GetWidth() * display.GetHeight(); ++i) {
      pixels[i] = layer == -2 ? kPrintColour : kScreenColour;
    }
    return kStatusOk;
  }
  gCString PaintingName() override { return gCString(u"Page test"); }
  float PaintingResolution() override { return resolution; }
  void EnterModal() override {}
  void LeaveModal() override {}
  plat::WindowId MainWindow() override { return window; }
  // Errors are counted instead of shown, so a failing print cannot open a message box that nobody
  // answers.
  void ShowErrorMessage(gCStatus, const gCString&) override { ++errors; }

  CImage display;
  float resolution = 72.0f;
  plat::WindowId window = 0;
  int errors = 0;
};

// A P6 picture as pdftoppm writes it.
struct Pixmap {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

// Returns false for a wrong magic, a depth other than 255, a size of zero or less, or too few
// pixel bytes. The struct may be partly filled by then, so use it only after true.
bool ReadPpm(const std::string& path, Pixmap* out) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  in >> magic >> out->width >> out->height >> maxValue;
  // Exactly one whitespace byte separates the header from the pixels. Left unread, it would shift
  // every colour channel by one.
  in.get();
  if (!in || magic != "P6" || maxValue != 255 || out->width <= 0 || out->height <= 0) return false;
  out->rgb.resize(static_cast<size_t>(out->width) * static_cast<size_t>(out->height) * 3);
  in.read(reinterpret_cast<char*>(out->rgb.data()), static_cast<std::streamsize>(out->rgb.size()));
  // A read that hits the end of the file early sets the fail bit, so a truncated picture answers
  // false.
  return static_cast<bool>(in);
}

class PrintGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    backend_ = plat::CreateBackend(plat::BackendKind::Gtk, &error);
    // A skip here keeps the test body from running, but TearDown still runs, which is why that one
    // checks backend_ for null.
    if (!backend_) GTEST_SKIP() << "no display: " << error;
    plat::SetActiveBackend(backend_.get());
  }
  void TearDown() override {
    plat::SetGtkPrintToFile("");
    // Detached here because backend_ is destroyed with the fixture, after TearDown; the active
    // pointer would otherwise outlive it.
    if (backend_) plat::SetActiveBackend(nullptr);
  }

  // Dialogs remember their settings; keep them in memory, away from the user's.
  ScopedEnvVar settings_{"GSETTINGS_BACKEND", "memory"};
  // Declared after settings_, so it is destroyed first and the settings variable outlasts the
  // backend.
  std::unique_ptr<plat::Backend> backend_;
};

TEST_F(PrintGuiTest, APageWrittenToPdfHoldsThePictureWhereThePlacementSays) {
  if (access("/usr/bin/pdftoppm", X_OK) != 0) GTEST_SKIP() << "pdftoppm is not installed";
  ScopedTempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  const std::string pdf = folder.Path() + "/page.pdf";
  plat::SetGtkPrintToFile(pdf);

  // 300 x 150 at 144 dots per inch: half a point a pixel.
  GuiPrintEngine engine(300, 150);
  engine.resolution = 144.0f;
  CDWXPrintManager printer(engine);
  ASSERT_EQ(printer.Initialise(), 0u);
  ASSERT_EQ(PrintPainting(engine, printer), 0u);
  EXPECT_EQ(engine.errors, 0);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(engine.display.GetPixels())[0], kScreenColour);

  // The page set-up the operation used when none was chosen.
  GtkPageSetup* setup = gtk_page_setup_new();
  // GTK's page width and height leave the margins out, so the placement is relative to the
  // printable area and the margins are added back when the pixels are compared.
  const double left = gtk_page_setup_get_left_margin(setup, GTK_UNIT_POINTS);
  const double top = gtk_page_setup_get_top_margin(setup, GTK_UNIT_POINTS);
  const auto width = static_cast<int32_t>(gtk_page_setup_get_page_width(setup, GTK_UNIT_POINTS));
  const auto height = static_cast<int32_t>(gtk_page_setup_get_page_height(setup, GTK_UNIT_POINTS));
  g_object_unref(setup);
  // 300 pixels at 144 per inch are 300 * 72 / 144 = 150 points, and 150 pixels are 75.
  const PrintPlacement place = PlacePrintedImage(300, 150, 144.0, 72.0, 72.0, width, height);
  ASSERT_EQ(place.width, 150);
  ASSERT_EQ(place.height, 75);

  // At 72 dots per inch one output pixel is one point, so pixel positions compare directly with
  // the placement. The quotes keep a folder path with blanks in one piece.
  const std::string command = "/usr/bin/pdftoppm -r 72 '" + pdf + "' '" + folder.Path() + "/page'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  Pixmap page;
  ASSERT_TRUE(ReadPpm(folder.Path() + "/page-1.ppm", &page));
  // The box starts inside out; if no blue pixel is found maxX stays -1, which the assertion after
  // the loops reports.
  int minX = page.width, minY = page.height, maxX = -1, maxY = -1;
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      const unsigned char* p = &page.rgb[(static_cast<size_t>(y) * page.width + x) * 3];
      // Blends with white count once blue covers about half the pixel: 60% gives (102, 102, 255)
      // and passes, 40% gives (153, 153, 255) and does not. The one-pixel tolerances below absorb
      // this.
      if (p[2] > 128 && p[0] < 128 && p[1] < 128) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
      }
    }
  }
  ASSERT_GE(maxX, 0) << "no picture on the page";
  EXPECT_NEAR(minX, left + place.x, 1.0);
  EXPECT_NEAR(minY, top + place.y, 1.0);
  // Both ends belong to the picture, hence the + 1: columns 10 to 159 are 150 wide.
  EXPECT_NEAR(maxX - minX + 1, place.width, 1.0);
  EXPECT_NEAR(maxY - minY + 1, place.height, 1.0);
}

// Cancels the first dialog that shows, noting whether it stayed above the window.
struct DialogWatch {
  void* owner = nullptr;
  bool seen = false;
  bool above = false;
  bool modal = false;
  int polls = 0;

  static gboolean Poll(gpointer data) {
    auto* watch = static_cast<DialogWatch*>(data);
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item != nullptr; item = item->next) {
      GtkWidget* window = GTK_WIDGET(item->data);
      // The main window is a visible toplevel too, so anything that is not a dialog is passed
      // over.
      if (!GTK_IS_DIALOG(window) || !gtk_widget_get_visible(window)) continue;
      watch->seen = true;
      watch->above = gtk_window_get_transient_for(GTK_WINDOW(window)) == watch->owner;
      watch->modal = gtk_window_get_modal(GTK_WINDOW(window)) != FALSE;
      // The owner and modal state are read before the response, which may tear the dialog down.
      // The loop then stops, so no list entry is touched afterwards.
      gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_CANCEL);
      break;
    }
    // Frees the list only; the windows in it belong to GTK.
    g_list_free(toplevels);
    // Give up after ten seconds rather than hang the run.
    if (watch->seen || ++watch->polls > 200) return G_SOURCE_REMOVE;
    return G_SOURCE_CONTINUE;
  }
};

TEST_F(PrintGuiTest, TheDialogOpensOverTheMainWindowAndACancelAnswersZero) {
  const plat::WindowId window = backend_->CreateWindow({"main", {40, 40, 320, 240}, true, true});
  ASSERT_NE(window, 0u);
  backend_->ShowWindow(window, true);
  ASSERT_NE(plat::GetNativeWindowLookup(), nullptr);
  DialogWatch watch;
  // The lookup turns the backend's window id into the native pointer, the form in which Poll
  // compares the dialog's transient parent.
  watch.owner = plat::GetNativeWindowLookup()(window);
  ASSERT_NE(watch.owner, nullptr);

  GuiPrintEngine engine(40, 30);
  engine.window = window;
  CDWXPrintManager printer(engine);
  ASSERT_EQ(printer.Initialise(), 0u);
  // At 50 ms a poll, the limit of 200 polls makes the ten seconds. The watch is a local, so the
  // timer has to be finished with it before the test returns.
  g_timeout_add(50, &DialogWatch::Poll, &watch);
  // A cancel is an ordinary outcome and gives the same 0 as a finished print, so the return value
  // alone does not tell the two apart.
  EXPECT_EQ(PrintPainting(engine, printer), 0u);
  EXPECT_TRUE(watch.seen);
  EXPECT_TRUE(watch.above);
  EXPECT_TRUE(watch.modal);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(engine.display.GetPixels())[0], kScreenColour);
  backend_->DestroyWindow(window);
}

}  // namespace printgui
