#include <gtest/gtest.h>

#include <cstring>

#include "framework/core/ImageCodecs.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/shell/AppClipboard.h"
#include "platform/Backend.h"

namespace {

// Text and a 3 x 2 image with alpha travel through the display's clipboard and come back; the
// image goes as a bitmap, a PNG and a TIFF, and is read back from the TIFF.
TEST(AppClipboardOnDisplay, TextAndImagesRoundTrip) {
  std::string error;
  auto backend = plat::CreateBackend(plat::BackendKind::Gtk, &error);
  if (!backend) GTEST_SKIP() << "no display: " << error;
  plat::SetActiveBackend(backend.get());
  InstallImageCodecs();
  ASSERT_EQ(EnumerateImageCodecs(), 0u);

  const gCString text(u"Kolvane \u00E9t\u00E9 \U0001F3A8");
  ASSERT_EQ(SetClipboardText(text), 0u);
  gCString back;
  ASSERT_EQ(GetClipboardText(back), 0u);
  EXPECT_EQ(back, text);

  const uint32_t pixels[6] = {0x80FF0000, 0x0000FF00, 0xFF0000FF, 0x12345678, 0xFFFFFFFF, 0};
  CImage image(3, 2);
  {
    CImNav nav(&image);
    for (int32_t y = 0; y < 2; ++y) std::memcpy(nav.RowBytes(y), pixels + 3 * y, 12);
  }
  ASSERT_EQ(SetClipboardImage(&image), 0u);
  CImage pasted;
  ASSERT_EQ(GetClipboardImage(&pasted), 0u);
  ASSERT_EQ(pasted.GetWidth(), 3);
  ASSERT_EQ(pasted.GetHeight(), 2);
  CImNav nav(&pasted);
  for (int32_t y = 0; y < 2; ++y) {
    EXPECT_EQ(std::memcmp(nav.RowBytes(y), pixels + 3 * y, 12), 0) << y;
  }
  ClearImageCodecTables();
  SetImageCodecProvider(nullptr);
  plat::SetActiveBackend(nullptr);
}

}  // namespace
