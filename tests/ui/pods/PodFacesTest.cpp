// The pods' faces: skins shared by size, fitted captions, the tool size and icon, the refs
// count, the water glass and the tracing thumbnail.
#include "PodWorld.h"

namespace {

using podtest::PodWorld;

class PodFaces : public PodWorld {};

TEST_F(PodFaces, PodsOfOneSizeShareOneSkinAndThirtyPixelPodsTakeTheOther) {
  PoolImage(pod_id::kSkin, 30, 30, 0xFF606060u);
  PoolImage(pod_id::kSkin30, 30, 30, 0xFFA0A0A0u);
  Build();
  auto* settings = dynamic_cast<CImWidget*>(PodWidget(pod_id::kSettings));
  auto* stencils = dynamic_cast<CImWidget*>(PodWidget(pod_id::kStencils));
  auto* menu = dynamic_cast<CImWidget*>(PodWidget(pod_id::kMenu));
  ASSERT_NE(settings->GetImage(), nullptr);
  EXPECT_EQ(settings->GetImage(), stencils->GetImage());
  EXPECT_EQ(settings->GetImage()->Name(), gCString(u"CKV4Pod_64x34"));
  ASSERT_NE(menu->GetImage(), nullptr);
  EXPECT_EQ(menu->GetImage()->Name(), gCString(u"CKV4Pod_60x30"));
  // Each from its own skin: the middle pixel carries the skin's grey.
  auto middle = [](CImage* image) {
    const auto* px = reinterpret_cast<const uint32_t*>(image->GetPixels());
    return px[(image->GetHeight() / 2) * (image->GetStride() / 4) + image->GetWidth() / 2];
  };
  EXPECT_EQ(middle(settings->GetImage()), 0xFF606060u);
  EXPECT_EQ(middle(menu->GetImage()), 0xFFA0A0A0u);
  EXPECT_EQ(CKV3Pod::SkinFor(30), pod_id::kSkin30);
  EXPECT_EQ(CKV3Pod::SkinFor(31), pod_id::kSkin);
}

TEST_F(PodFaces, CaptionsThatFitSitAtTwoAndOthersStopAtNinePointsOrTwelveSteps) {
  UseStrings(
      "109022 \"s\" \"Set\"\n"
      "109020 \"t\" \"A caption much too long for any pod at all\"\n");
  Build(true);
  auto* fits = pods_->FindPod(pod_id::kSettings)->GetCaption();
  ASSERT_NE(fits, nullptr);
  EXPECT_EQ(fits->GetPointSize(), 14.0f);
  EXPECT_EQ(fits->GetPosition().y, 2);
  auto* never = pods_->FindPod(pod_id::kStencils)->GetCaption();
  // From 14 points, 12 half-point steps would reach 8: it stops at 9, placed at 4.
  EXPECT_EQ(never->GetPointSize(), 9.0f);
  EXPECT_EQ(never->GetPosition().y, 4);
  // From 20 points the twelve steps run out first, at 14: placed at 2.
  CTxWidget big;
  big.SetSizeToText(1);
  (void)big.SetPointSize(20.0f, 0, 0);
  (void)big.SetText(gCString(u"A caption much too long for any pod at all"), 1, 0);
  CKV3Pod::FitCaption(&big, 60);
  EXPECT_EQ(big.GetPointSize(), 14.0f);
  EXPECT_EQ(big.GetPosition().y, 2);
}

TEST_F(PodFaces, TheToolSizeShowsAsAWholePercentOfAtLeastOne) {
  Build();
  auto* tool = dynamic_cast<CKV3ToolPod*>(pods_->FindPod(pod_id::kTool));
  auto* text = dynamic_cast<CTxWidget*>(tool->GetFace());
  ASSERT_NE(text, nullptr);
  struct Case {
    float size;
    const char16_t* shown;
  };
  const Case cases[] = {
      {0.004f, u"1%"}, {0.5f, u"50%"}, {0.0f, u"1%"}, {1.0f, u"100%"}, {0.125f, u"13%"}};
  for (const Case& c : cases) {
    ASSERT_EQ(tool->SetSizeText(c.size, 0), 0u);
    gCString shown;
    text->GetText(shown);
    EXPECT_EQ(shown, gCString(c.shown)) << c.size;
  }
  // -1 asks the engine; the engine's record comes back through 0xFF000025 with the flag.
  engine_.toolSize = 0.27f;
  ASSERT_EQ(tool->SetSizeText(-1.0f, 0), 0u);
  gCString asked;
  text->GetText(asked);
  EXPECT_EQ(asked, gCString(u"27%"));
  float told = 0.75f;  // a set carries the bare size
  (void)pods_->HandleMessage(pod_msg::kToolSize, 0, reinterpret_cast<uintptr_t>(&told), 1);
  text->GetText(asked);
  EXPECT_EQ(asked, gCString(u"75%"));
}

TEST_F(PodFaces, TheToolIconFollowsTheToolButRotateAndScaleKeepIt) {
  PoolImage(150500, 32, 32, 0xFF102030u);  // oil brush
  PoolImage(150505, 32, 32, 0xFF405060u);  // pencil
  Build();
  auto* tool = dynamic_cast<CKV3ToolPod*>(pods_->FindPod(pod_id::kTool));
  auto* icon = dynamic_cast<CImWidget*>(PodWidget(pod_id::kTool)->FindChildById(pod_id::kToolIcon));
  auto pixel = [icon] {
    return reinterpret_cast<const uint32_t*>(icon->GetImage()->GetPixels())[0];
  };
  ASSERT_NE(icon->GetImage(), nullptr);  // the current tool 4900 is the oil brush
  EXPECT_EQ(pixel(), 0xFF102030u);
  EXPECT_EQ(tool->SetToolIcon(0xB2DFA070u), 0u);  // pencil
  EXPECT_EQ(pixel(), 0xFF405060u);
  for (uint32_t keeps : {0xB2DFA081u, 0xB2DFA082u}) {
    EXPECT_EQ(tool->SetToolIcon(keeps), 6u);
    EXPECT_EQ(pixel(), 0xFF405060u);
  }
  EXPECT_EQ(CKV3ToolPod::ToolIconFor(0xB2DFA075u), 150510u);  // pastel and chalk share one
  EXPECT_EQ(CKV3ToolPod::ToolIconFor(0xB2DFA078u), 150510u);
  EXPECT_EQ(CKV3ToolPod::ToolIconFor(0xB2DFA083u), 150523u);
  // The tool-changed notice names the tool by id: 4900 is the oil brush.
  (void)pods_->HandleMessage(pod_msg::kToolChanged, 0, 4900, 1);
  EXPECT_EQ(pixel(), 0xFF102030u);
}

TEST_F(PodFaces, TheRefsCaptionCountsTheReferenceImages) {
  const gCString singular(u"Reference"), plural(u"References"), missing(u"%%Missing");
  struct Case {
    int32_t count;
    const gCString* singular;
    const gCString* plural;
    const char16_t* text;
  };
  const Case cases[] = {
      {-1, &singular, &plural, u"References"},  // no reference manager
      {0, &singular, &plural, u"References"},
      {1, &singular, &plural, u"1 Reference"},
      {3, &singular, &plural, u"3 References"},
      {3, &singular, &missing, u"3"},
      {1, &missing, &plural, u"1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CKV3RefsPod::CaptionFor(c.count, *c.singular, *c.plural), gCString(c.text))
        << c.count;
}

TEST_F(PodFaces, EveryCleanMixesEightyOf256IntoTheWaterAndAResetMakesItWhite) {
  Build();
  auto* glass = dynamic_cast<CKV3GlassPod*>(pods_->FindPod(pod_id::kGlass));
  ASSERT_NE(glass->GetFace(), nullptr);
  EXPECT_EQ(glass->GetWaterColour(), 0xFFFFFFFFu);
  engine_.colour = 0xFF000000u;  // black into white water
  (void)pods_->HandleMessage(pod_msg::kCleanBrush, 0, 0, 1);
  // 255 + ((0 - 255 + 1) x 80) / 256 = 255 - 79 (truncated toward zero) = 176.
  EXPECT_EQ(glass->GetWaterColour(), 0xFFB0B0B0u);
  (void)pods_->HandleMessage(pod_msg::kCleanBrush, 0, 0, 1);
  // 176 + (-175 x 80) / 256 = 176 - 54 = 122.
  EXPECT_EQ(glass->GetWaterColour(), 0xFF7A7A7Au);
  struct Channel {
    uint32_t present, added, mixed;
  };
  const Channel table[] = {
      {0, 255, 80}, {255, 255, 255}, {100, 101, 100}, {10, 0, 8}};  // -2.8 truncates to -2, not -3
  for (const Channel& c : table)
    EXPECT_EQ(CKV3GlassPod::MixChannel(c.present, c.added), c.mixed) << c.present << " " << c.added;
  // The glass check that shows the pod again puts clean water in.
  engine_.supportsClean = 0;
  (void)pods_->HandleMessage(pod_msg::kToolNotice, 0, 0, 1);
  engine_.supportsClean = 1;
  (void)pods_->HandleMessage(pod_msg::kToolNotice, 0, 0, 1);
  EXPECT_EQ(glass->GetWaterColour(), 0xFFFFFFFFu);
}

TEST_F(PodFaces, TheTracePodShowsTheDefaultPictureOrItsFill) {
  Build();
  auto* trace = dynamic_cast<CKV3TracePod*>(pods_->FindPod(pod_id::kTrace));
  auto* face = dynamic_cast<CImWidget*>(trace->GetFace());
  ASSERT_NE(face, nullptr);
  ASSERT_NE(face->GetImage(), nullptr);
  auto first = [face] {
    (void)face->DecompressImage();
    return reinterpret_cast<const uint32_t*>(face->GetImage()->GetPixels())[0];
  };
  // Without the picture the face is filled with the light grey.
  ASSERT_EQ(trace->SetTracingThumbnail(nullptr), 0u);
  EXPECT_EQ(first(), 0xFFFAFAFAu);
  EXPECT_EQ(face->GetPosition().y, 3);
  PoolImage(pod_id::kDefaultTracing, 40, 26, 0xFF20A040u);
  ASSERT_EQ(trace->SetTracingThumbnail(nullptr), 0u);
  EXPECT_EQ(face->GetWidth(), 40);
  EXPECT_EQ(face->GetHeight(), 26);
  EXPECT_EQ(first(), 0xFF20A040u);
  // A tracing image twice as wide as high fills the face's width, centred, clear above it.
  CImage tracing(100, 50);
  const uint32_t red = 0xFFFF0000u;
  CImNav(&tracing).Fill(&red);
  ASSERT_EQ(trace->SetTracingThumbnail(&tracing), 0u);
  EXPECT_EQ(first(), 0x00000000u);
  const auto* px = reinterpret_cast<const uint32_t*>(face->GetImage()->GetPixels());
  const int64_t stride = face->GetImage()->GetStride() / 4;
  EXPECT_EQ(px[13 * stride + 20], red);
  // The clear notice brings the default picture back, whatever its sender left in b.
  for (const uint64_t leftover : {uint64_t{0}, uint64_t{1}, ~uint64_t{0}}) {
    ASSERT_EQ(trace->SetTracingThumbnail(&tracing), 0u);
    EXPECT_EQ(pods_->HandleMessage(pod_msg::kTracingCleared, 0, leftover, 1), 0);
    EXPECT_EQ(first(), 0xFF20A040u) << leftover;
  }
}

TEST_F(PodFaces, TheMenuPodCentresItsPairAndWidensToHoldIt) {
  Build();
  CWidget* pod = PodWidget(pod_id::kMenu);
  CWidget* left = pod->FindChildById(pod_id::kMenuLeft);
  CWidget* right = pod->FindChildById(pod_id::kMenuRight);
  // 20 + 24 + 5 = 49 fits 60 - 10: margin (60 - 49) / 2 = 5.
  EXPECT_EQ(pod->GetWidth(), 60);
  EXPECT_EQ(left->GetPosition().x, 5);
  EXPECT_EQ(right->GetPosition().x, 60 - 5 - 24);
  (void)right->SetWidth(60, 0);
  ASSERT_EQ(pods_->FindPod(pod_id::kMenu)->RefreshFace(0), 0u);
  EXPECT_EQ(pod->GetWidth(), 20 + 60 + 5 + 10);
  EXPECT_EQ(left->GetPosition().x, 5);
}

}  // namespace
