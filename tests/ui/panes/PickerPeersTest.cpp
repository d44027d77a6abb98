// The benchmark's bare loops paint what the pickers paint, so each ratio there compares the
// same work.
#include <gtest/gtest.h>

#include <vector>

#include "bench/PickerPeers.h"
#include "framework/core/CColourValue.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "ui/controls/CDiamondPicker.h"
#include "ui/controls/DiamondGeometry.h"
#include "ui/panes/PreciseColourDrawing.h"

namespace peertest {

// Returns the pixels row after row without the padding a stride may add, so comparing two vectors
// checks both the pixel count and every channel, alpha included.
std::vector<uint32_t> Pixels(CImage* image) {
  // GetPixels is read as plain 32-bit pixels below, so a compressed image has to be unpacked
  // first.
  if (image->IsCompressed()) {
    EXPECT_EQ(image->Decompress(), 0u);
  }
  std::vector<uint32_t> out;
  const auto* p = reinterpret_cast<const uint32_t*>(image->GetPixels());
  // The stride is in bytes; divided by 4 it steps in whole pixels.
  const int64_t stride = image->GetStride() / 4;
  for (int32_t y = 0; y < image->GetHeight(); ++y)
    for (int32_t x = 0; x < image->GetWidth(); ++x) out.push_back(p[y * stride + x]);
  return out;
}

TEST(PickerPeers, DiamondAndRingMatchThePicker) {
  for (int32_t size : {60, 200}) {
    SCOPED_TRACE(size);
    CWidget parent;
    (void)parent.SetSize(size, size, 0);
    CDiamondPicker picker;
    ASSERT_EQ(picker.Create(&parent, {0, 0, size, size}, nullptr), 0u);
    ASSERT_EQ(picker.DrawDiamond(0.37f), 0u);
    CImage* diamond = picker.GetDiamond()->GetImage();
    std::vector<uint32_t> peer;
    // The peer takes its size and reach from the picker, so both paint the same geometry.
    pickerpeer::Diamond(peer, diamond->GetWidth(), diamond->GetHeight(), 0.37f, picker.GetReach());
    EXPECT_EQ(Pixels(diamond), peer);
    CImage* ring = picker.GetRing()->GetImage();
    // The vector still holds the diamond here, so Ring must replace its contents, not append, for
    // the comparison to hold.
    pickerpeer::Ring(peer, ring->GetWidth(), ring->GetHeight(), 1.0f, 9.0f / 12.0f);
    EXPECT_EQ(Pixels(ring), peer);
    (void)parent.DeleteAllChildren(0);
  }
}

TEST(PickerPeers, FieldAndStripMatchThePane) {
  constexpr int32_t w = 21, h = 11;
  CColourValue c;
  c.SetHLS(0.6f, 0.4f, 0.7f);
  std::vector<uint32_t> peer;
  for (uint32_t mode = 0; mode < 6; ++mode) {
    // The painter writes into a buffer that must already hold 21 * 11 = 231 pixels; passing w as
    // the stride leaves no padding, so it compares directly with the peer.
    std::vector<uint32_t> drawn(w * h, 0xFF000000u);
    PaintColourField(drawn.data(), w, h, w, mode, c);
    pickerpeer::Field(peer, w, h, mode, c.hue);
    EXPECT_EQ(drawn, peer) << "field mode " << mode;
  }
  for (uint32_t mode = 0; mode < 3; ++mode) {
    std::vector<uint32_t> drawn(3 * h, 0xFF000000u);
    PaintColourStrip(drawn.data(), 3, h, 3, mode, c);
    pickerpeer::Strip(peer, 3, h, mode, c.hue, c.lightness, c.saturation);
    EXPECT_EQ(drawn, peer) << "strip mode " << mode;
  }
}

}  // namespace peertest
