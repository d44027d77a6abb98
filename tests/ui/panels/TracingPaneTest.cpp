// The tracing panel against a tracing manager that keeps a picture, its visibility, scale mode
// and opacity: the thumbnail fitted without growing, the slider enabled only with a picture,
// the transform button only in the free scale modes, and the commands its controls send.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/core/gCCmdTarget.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/controls/ControlMessages.h"
#include "ui/panels/CKV3TracingPane.h"
#include "ui/panels/PanelIds.h"
#include "ui/panes/DialogTestSupport.h"

namespace tracingpanetest {
namespace {

namespace ids = tracing_pane_ids;

// Message arguments travel as 64-bit integers, so an address goes through as its number. The
// object behind it has to stay alive until the call returns, since the receiver reads or writes
// through it.
uint64_t T(const void* p) { return reinterpret_cast<uint64_t>(p); }

class TracingManager : public gCCmdTarget {
 public:
  // Answers a query by writing through `b`, so `b` must point at storage of the type that id
  // expects. The id is recorded before the null check, so `heard` also holds messages that were
  // given no place to answer.
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) override {
    heard.push_back(id);
    if (b == 0) return 0;
    switch (id) {
      // Lends the raw pointer and keeps ownership. Without a picture the answer is null.
      case 0xFF00002Bu:
        *reinterpret_cast<CImage**>(b) = picture.get();
        return 0;
      case 0xFF000029u:
        *reinterpret_cast<int32_t*>(b) = shown;
        return 0;
      case 0xFF00002Du:
        *reinterpret_cast<uint32_t*>(b) = mode;
        return 0;
      case 0xFF00002Eu:
        *reinterpret_cast<float*>(b) = opacity;
        return 0;
      case 0xFF00113Au:
        // A transform message with flag 0 is heard but not counted as a command.
        if (flag != 0) transforms.push_back(*reinterpret_cast<uint32_t*>(b));
        return 0;
      default:
        return 0;
    }
  }
  // Replacing the picture frees the one before, which ends the life of pointers lent out earlier.
  void Picture(int32_t w, int32_t h, uint32_t colour) {
    picture = std::make_unique<CImage>(w, h);
    auto* p = reinterpret_cast<uint32_t*>(picture->GetPixels());
    // Fills whole rows at the stored row length, which may be wider than `w`. The product is taken
    // in 64 bits so that a large picture cannot overflow it.
    for (int64_t i = 0; i < int64_t{picture->GetPixelsPerRow()} * h; ++i) p[i] = colour;
  }
  std::unique_ptr<CImage> picture;
  int32_t shown = 1;
  uint32_t mode = 0;
  float opacity = 0.6f;
  std::vector<uint32_t> heard;
  std::vector<uint32_t> transforms;
};

class TracingHost : public dialogtest::DialogHost {
 public:
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override {
    // Non-null parameters are read as a float whatever the id, so `value` has a meaning just for
    // commands that carry one. -1 marks a command without parameters.
    sent.push_back({id, parameters != nullptr ? *static_cast<const float*>(parameters) : -1.0f,
                    sender != nullptr});
    return DialogHost::HandleCommand(id, parameters, sender);
  }
  // Keeps the error for the test to examine and does not pass it on to the base host.
  void ShowErrorMessage(gCStatus code, const gCString& text) override {
    errors.push_back({code, text.Text()});
  }
  struct Sent {
    uint32_t id;
    float value;
    bool hadSender;
  };
  std::vector<Sent> sent;
  std::vector<std::pair<gCStatus, std::u16string>> errors;
};

// A tracing panel whose content tree loses the widgets of `missing` as it loads.
class TrimmedTracingPane : public CKV3TracingPane {
 public:
  // Has to be filled before the pane is created, because the tree is trimmed while it loads.
  std::vector<uint32_t> missing;

