// The stylus panes as the pane factory makes them over the program's packed trees and strings:
// the control pane's rows with a locked stylus, one without a tool and the current one selected,
// its long texts fitted, and its picture.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "StylusPaneSupport.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/floating/stylus/CKV4StylusControlPane.h"
#include "ui/floating/stylus/StylusPaneMakers.h"
#include "ui/panes/PaneRegistry.h"

namespace styluspacked {
namespace {

namespace ids = stylus_pane_ids;

constexpr uint64_t kPackedPen = (uint64_t{3} << 32) | 0x802u;
constexpr uint64_t kPackedAirbrush = (uint64_t{5} << 32) | 0x902u;
constexpr uint64_t kPackedEraser = (uint64_t{3} << 32) | 0x804u;

class StylusPanesPacked : public stylussupport::PackedStylusWorld {
 public:
  void SetUp() override {
    PackedStylusWorld::SetUp();
    ASSERT_EQ(RegisterStylusPaneMakers(), 0u);
    // A stylus keeps the tool it leaves with: the pen leaves with the oil brush, the eraser end
    // with the knife, the airbrush with none; the pen comes back and stays current.
    tablet_.tool = 4900;
    tablet_.Bring(kPackedPen);
    tablet_.Bring(kPackedEraser);
    tablet_.tool = 4905;
    tablet_.Bring(kPackedAirbrush);
    tablet_.tool = 0;
    tablet_.Bring(kPackedPen);
    tablet_.tool = 4900;
    tablet_.states.States().FindFirst(kPackedEraser)->locked = 1;
    tablet_.states.States().FindFirst(kPackedEraser)->name = gCString(u"Studio");
  }
  void TearDown() override {
    if (pane_ != nullptr) {
      (void)pane_->Close(0, 0, 0);
      pane_.reset();
    }
    (void)RegisterPaneMaker(static_cast<PaneId>(ids::kPane), nullptr);
    PackedStylusWorld::TearDown();
  }
  CKV4StylusControlPane* Open() {
    PaneMaker maker = FindPaneMaker(static_cast<PaneId>(ids::kPane));
    EXPECT_NE(maker, nullptr);
    if (maker == nullptr) return nullptr;
    pane_.reset(dynamic_cast<CKV4StylusControlPane*>(maker(static_cast<PaneId>(ids::kPane))));
    EXPECT_NE(pane_, nullptr);
    if (pane_ == nullptr) return nullptr;
    pane_->destroyWhenClosed = 0;
    EXPECT_EQ(pane_->Create(&owner_, root_, 0), 0u);
    tablet_.ui = pane_.get();
    EXPECT_EQ(pane_->Open(0, 1, 0, &owner_), 0u);
    return pane_.get();
  }
  CTxWidget* Label(uint64_t key, uint32_t area, uint32_t line) {
    CWidget* holder = pane_->FindEntryByKey(key)->row->FindChildById(area);
    return holder != nullptr ? dynamic_cast<CTxWidget*>(holder->FindChildById(line)) : nullptr;
  }
  std::u16string Text(uint64_t key, uint32_t area, uint32_t line) {
    CTxWidget* label = Label(key, area, line);
    if (label == nullptr) return u"<no label>";
    gCString text;
    label->GetText(text);
    return text.Text();
  }

