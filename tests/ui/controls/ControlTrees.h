#pragma once
// Widget trees of the controls made in the test, and skins and lists of our own in the pools,
// each skin a plain colour so that the one a widget shows can be told from a pixel.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/image/CImage.h"
#include "framework/image/gCImageList.h"
#include "framework/shell/CResourcePool.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CMaskWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"

namespace controltest {

inline void FillImage(CImage& image, uint32_t colour) {
  auto* p = reinterpret_cast<uint32_t*>(image.GetPixels());
  const int64_t stride = image.GetStride() / 4;
  for (int32_t y = 0; y < image.GetHeight(); ++y)
    for (int32_t x = 0; x < image.GetWidth(); ++x) p[y * stride + x] = colour;
}

inline void FillImage8(CImage8& image, uint8_t value) {
  for (int32_t y = 0; y < image.GetHeight(); ++y)
    std::memset(image.GetPixels() + y * image.GetStride(), value,
                static_cast<size_t>(image.GetWidth()));
}

// A 32-bit skin of the id in image pool 1: `colour` with darker ends 4 pixels wide, the way a
// button's rounded ends stay when it is resampled.
inline CImage* PoolSkin(CResourcePool* pools, uint32_t id, uint32_t colour, int32_t w = 30,
                        int32_t h = 24) {
  auto* skin = new CImage(w, h);
  FillImage(*skin, colour);
  auto* p = reinterpret_cast<uint32_t*>(skin->GetPixels());
  const int64_t stride = skin->GetStride() / 4;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < 4; ++x) {
      p[y * stride + x] = 0xFF202020u;
      p[y * stride + w - 1 - x] = 0xFF202020u;
    }
  }
  skin->SetId(id);
  EXPECT_EQ(pools[1].Add(skin), 0u);
  return skin;
}

// An 8-bit image list of the id in list pool 0 with `count` frames of w x h, frame i filled
// with 40 * (i + 1).
inline gCImageList8* PoolMarks(CResourcePool* pools, uint32_t id, int32_t count, int32_t w,
                               int32_t h) {
  auto* list = new gCImageList8();
  list->SetId(id);
  for (int32_t i = 0; i < count; ++i) {
    auto* frame = new CImage8(w, h);
    FillImage8(*frame, static_cast<uint8_t>(40 * (i + 1)));
    EXPECT_EQ(list->AddImage(frame), 0u);
  }
  EXPECT_EQ(pools[0].Add(list), 0u);
  return list;
}

inline CTxWidget* AddLabel(CWidget* parent, uint32_t id, int32_t x, int32_t y, float points,
                           const char16_t* text) {
  auto* label = new CTxWidget();
  label->SetId(id);
  EXPECT_EQ(label->SetFontName(gCString(u"DejaVu Sans"), 0, 0), 0u);
  EXPECT_EQ(label->SetPointSize(points, 0, 0), 0u);
  EXPECT_EQ(label->SetColour(0xFF101010u, 0), 0u);
  EXPECT_EQ(label->SetText(gCString(text), 1, 0), 0u);
  EXPECT_EQ(label->SetPosition(x, y, 0), 0u);
  label->SetVisible(1, 0);
  EXPECT_EQ(parent->AddChild(label, 0), 0u);
  return label;
}

// A push button's widget: an image widget with a highlight in front, a caption at (3, 4) in
// 14-point DejaVu Sans and an icon child.
struct ButtonTree {
  CImWidget* button = nullptr;
  CTxWidget* caption = nullptr;
  CMaskWidget* icon = nullptr;
};

inline ButtonTree AddButtonTree(CWidget* parent, uint32_t id, int32_t x, int32_t y, int32_t w,
                                int32_t h, const char16_t* caption = u"Caption",
                                bool highlight = true) {
  ButtonTree tree;
  tree.button = new CImWidget();
  tree.button->SetId(id);
  EXPECT_EQ(tree.button->SetPosition(x, y, 0), 0u);
  EXPECT_EQ(tree.button->SetSize(w, h, 0), 0u);
  tree.button->SetVisible(1, 0);
  tree.button->SetClickThreshold(1);
  tree.button->SetEventMask(widget_event::kLeftButton | widget_event::kRightButton, 1);
  EXPECT_EQ(parent->AddChild(tree.button, 0), 0u);
  tree.icon = new CMaskWidget();
  tree.icon->SetId(130303);
  EXPECT_EQ(tree.icon->SetPosition(4, 4, 0), 0u);
  EXPECT_EQ(tree.icon->SetSize(16, 16, 0), 0u);
  tree.icon->SetVisible(1, 0);
  // Decorations take no pointer: the button under them stays the widget under the pointer.
  tree.icon->SetActive(0);
  EXPECT_EQ(tree.icon->SetColour(0xFF304050u, 0), 0u);
  EXPECT_EQ(tree.button->AddChild(tree.icon, 0), 0u);
  tree.caption = AddLabel(tree.button, 130301, 3, 4, 14.0f, caption);
  tree.caption->SetActive(0);
  if (highlight) {
    auto* glow = new CWidgetEffectGradient();
    glow->Gradient().SetStopColour(0, 0xFFFFFFFFu);
    glow->Gradient().SetStopColour(1, 0xFFFFFFFFu);
    EXPECT_EQ(tree.button->SetEffectFront(glow, 0, 0), 0u);
  }
  return tree;
}

// The colour the widget's own image shows at a point, 0 without an image.
inline uint32_t ImagePixel(CImWidget* widget, int32_t x, int32_t y) {
  CImage* image = widget->GetImage();
  if (image == nullptr || image->GetPixels() == nullptr) return 0;
  return reinterpret_cast<const uint32_t*>(image->GetPixels() + y * image->GetStride())[x];
}

}  // namespace controltest