 protected:
  // The base loads the tree first and the unwanted widgets are then deleted through their parents,
  // so the pane meets a tree that never had them. Trees other than the content pass unchanged, and
  // an id not found is skipped.
  CWidget* LoadWidget(uint32_t id) override {
    CWidget* tree = CKV3TracingPane::LoadWidget(id);
    if (tree == nullptr || id != contentId) return tree;
    for (uint32_t gone : missing)
      if (CWidget* child = tree->FindChildById(gone))
        if (CWidget* parent = child->GetParent()) (void)parent->DeleteChild(child, 0);
    return tree;
  }
};

class TracingWorld : public dialogtest::DialogWorld {
 public:
  // The host and the manager are in place before a pane opens, because opening already reads the
  // picture, mode and opacity.
  void SetUp() override {
    DialogWorld::SetUp();
    SetUiHost(&host_);
    SetEngineCommandTarget(&tracing_);
  }
  void TearDown() override {
    // The pane goes first, while the manager it talks to is still registered.
    pane_.reset();
    SetEngineCommandTarget(nullptr);
    DialogWorld::TearDown();
  }
  // A failed Open is recorded but the pane is still kept and returned; null comes back just when
  // none could be made. The pointer is good until the next OpenPane or TearDown.
  template <typename Pane = CKV3TracingPane>
  Pane* OpenPane() {
    auto pane = Make<Pane>();
    EXPECT_TRUE(pane);
    if (!pane) return nullptr;
    EXPECT_EQ(pane->Open(0, 0, 0, nullptr), 0u);
    Pane* raw = pane.get();
    // The previous pane is destroyed here, after the new one has opened, so in a loop two panes
    // exist for a moment.
    pane_ = std::move(pane);
    return raw;
  }
  CImWidget* Thumb() {
    return dynamic_cast<CImWidget*>(pane_->GetContentWidget()->FindChildById(ids::kThumbnail));
  }
  // Rows are stepped by the stored row length, not the width: with 140 pixels a row, (70, 50) is
  // pixel 50 * 140 + 70 = 7070. The caller keeps x and y inside the image.
  uint32_t ThumbAt(int32_t x, int32_t y) {
    CImage* image = Thumb()->GetImage();
    return reinterpret_cast<const uint32_t*>(image->GetPixels())[y * image->GetPixelsPerRow() + x];
  }