  std::unique_ptr<CKV4StylusControlPane> pane_;
};

TEST_F(StylusPanesPacked, TheFactoryMakesTheControlPaneFromItsPackedTree) {
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(pane_->Rows().Count(), 3);
  EXPECT_EQ(Text(kPackedPen, ids::kStylusArea, ids::kLineFirst), u"Pen:");
  EXPECT_EQ(Text(kPackedPen, ids::kStylusArea, ids::kLineSecond), u"Untitled");
  EXPECT_EQ(Text(kPackedPen, ids::kToolLines, ids::kLineFirst), u"Tool: Oil Brush");
  EXPECT_EQ(Text(kPackedPen, ids::kToolLines, ids::kLineSecond), u"Preset: Soft Round");
  EXPECT_EQ(Text(kPackedEraser, ids::kStylusArea, ids::kLineFirst), u"Pen end:");
  EXPECT_EQ(Text(kPackedEraser, ids::kToolLines, ids::kLineFirst), u"Tool: Knife");
  CWidget* airbrush = pane_->FindEntryByKey(kPackedAirbrush)->row;
  EXPECT_EQ(airbrush->FindChildById(ids::kToolInfo)->IsVisible(), 0u);
  EXPECT_EQ(airbrush->FindChildById(ids::kNoTool)->IsVisible(), 1u);
  // The row's three buttons are its attachments, the switch and menu button the pane's.
  for (uint32_t slot = 0; slot < 3; ++slot) EXPECT_NE(airbrush->GetAttachment(slot), nullptr);
  EXPECT_NE(pane_->FindControl(ids::kSwitch), nullptr);
  EXPECT_NE(pane_->FindControl(ids::kMenuButton), nullptr);
  // Rows two pixels apart, the list as tall as they are.
  const int32_t h = pane_->Rows()[0]->GetHeight();
  EXPECT_EQ(pane_->Rows()[2]->GetPosition().y, 2 * (h + 2));
  EXPECT_EQ(pane_->GetListContents()->GetHeight(), 3 * h + 4 + 1);
  ASSERT_EQ(pane_->GetTransformWidget()->SetCentre({400.0f, 300.0f}, 1, 0), 0u);
  EXPECT_TRUE(Matches("stylus_control_three_rows.png"));
}

// A text wider than its holder shrinks a point at a time, at most six, not below 9 points, and
// sits lower the smaller it gets; filled again with a short text it is as packed.
TEST_F(StylusPanesPacked, LongTextsShrinkAndSinkAndShortOnesKeepThePackedLook) {
  ASSERT_NE(Open(), nullptr);
  CTxWidget* name = Label(kPackedAirbrush, ids::kStylusArea, ids::kLineSecond);
  ASSERT_NE(name, nullptr);
  const float packedSize = name->GetPointSize();
  const int32_t packedY = name->GetPosition().y;
  struct Case {
    const char16_t* name;
    bool shrinks;
  };
  for (const Case& c : {Case{u"The studio airbrush with the wide nozzle", true},
                        Case{u"Air", false}, Case{u"Airbrush for the evening skies", true}}) {
    SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + 3));
    tablet_.states.States().FindFirst(kPackedAirbrush)->name = gCString(c.name);
    ASSERT_EQ(pane_->FillRow(pane_->FindEntryByKey(kPackedAirbrush), 0), 0u);
    if (!c.shrinks) {
      EXPECT_EQ(name->GetPointSize(), packedSize);
      EXPECT_EQ(name->GetPosition().y, packedY);
      continue;
    }
    const float size = name->GetPointSize();
    EXPECT_LT(size, packedSize);
    EXPECT_GE(size, 9.0f);
    EXPECT_GE(size, packedSize - 6.0f);
    const int32_t rounded = RoundHalfAway(size);
    const int32_t down = rounded <= 10 ? 3 : rounded == 11 ? 2 : rounded == 12 ? 1 : 0;
    EXPECT_EQ(name->GetPosition().y, packedY + down);
    // Stopped at the fit or at a limit.
    EXPECT_TRUE(name->GetWidth() <= name->GetParent()->GetWidth() || size < 10.0f ||
                size == packedSize - 6.0f);
  }
}

TEST_F(StylusPanesPacked, ADeletionAfterTheShutDownTouchesNoReleasedRow) {
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(pane_->Rows().Count(), 3);
  tablet_.ui = nullptr;
  EXPECT_EQ(pane_->HandleMessage(kMsgPaneShutDown, 0, 0, 1), 0);
  EXPECT_EQ(pane_->GetRootWidget(), nullptr);
  EXPECT_EQ(pane_->Rows().Count(), 0);
  pane_.reset();  // the sanitizers: no use of a released row or scroll bar widget
}

}  // namespace
}  // namespace styluspacked
