#pragma once
// What the widget display tests share: a GTK session with the toolkit's backdrops, and the
// read-back kept as a PNG beside the test program for a person to look at.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFPath.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/widgets/CBackdrop.h"
#include "platform/Backend.h"
#include "support/TestPaths.h"

namespace widgetgui {

// The GTK backend made active with the toolkit's backdrops installed, undone at the end.
class GtkSession {
 public:
  GtkSession() {
    backend_ = plat::CreateBackend(plat::BackendKind::Gtk, &error);
    if (!backend_) return;
    plat::SetActiveBackend(backend_.get());
    InstallWidgetBackdrops();
  }
  ~GtkSession() {
    if (!backend_) return;
    SetBackdropFactory(nullptr);
    SetWidgetBackdropFn(nullptr);
    SetKeyTakenFn(nullptr);
    plat::SetActiveBackend(nullptr);
  }
  GtkSession(const GtkSession&) = delete;
  GtkSession& operator=(const GtkSession&) = delete;
  bool Ready() const { return backend_ != nullptr; }
  std::string error;

 private:
  std::unique_ptr<plat::Backend> backend_;
};

inline void SaveShot(CImage& image, const char* file) {
  const std::string path = std::string(testpaths::kShotDir) + "/" + file;
  InstallImageCodecs();
  ASSERT_EQ(EnumerateImageCodecs(), 0u);
  gCString name;
  ASSERT_EQ(name.AssignUtf8(path.c_str()), 0u);
  EXPECT_EQ(SaveImageToFile(gCFRef(name), &image, gCString(u"PNG"), DefaultImageSaveParams), 0u);
}

// A window's client pixels, as the display server gave them back, kept as a PNG.
inline void SaveClientShot(const std::vector<uint32_t>& pixels, int w, int h, const char* file) {
  if (pixels.empty()) return;
  CImage image(w, h);
  CImNav out(&image);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) out.Row(y)[x] = pixels[static_cast<size_t>(y * w + x)];
  out.Release();
  SaveShot(image, file);
}

}  // namespace widgetgui
