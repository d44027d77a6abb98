// The push button's set-up: captions from the string table fitted to the width, the skin per
// size shared through the pool (the alternate 40-pixel skin under a name of its own), and the
// icon from a list, from an image clipped to the button, or hidden.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ControlTestSupport.h"
#include "ControlTrees.h"
#include "framework/core/PointRect.h"
#include "framework/image/CImage.h"
#include "framework/image/PixelCopy.h"
#include "ui/controls/CKV3PushButton.h"

namespace controltest {
namespace {

class PushButtons : public ControlWorld {
 protected:
  std::unique_ptr<CKV3PushButton> Attach(const ButtonTree& tree, uint32_t resourceId) {
    auto button = std::make_unique<CKV3PushButton>();
    button->SetWidget(tree.button);
    button->SetOwner(&owner_);
    button->SetControlId(tree.button->GetId());
    EXPECT_EQ(button->Attach(resourceId), 0u);
    return button;
  }
};

// The y a fitted caption takes by its final size; other sizes keep the place they had.
int32_t FittedY(float points, int32_t before) {
  switch (RoundHalfAway(points)) {
    case 9:
    case 10:
      return 6;
    case 11:
      return 5;
    case 12:
      return 4;
    case 13:
      return 3;
    default:
      return before;
  }
}

TEST_F(PushButtons, CaptionsAreFittedToTheWidthAndPlacedBySize) {
  UseStrings(
      "700 \"Short\" \"OK\"\n"
      "701 \"Medium\" \"Brush settings\"\n"
      "702 \"Long\" \"A caption far too long for any small button at all\"\n");
  struct Case {
    const char* name;
    int32_t width, height;
    uint32_t textId;
  };
  const Case cases[] = {
      {"fits", 100, 24, 700},
      {"shrinks a little", 110, 24, 701},
      {"shrinks more", 90, 24, 701},
      {"stops at 9 points", 60, 24, 702},
      {"30 high sits 3 lower", 60, 30, 702},
      {"fits, 30 high", 100, 30, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ButtonTree tree = AddButtonTree(root_, 800, 10, 10, c.width, c.height);
    auto button = Attach(tree, c.textId);
    gCString text;
    tree.caption->GetText(text);
    gCString want;
    GetAppString(&want, c.textId, 0);
    EXPECT_EQ(text, want);
    const float size = tree.caption->GetPointSize();
    const int32_t room = c.width - 6;
    EXPECT_GE(size, 9.0f);
    EXPECT_LE(size, 14.0f);
    if (size > 9.0f) {
      EXPECT_LE(tree.caption->GetWidth(), room);
    }
    const bool fitted = size < 14.0f;
    int32_t y = fitted ? FittedY(size, 4) : 4;
    if (c.height == 30) y += 3;
    EXPECT_EQ(tree.caption->GetPosition().y, y) << size;
    if (c.textId == 702) {
      EXPECT_EQ(size, 9.0f);
    }
    if (c.textId == 700) {
      EXPECT_EQ(size, 14.0f);
    }
    // One point larger would not have fitted: the fitting stops at the first size that does.
    if (fitted && size > 9.0f) {
      CTxWidget probe;
      ASSERT_EQ(probe.SetFontName(gCString(u"DejaVu Sans"), 0, 0), 0u);
      ASSERT_EQ(probe.SetPointSize(size + 1.0f, 0, 0), 0u);
      ASSERT_EQ(probe.SetText(want, 1, 0), 0u);
      EXPECT_GT(probe.GetWidth(), room);
    }
    button.reset();
    ASSERT_EQ(root_->DeleteChild(tree.button, 0), 0u);
  }
}

TEST_F(PushButtons, TheLanguageOffsetAndMissingTexts) {
  struct Case {
    const char* strings;
    uint32_t resourceId;
    int32_t y;
    const char16_t* caption;
  };
  const Case cases[] = {
      {"294 \"CaptionOffset\" \"3\"\n700 \"Ok\" \"OK\"\n", 700, 7, u"OK"},
      {"294 \"CaptionOffset\" \"0\"\n700 \"Ok\" \"OK\"\n", 700, 4, u"OK"},
      {"294 \"CaptionOffset\" \"%none\"\n700 \"Ok\" \"OK\"\n", 700, 4, u"OK"},
      // No entry for the id: the caption of the widget resource stays.
      {"294 \"CaptionOffset\" \"-2\"\n", 0, 2, u"Caption"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strings);
    UseStrings(c.strings);
    const ButtonTree tree = AddButtonTree(root_, 800, 10, 10, 100, 24);
    auto button = Attach(tree, c.resourceId);
    EXPECT_EQ(tree.caption->GetPosition().y, c.y);
    gCString text;
    tree.caption->GetText(text);
    EXPECT_EQ(text, gCString(c.caption));
    button.reset();
    ASSERT_EQ(root_->DeleteChild(tree.button, 0), 0u);
  }
}

TEST_F(PushButtons, SetCaptionFittedStartsAt14PointsEachTime) {
  const ButtonTree tree = AddButtonTree(root_, 800, 10, 10, 60, 24);
  auto button = Attach(tree, 0);
  ASSERT_EQ(button->SetCaptionFitted(gCString(u"A long caption indeed"), 0), 0u);
  EXPECT_EQ(tree.caption->GetPointSize(), 9.0f);
  EXPECT_EQ(tree.caption->GetPosition().y, 6);
  ASSERT_EQ(button->SetCaptionFitted(gCString(u"Go"), 1), 0u);
  EXPECT_EQ(tree.caption->GetPointSize(), 14.0f);
  EXPECT_EQ(tree.caption->GetPosition().y, 4);
}

TEST_F(PushButtons, EachSizeHasItsSkinSharedByName) {
  const struct {
    uint32_t id;
    uint32_t colour;
  } skins[] = {{130001, 0xFF102030u}, {130003, 0xFF203040u}, {130004, 0xFF304050u},
               {130005, 0xFF405060u}, {130006, 0xFF506070u}, {130007, 0xFF607080u},
               {130009, 0xFF708090u}};
  for (const auto& s : skins) PoolSkin(pools_, s.id, s.colour);
  struct Case {
    int32_t w, h;
    bool alternate;
    uint32_t colour;  // 0: no skin, the widget keeps its own image
  };
  const Case cases[] = {
      {100, 24, false, 0xFF102030u}, {100, 30, false, 0xFF203040u}, {30, 60, false, 0xFF304050u},
      {100, 40, false, 0xFF405060u}, {100, 40, true, 0xFF506070u},  {100, 50, false, 0xFF607080u},
      {100, 60, false, 0xFF708090u}, {100, 27, false, 0},           {40, 60, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.alternate ? " alt" : ""));
    const ButtonTree tree = AddButtonTree(root_, 800, 10, 10, c.w, c.h);
    auto button = std::make_unique<CKV3PushButton>();
    button->SetWidget(tree.button);
    button->SetAlternateSkin(c.alternate ? 1 : 0);
    ASSERT_EQ(button->Attach(0), 0u);
    EXPECT_EQ(button->GetOrientation(), c.h > c.w ? 0u : 1u);
    if (c.colour == 0) {
      EXPECT_EQ(pools_[1].FindByName(CKV3PushButton::SkinCacheName(c.w, c.h, false)), nullptr);
    } else {
      // The middle keeps the skin's colour and the ends their dark rims.
      EXPECT_EQ(ImagePixel(tree.button, c.w / 2, c.h / 2), c.colour);
      EXPECT_EQ(tree.button->GetImage(),
                pools_[1].FindByName(CKV3PushButton::SkinCacheName(c.w, c.h, c.alternate)));
    }
    button.reset();
    ASSERT_EQ(root_->DeleteChild(tree.button, 0), 0u);
  }
  // Two buttons of one size: the second finds the first one's skin by name.
  const int32_t before = pools_[1].Count();
  const ButtonTree a = AddButtonTree(root_, 801, 10, 10, 120, 30);
  const ButtonTree b = AddButtonTree(root_, 802, 10, 50, 120, 30);
  auto first = Attach(a, 0);
  auto second = Attach(b, 0);
  EXPECT_EQ(pools_[1].Count(), before + 1);
  EXPECT_EQ(a.button->GetImage(), b.button->GetImage());
  EXPECT_EQ(a.button->GetImage()->Name(), gCString(u"CKV3PushButton_120x30"));
}

// A plain 40-pixel button built first must not give its skin to an alternate one of the same
// width, nor the other way round.
TEST_F(PushButtons, TheAlternateSkinHasANameOfItsOwn) {
  PoolSkin(pools_, 130005, 0xFF405060u);
  PoolSkin(pools_, 130006, 0xFF506070u);
  for (const bool plainFirst : {true, false}) {
    SCOPED_TRACE(plainFirst ? "plain first" : "alternate first");
    for (int32_t i = pools_[1].Count() - 1; i >= 0; --i) {
      if (pools_[1].GetAt(i)->GetId() == 0) pools_[1].RemoveAt(i);
    }
    const ButtonTree plain = AddButtonTree(root_, 801, 10, 10, 100, 40);
    const ButtonTree alternate = AddButtonTree(root_, 802, 10, 60, 100, 40);
    auto p = std::make_unique<CKV3PushButton>();
    p->SetWidget(plain.button);
    auto a = std::make_unique<CKV3PushButton>();
    a->SetWidget(alternate.button);
    a->SetAlternateSkin(1);
    if (plainFirst) {
      ASSERT_EQ(p->Attach(0), 0u);
      ASSERT_EQ(a->Attach(0), 0u);
    } else {
      ASSERT_EQ(a->Attach(0), 0u);
      ASSERT_EQ(p->Attach(0), 0u);
    }
    EXPECT_EQ(ImagePixel(plain.button, 50, 20), 0xFF405060u);
    EXPECT_EQ(ImagePixel(alternate.button, 50, 20), 0xFF506070u);
    EXPECT_EQ(alternate.button->GetImage()->Name(), gCString(u"CKV3PushButton_100x40_alt"));
    EXPECT_EQ(plain.button->GetImage()->Name(), gCString(u"CKV3PushButton_100x40"));
    p.reset();
    a.reset();
    ASSERT_EQ(root_->DeleteChild(plain.button, 0), 0u);
    ASSERT_EQ(root_->DeleteChild(alternate.button, 0), 0u);
  }
}

TEST_F(PushButtons, IconsFromAListFromAClippedImageOrHidden) {
  PoolMarks(pools_, 130070, 3, 12, 10);
  auto* big = new CImage8(80, 40);
  FillImage8(*big, 200);
  big->SetId(130071);
  ASSERT_EQ(pools_[1].Add(big), 0u);

  const ButtonTree listed = AddButtonTree(root_, 801, 10, 10, 60, 24);
  auto a = Attach(listed, 130070);
  EXPECT_EQ(listed.icon->IsVisible(), 1u);
  EXPECT_EQ(listed.icon->GetImageList()->Count(), 3);
  EXPECT_EQ(listed.icon->GetWidth(), 12);
  EXPECT_EQ(listed.icon->GetHeight(), 10);
  EXPECT_EQ(listed.icon->GetFrame(), 0);
  ASSERT_EQ(a->SetIconFrame(2, 0), 0u);
  EXPECT_EQ(listed.icon->GetFrame(), 2);
  // Out of range: nothing changes.
  ASSERT_EQ(a->SetIconFrame(3, 0), 0u);
  ASSERT_EQ(a->SetIconFrame(-1, 0), 0u);
  EXPECT_EQ(listed.icon->GetFrame(), 2);

  const ButtonTree clipped = AddButtonTree(root_, 802, 10, 40, 60, 24);
  auto b = Attach(clipped, 130071);
  EXPECT_EQ(clipped.icon->IsVisible(), 1u);
  EXPECT_EQ(clipped.icon->GetWidth(), 60);
  EXPECT_EQ(clipped.icon->GetHeight(), 24);
  ASSERT_NE(clipped.icon->GetImage(), nullptr);
  EXPECT_EQ(clipped.icon->GetImage()->GetWidth(), 60);
  EXPECT_EQ(clipped.icon->GetImage()->GetPixels()[0], 200);

  const ButtonTree none = AddButtonTree(root_, 803, 10, 70, 60, 24);
  auto c = Attach(none, 0);
  EXPECT_EQ(none.icon->IsVisible(), 0u);
  // An id with neither list nor image hides the icon too.
  const ButtonTree missing = AddButtonTree(root_, 804, 10, 100, 60, 24);
  auto d = Attach(missing, 139999);
  EXPECT_EQ(missing.icon->IsVisible(), 0u);
}

// An icon drawn as a picture, dark ink on a transparent ground with a light mark inside it,
// is shown by its ink: the ink full, a half-covered edge half, the light mark and the ground
// clear. By the depth rule alone (the mean of red, green and blue) the ink would cover a fifth
// and the button look greyed.
TEST_F(PushButtons, APictureIconShowsItsInkFull) {
  constexpr uint32_t kPicture = 130072;
  const uint32_t pixels[4] = {0x00000000u, 0xFF2E3440u, 0x802E3440u, 0xFFFFFFFFu};
  auto* picture = new CImage(4, 1);
  ASSERT_NE(picture->GetPixels(), nullptr);
  for (int i = 0; i < 4; ++i) reinterpret_cast<uint32_t*>(picture->GetPixels())[i] = pixels[i];
  picture->SetId(kPicture);
  ASSERT_EQ(pools_[1].Add(picture), 0u);
  // The 8-bit copy the resource file gives of it, by the depth rule.
  auto* byRule = new CImage8(4, 1);
  ASSERT_EQ(ConvertImage(byRule, picture), 0u);
  byRule->SetId(kPicture);
  ASSERT_EQ(pools_[1].Add(byRule), 0u);
  const ButtonTree tree = AddButtonTree(root_, 805, 10, 130, 60, 24);
  auto button = Attach(tree, kPicture);
  ASSERT_NE(tree.icon->GetImage(), nullptr);
  const uint8_t* cover = tree.icon->GetImage()->GetPixels();
  EXPECT_EQ(cover[0], 0);
  EXPECT_EQ(cover[1], 255);
  EXPECT_NEAR(cover[2], 128, 1);
  EXPECT_EQ(cover[3], 0);
}

TEST_F(PushButtons, WithoutAHighlightOnlyTheToolTipBeats) {
  const ButtonTree tree = AddButtonTree(root_, 801, 10, 10, 60, 24, u"Plain", false);
  auto button = Attach(tree, 0);
  EXPECT_EQ(button->GetHighlight(), nullptr);
  EXPECT_EQ(tree.button->GetAttachment(0), nullptr);
  PointAt(20, 20);
  ASSERT_EQ(root_->Heartbeat(), 0u);
  Advance(300);
  ASSERT_EQ(root_->Heartbeat(), 0u);
  EXPECT_TRUE(owner_.heard.empty());
}

}  // namespace
}  // namespace controltest