  TracingManager tracing_;
  TracingHost host_;
  std::unique_ptr<CKV3TracingPane> pane_;
};

TEST_F(TracingWorld, WithoutAPictureTheThumbnailIsBlankAndTheSliderOff) {
  OpenPane();
  ASSERT_NE(Thumb(), nullptr);
  const int32_t w = Thumb()->GetWidth(), h = Thumb()->GetHeight();
  // Sampling each seventh pixel gives 20 x 15 = 300 points on a 140 x 100 thumbnail.
  for (int32_t y = 0; y < h; y += 7)
    for (int32_t x = 0; x < w; x += 7) ASSERT_EQ(ThumbAt(x, y), 0xFFE6E6E6u) << x << "," << y;
  ASSERT_NE(pane_->GetSlider(), nullptr);
  EXPECT_EQ(pane_->GetSlider()->IsEnabled(), 0u);
}

TEST_F(TracingWorld, APictureIsFittedCentredAndNeverEnlarged) {
  const struct {
    int32_t w, h;
    // Right and bottom are exclusive. The scale is the smallest of 140 / w, 100 / h and 1: 400 x
    // 100 takes 0.35 and becomes 140 x 35, with its top at 32.5 cut to 32. For 50 x 30 the limit
    // of 1 holds, leaving margins of 45 and 35.
    IRect drawn;  // in the 140 x 100 thumbnail
  } cases[] = {
      {400, 100, {0, 32, 140, 67}}, {50, 30, {45, 35, 95, 65}}, {100, 400, {57, 0, 82, 100}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    tracing_.Picture(c.w, c.h, 0xFF2060A0u);
    OpenPane();
    ASSERT_EQ(Thumb()->GetWidth(), 140);
    ASSERT_EQ(Thumb()->GetHeight(), 100);
    EXPECT_EQ(ThumbAt((c.drawn.left + c.drawn.right) / 2, (c.drawn.top + c.drawn.bottom) / 2),
              0xFF2060A0u);
    EXPECT_EQ(ThumbAt(c.drawn.left + 1, c.drawn.top + 1), 0xFF2060A0u);
    EXPECT_EQ(ThumbAt(c.drawn.right - 2, c.drawn.bottom - 2), 0xFF2060A0u);
    // A side is probed just where the picture leaves a margin; otherwise the probe would fall
    // outside the thumbnail.
    if (c.drawn.top > 0) {
      EXPECT_EQ(ThumbAt(c.drawn.left + 1, c.drawn.top - 1), 0xFFE6E6E6u);
    }
    if (c.drawn.left > 0) {
      EXPECT_EQ(ThumbAt(c.drawn.left - 1, c.drawn.top + 1), 0xFFE6E6E6u);
    }
    if (c.drawn.bottom < 100) {
      EXPECT_EQ(ThumbAt(c.drawn.left + 1, c.drawn.bottom), 0xFFE6E6E6u);
    }
    EXPECT_EQ(pane_->GetSlider()->IsEnabled(), 1u);
    float shown = 0.0f;
    (void)pane_->GetSlider()->HandleMessage(control_msg::kValue, 0, T(&shown), 0);
    // 0.6 is the manager's opacity, so the slider took its value from there at opening.
    EXPECT_FLOAT_EQ(shown, 0.6f);
  }
  // The picture taken away: the notice clears the thumbnail and turns the slider off.
  tracing_.picture.reset();
  EXPECT_EQ(pane_->OnPaneMessage(0xFF00002Cu, 0, 0, 1), 0);
  // The last picture covered x 57 to 82, so this point was coloured until the notice came.
  EXPECT_EQ(ThumbAt(70, 50), 0xFFE6E6E6u);
  EXPECT_EQ(pane_->GetSlider()->IsEnabled(), 0u);
  // A clear names no picture, whatever its sender left in b.
  for (const uint64_t leftover : {uint64_t{1}, ~uint64_t{0}}) {
    // Neither leftover is a usable address, so a pane that followed `b` as a pointer would fail
    // here.
    EXPECT_EQ(pane_->OnPaneMessage(0xFF00002Cu, T(this), leftover, 1), 0);
    EXPECT_EQ(ThumbAt(70, 50), 0xFFE6E6E6u);
  }
}

TEST_F(TracingWorld, TheTransformButtonWorksOnlyInTheFreeScaleModes) {
  OpenPane();
  CKV2Control* transform = pane_->FindControl(ids::kTransformButton);
  ASSERT_NE(transform, nullptr);
  EXPECT_EQ(transform->IsEnabled(), 0u) << "mode 0 at opening";
  for (uint32_t mode = 0; mode <= 4; ++mode) {
    SCOPED_TRACE(mode);
    // The manager's own mode stays 0 throughout, so the button can follow nothing but the value in
    // the notice.
    EXPECT_EQ(pane_->OnPaneMessage(0xFF00002Du, 0, T(&mode), 1), 0);
    EXPECT_EQ(transform->IsEnabled(), mode >= 3 ? 1u : 0u);
  }
  // The loop ended in mode 4, which leaves the button enabled for this click.
  EXPECT_EQ(Click(*pane_, transform), 2);
  EXPECT_EQ(tracing_.transforms, (std::vector<uint32_t>{0}));
}

TEST_F(TracingWorld, ControlsSendTheTracingCommands) {
  tracing_.Picture(40, 40, 0xFF000000u);
  OpenPane();
  // Drops whatever was sent during opening, so the counts below start from the click.
  host_.sent.clear();
  CKV2Control* show = pane_->FindControl(ids::kShowButton);
  ASSERT_NE(show, nullptr);
  EXPECT_EQ(Click(*pane_, show), 2);
  ASSERT_EQ(host_.sent.size(), 1u);
  EXPECT_EQ(host_.sent[0].id, ids::kCmdToggleShown);
  EXPECT_TRUE(host_.sent[0].hadSender);
  // The slider's move goes out as the opacity command with the value, from no sender.
  float value = 0.25f;
  (void)pane_->HandleMessage(control_msg::kValueChanged, T(pane_->GetSlider()), T(&value), 1);
  ASSERT_EQ(host_.sent.size(), 2u);
  EXPECT_EQ(host_.sent[1].id, ids::kCmdSetOpacity);
  EXPECT_FLOAT_EQ(host_.sent[1].value, 0.25f);
  EXPECT_FALSE(host_.sent[1].hadSender);
  // An opacity notice moves the slider.
  float notice = 0.8f;
  EXPECT_EQ(pane_->OnPaneMessage(0xFF00002Eu, 0, T(&notice), 1), 0);
  float shown = 0.0f;
  (void)pane_->GetSlider()->HandleMessage(control_msg::kValue, 0, T(&shown), 0);
  // The manager still holds 0.6, so 0.8 can have come from the notice alone.
  EXPECT_FLOAT_EQ(shown, 0.8f);
  CKV2Control* load = pane_->FindControl(ids::kThumbnail);
  ASSERT_NE(load, nullptr);
  // The thumbnail doubles as the load button, with one id serving as both its command and its
  // text.
  EXPECT_EQ(load->GetCommandID(), ids::kCmdLoad);
  EXPECT_EQ(load->GetTextID(), ids::kCmdLoad);
}

TEST_F(TracingWorld, AMissingThumbnailIsReportedAndLeavesNoControls) {
  auto trimmed = std::make_unique<TrimmedTracingPane>();
  trimmed->missing = {ids::kThumbnail};
  // Creation still returns 0; the failure shows in the reported error and in the absent controls.
  ASSERT_EQ(trimmed->Create(&owner_, root_, 0), 0u);
  ASSERT_EQ(host_.errors.size(), 1u);
  EXPECT_EQ(host_.errors[0].first, 22u);
  EXPECT_EQ(host_.errors[0].second, u"The panel could not be opened.");
  // This button was not trimmed from the tree, so its absence shows that the one missing widget
  // stopped the other controls too.
  EXPECT_EQ(trimmed->FindControl(ids::kShowButton), nullptr);
  EXPECT_EQ(trimmed->GetSlider(), nullptr);
}

}  // namespace
}  // namespace tracingpanetest

namespace tracingpanetest {
namespace {

class TintedTracingHost : public TracingHost {
 public:
  uint32_t GetInterfaceTint() const override { return tintColour; }
  uint32_t tintColour = 0xFF3C8C50u;
};

class TracingGolden : public TracingWorld {
 public:
  void SetUp() override {
    TracingWorld::SetUp();
    // Takes the place of the plain host that the base SetUp installed, so `host_` hears nothing in
    // these tests.
    SetUiHost(&tinted_);
  }
  TintedTracingHost tinted_;
};

// A striped picture, so that its fitting shows.
void Stripes(TracingManager& tracing) {
  // The light ground is laid first and dark 10-pixel squares go over it where column and row add
  // up to an even number: (0, 0) is dark, (10, 0) light, (10, 10) dark again.
  tracing.Picture(160, 90, 0xFFF4EEDCu);
  auto* p = reinterpret_cast<uint32_t*>(tracing.picture->GetPixels());
  const int32_t stride = tracing.picture->GetPixelsPerRow();
  for (int32_t y = 0; y < 90; ++y)
    for (int32_t x = 0; x < 160; ++x)
      if ((x / 10 + y / 10) % 2 == 0) p[y * stride + x] = 0xFF5A6E8Cu;
}

TEST_F(TracingGolden, ThePanelWithAndWithoutAPictureUnderTwoTints) {
  const struct {
    bool picture;
    uint32_t tint, mode;
    const char* file;
  } cases[] = {{false, 0xFF3C8C50u, 0, "tracing-empty-green.png"},
               {true, 0xFF3C8C50u, 3, "tracing-picture-green.png"},
               {true, 0xFF9A9A9Au, 3, "tracing-picture-grey.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    tinted_.tintColour = c.tint;
    // No pane is open at this point, as each round ends by closing its own. Tint, picture and mode
    // are all set before the next one opens and reads them.
    tracing_.picture.reset();
    if (c.picture) Stripes(tracing_);
    tracing_.mode = c.mode;
    OpenPane();
    // The panel opens at the pointer; the picture wants it where a reader looks.
    WidgetLayout middle{};
    middle.centreX = middle.centreY = 1;
    ASSERT_EQ(pane_->GetTransformWidget()->SetPlacement(middle, 4, 0), 0u);
    ASSERT_EQ(pane_->GetTransformWidget()->ApplyPlacement(0), 0u);
    ASSERT_EQ(pane_->ApplyValueToControls(c.tint), 0u);
    EXPECT_TRUE(Matches(c.file));
    pane_.reset();
  }
}

}  // namespace
}  // namespace tracingpanetest
