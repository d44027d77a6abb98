// The control pane: building its contents, the title, the handle and grip gestures along the
// pane's own axis, the dispatch to the subclass, and the modal keys and bar.
#include <gtest/gtest.h>

#include <cmath>

#include "PaneTestSupport.h"
#include "framework/core/gCMemFile.h"
#include "framework/shell/gCStringTable.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/Input.h"
#include "tools/respack/StringSource.h"
#include "ui/controls/CKV2Control.h"
#include "ui/controls/ControlMessages.h"
#include "ui/panes/CKV3ControlPane.h"

namespace panetest {
namespace {

// A control pane whose frame, content, grip and bars are made here: the frame holds the
// handle (20 high, with its close button) and a tint widget; the content is 240 x 150.
class RecordingControlPane : public CKV3ControlPane {
 public:
  RecordingControlPane() {
    // LoadWidget answers this id with the 240 x 150 content box. BuildFailuresAre24 expects the
    // same number as paneId once Create has succeeded.
    contentId = 7000;
    Live().push_back(this);
  }
  ~RecordingControlPane() override { std::erase(Live(), this); }
  static std::vector<RecordingControlPane*>& Live() {
    static std::vector<RecordingControlPane*> panes;
    return panes;
  }

  // Stands in for a subclass that fills the content. The text field is made only when withField
  // was set before Create and there is content to hold it; the return value is whatever the test
  // put in createAnswer, so a failure can be staged without breaking anything real.
  gCStatus CreateControls(uint64_t) override {
    if (withField && GetContentWidget() != nullptr) {
      field = new CTxEdWidget();
      (void)GetContentWidget()->AddChild(field, 0);
      field->SetEventMask(widget_event::kKeys, 1);
      field->SetVisible(1, 0);
      // The field's control takes its keys first, as a slider's or a measure's does.
      field->SetKeyDownCallback(&OwnFieldKey, this);
    }
    return createAnswer;
  }
  // Runs as a plain function, so the pane comes back through the pointer given to
  // SetKeyDownCallback. Setting handledBy claims the key for the field whatever the key is, which
  // is why the field test expects the field there even for a key that also dismisses the pane.
  static gCStatus OwnFieldKey(void* pane, CWidget* widget, CWidget*& handledBy, uint32_t key) {
    auto* self = static_cast<RecordingControlPane*>(pane);
    self->fieldKeys.push_back(key);
    // Notes how many dismissals had happened when the field saw the key. A 0 shows that the field
    // was asked before the pane answered; a 1 would mean that the pane had been dismissed first.
    self->dismissedBeforeField.push_back(self->dismissed.size());
    handledBy = widget;
    return 0;
  }
  // One message id gets the staged answer and the others get 0, so a test can set answerTo to a
  // single message and leave the rest of the pane's traffic as it was.
  int64_t OnPaneMessage(uint32_t id, uint64_t, uint64_t, int32_t) override {
    return id == answerTo ? paneAnswer : 0;
  }
  // Records the result before passing it on, so the base class still does its own closing. Tests
  // that dismiss a pane more than once therefore have to open it again in between.
  gCStatus Dismiss(uint32_t result) override {
    dismissed.push_back(result);
    return CKV3ControlPane::Dismiss(result);
  }
  gCStatus OnContentResized() override {
    ++resized;
    return kStatusOk;
  }

  gCStatus createAnswer = 0;
  uint32_t answerTo = 0;
  int64_t paneAnswer = 0;
  std::vector<uint32_t> dismissed;
  int resized = 0;
  // These three switches are read while the pane is being built, so they have to be set before
  // Create; changing them later has no effect on widgets already made.
  bool noContent = false;
  bool noHandle = false;
  bool withField = false;
  // Stays null unless withField is set, and points into the pane's own widget tree, so it is good
  // only while that tree exists.
  CTxEdWidget* field = nullptr;
  std::vector<uint32_t> fieldKeys;
  std::vector<size_t> dismissedBeforeField;

 protected:
  // Builds each widget in code, chosen by its id. An id without a case gives null, the same answer
  // that noContent forces for the content.
  CWidget* LoadWidget(uint32_t id) override {
    auto box = [](uint32_t wid, int32_t w, int32_t h, uint32_t colour) {
      auto* widget = new CCoWidget();
      widget->SetId(wid);
      (void)widget->SetSize(w, h, 0);
      (void)widget->SetColour(colour, 0);
      widget->SetVisible(1, 0);
      widget->SetEventMask(0x50, 0);
      return widget;
    };
    switch (id) {
      case kControlPaneFrameId: {
        CCoWidget* frame = box(id, 240, 40, 0xFFD8D8D8u);
        // Without the handle its close button is missing too, as it is the handle's child. The
        // tint widget is still added, so the frame itself loads and the missing handle alone makes
        // Create answer 24.
        if (!noHandle) {
          CCoWidget* handle = box(kControlPaneHandleId, 240, 20, 0xFF506070u);
          // The handle is made hidden, yet the height test still expects its 20 pixels above the
          // content.
          handle->SetVisible(0, 0);
          (void)handle->AddChild(box(kControlPaneCloseId, 16, 16, 0xFFC04040u), 0);
          (void)frame->AddChild(handle, 0);
        }
        (void)frame->AddChild(box(kControlPaneColourId, 240, 4, 0xFF000000u), 0);
        return frame;
      }
      case kPaneTitleBarId: {
        CCoWidget* bar = box(id, 240, 20, 0x00000000u);
        // The title starts at y 2, which is the base for the offsets in the title test: text 294
        // of "5" puts it at 7.
        auto* title = new CTxWidget();
        title->SetId(kPaneTitleTextId);
        (void)title->SetSize(100, 16, 0);
        (void)title->SetPosition(4, 2, 0);
        (void)bar->AddChild(title, 0);
        CCoWidget* close = box(kPaneCloseButtonId, 16, 16, 0xFFC04040u);
        (void)close->SetPosition(220, 2, 0);
        (void)bar->AddChild(close, 0);
        return bar;
      }
      case 7000:
        return noContent ? nullptr : box(id, 240, 150, 0xFFF0ECE0u);
      case kControlPaneGripId:
        return box(id, 240, 10, 0xFF909090u);
      case kControlPaneBarId:
      case kControlPaneIconBarId: {
        // Both bars have the same shape and differ only in the ids of their buttons. OK covers x 0
        // to 80 and Cancel starts at 120, so the two do not overlap.
        CCoWidget* bar = box(id, 240, 30, 0xFFB0B0B0u);
        (void)bar->AddChild(box(id == kControlPaneBarId ? kControlPaneOkId : kControlPaneIconOkId,
                                80, 24, 0xFF40A040u),
                            0);
        CCoWidget* cancel =
            box(id == kControlPaneBarId ? kControlPaneCancelId : kControlPaneIconCancelId, 80, 24,
                0xFFA04040u);
        (void)cancel->SetPosition(120, 0, 0);
        (void)bar->AddChild(cancel, 0);
        return bar;
      }
      default:
        return nullptr;
    }
  }
  CImWidget* LoadFrameWidget() override {
    auto* frame = new CImWidget();
    frame->SetId(kPaneFrameId);
    return frame;
  }
};

class ControlPaneTest : public PaneWorld {
 public:
  // The base fixture comes up first. The string table is registered by address, so UseStrings can
  // refill it later without registering it again.
  void SetUp() override {
    PaneWorld::SetUp();
    AppResourceSet set;
    set.strings = &strings_;
    SetAppResources(&set);
  }
  void TearDown() override {
    // The resources are withdrawn while strings_ still exists, because the set registered in SetUp
    // points at that member.
    SetAppResources(nullptr);
    PaneWorld::TearDown();
  }
  // Both flags go in before Create, since the grip and the bar are part of what Create lays out.
  // The check is an EXPECT because a fatal gtest assertion cannot be used in a function that
  // returns a value.
  std::unique_ptr<RecordingControlPane> Make(uint32_t modal = 0, uint32_t resizable = 0) {
    auto pane = std::make_unique<RecordingControlPane>();
    pane->modal = modal;
    pane->resizable = resizable;
    EXPECT_EQ(pane->Create(&owner_, root_, 0), 0u);
    return pane;
  }
  // The primary button held from the pointer's screen point; each tick moves it by `step`
  // until `moves` steps are done, then releases it.
  void HoldAndMove(IPoint from, IPoint step, int moves) {
    backend_.InjectPointerMove(from.x, from.y);
    backend_.InjectButton(plat::vk::LButton, true);
    Drain();
    // Steps are counted from here and not from the start of the program, so a second gesture in
    // the same test begins its own count.
    const int start = app_->ticks;
    IPoint at = from;
    // This function returns before the gesture runs; the ticks come later, while Press is inside
    // HandleMessage. The closure therefore keeps copies, and mutable lets its own copy of the
    // position build up from tick to tick. With step {0, 4} and 10 moves the pointer ends 40
    // pixels lower.
    app_->onTick = [=, this](int tick) mutable {
      const int n = tick - start;
      if (n <= moves) {
        at = {at.x + step.x, at.y + step.y};
        backend_.InjectPointerMove(at.x, at.y);
      } else {
        backend_.InjectButton(plat::vk::LButton, false);
      }
      Drain();
    };
  }
  // Sends the press and returns when the pane has finished following the pointer, so HoldAndMove
  // has to be called first to supply the moves and the release. The gesture tests expect 0 for a
  // press that stayed a click and 2 for one that became a drag.
  int64_t Press(CKV3ControlPane& pane, uint32_t controlId) {
    CKV2Control* control = pane.FindControl(controlId);
    EXPECT_NE(control, nullptr);
    IPoint point{2, 2};
    const int64_t r = pane.HandleMessage(control_msg::kPress, reinterpret_cast<uint64_t>(control),
                                         reinterpret_cast<uint64_t>(&point), 1);
    // Without this the hook would go on injecting releases at later ticks and disturb the next
    // gesture. The extra release below leaves the button up even if the pane stopped following
    // early.
    app_->onTick = nullptr;
    backend_.InjectButton(plat::vk::LButton, false);
    Drain();
    return r;
  }
  // Sends a finished click straight to the pane, with no pointer input and no ticks, so it needs
  // no HoldAndMove.
  int64_t Click(CKV3ControlPane& pane, uint32_t controlId) {
    IPoint point{2, 2};
    return pane.HandleMessage(control_msg::kClick,
                              reinterpret_cast<uint64_t>(pane.FindControl(controlId)),
                              reinterpret_cast<uint64_t>(&point), 1);
  }
  // The string table from entries in the source syntax ("<id> <name> <text>").
  void UseStrings(const std::string& source) {
    std::vector<StringEntry> entries;
    std::string error;
    ASSERT_TRUE(ParseStringSource("test", source, &entries, &error)) << error;
    // The entries take the full route through the table's stored form: parsed from text, written
    // to memory, then loaded. The rewind is needed because writing leaves the position at the end
    // of the data.
    gCMemFile file;
    ASSERT_EQ(WriteStringEntries(entries, &file), 0u);
    ASSERT_EQ(file.Rewind(), 0u);
    // Clears what an earlier case loaded, so a text that this case leaves out cannot be found from
    // before.
    strings_.Clear();
    ASSERT_EQ(strings_.Load(&file, 1), 0u);
  }
  gCStringTable strings_;
};

TEST_F(ControlPaneTest, BuildFailuresAre24) {
  struct Case {
    const char* name;
    bool noContent, noHandle;
    gCStatus create;
    gCStatus expected;
  };
  // A missing part and a failing CreateControls both come out as 24: the staged 5 is not passed
  // through. The staged 2 is different, for it ends the building early but Create still reports
  // success.
  const Case cases[] = {
      {"built", false, false, 0, 0},
      {"no content", true, false, 0, 24},
      {"no handle", false, true, 0, 24},
      {"controls failed", false, false, 5, 24},
      {"controls stopped quietly", false, false, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingControlPane pane;
    pane.noContent = c.noContent;
    pane.noHandle = c.noHandle;
    pane.createAnswer = c.create;
    EXPECT_EQ(pane.Create(&owner_, root_, 0), c.expected);
    if (c.expected == 0) {
      EXPECT_EQ(pane.paneId, 7000u);  // the content id from here on
      EXPECT_EQ(pane.GetContentWidget()->GetParent(), pane.GetRootWidget());
      EXPECT_NE(pane.FindControl(kControlPaneHandleId), nullptr);
      EXPECT_NE(pane.FindControl(kControlPaneCloseId), nullptr);
    }
  }
}

TEST_F(ControlPaneTest, HeightFitsHandleContentGripAndBar) {
  // The frame is loaded 40 high, but the pane's height is the sum of its parts: 170 for handle and
  // content, and 210 once the grip's 10 and the bar's 30 are added.
  auto plain = Make();
  EXPECT_EQ(plain->GetRootWidget()->GetHeight(), 20 + 150);
  EXPECT_EQ(plain->GetContentWidget()->GetPosition().y, 20);
  auto modal = Make(1, 1);
  EXPECT_EQ(modal->GetRootWidget()->GetHeight(), 20 + 150 + 10 + 30);
  // A modal pane hides its close button and has OK and Cancel.
  EXPECT_EQ(modal->FindControl(kControlPaneCloseId), nullptr);
  EXPECT_NE(modal->FindControl(kControlPaneOkId), nullptr);
  EXPECT_NE(modal->FindControl(kControlPaneCancelId), nullptr);
}

TEST_F(ControlPaneTest, TitleFallsBackAndMovesByString294) {
  struct Case {
    std::string own;     // text of the pane's id
    const char* byId;    // text of the title text id
    std::string offset;  // text 294
    bool visible;
    const char16_t* shown;
    int32_t y;
  };
  // The pane's own text wins, then the one named by titleTextId, and with neither the title is
  // hidden. Text 294 is added to the y of 2 and may be decimal or hexadecimal, so "0x3" gives 5; a
  // text beginning with %% adds nothing.
  const Case cases[] = {
      {"Grid", "Other", "%%none", true, u"Grid", 2},
      {"%%missing", "Fallback", "%%none", true, u"Fallback", 2},
      {"%%missing", "%%missing", "%%none", false, u"", 2},
      {"Grid", nullptr, "5", true, u"Grid", 7},
      {"Grid", nullptr, "0x3", true, u"Grid", 5},
      {"Grid", nullptr, "%%", true, u"Grid", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.own + " / " + c.offset);
    // The table has to be filled before Create, as the title is checked straight after it with no
    // other call in between.
    UseStrings("7000 own " + c.own + "\n900 byid " +
               std::string(c.byId != nullptr ? c.byId : "%%none") + "\n294 offset " + c.offset +
               "\n");
    RecordingControlPane pane;
    pane.titleTextId = c.byId != nullptr ? 900u : 0xFFFFFFFFu;
    ASSERT_EQ(pane.Create(&owner_, root_, 0), 0u);
    auto* title =
        dynamic_cast<CTxWidget*>(pane.GetTransformWidget()->FindChildById(kPaneTitleTextId));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->IsVisible(), c.visible ? 1u : 0u);
    if (c.visible) {
      gCString text;
      title->GetText(text);
      EXPECT_EQ(std::u16string(text.Text()), std::u16string(c.shown));
    }
    EXPECT_EQ(title->GetPosition().y, c.y);
  }
}

TEST_F(ControlPaneTest, TheHandleDragsOnlyPastSixPixels) {
  auto pane = Make();
  ASSERT_EQ(pane->Open(0, 1, 0, nullptr), 0u);
  const FPoint before = pane->GetTransformWidget()->GetCentre();
  // Three pixels and a release: a click.
  HoldAndMove({400, 300}, {1, 1}, 3);
  EXPECT_EQ(Press(*pane, kControlPaneHandleId), 0);
  EXPECT_EQ(pane->GetTransformWidget()->GetCentre().x, before.x);
  // Ten steps of 2 pixels: a drag that moves the pane with the pointer.
  HoldAndMove({400, 300}, {2, 1}, 10);
  EXPECT_EQ(Press(*pane, kControlPaneHandleId), 2);
  const FPoint after = pane->GetTransformWidget()->GetCentre();
  // The pointer travels 20 pixels across and 10 down. The check asks for more than 4 across and
  // for some movement down, not for the exact distance.
  EXPECT_GT(after.x, before.x + 4.0f);
  EXPECT_GT(after.y, before.y);
  // A finished gesture must leave no modal widget and no pointer capture behind, or later input
  // would still go to the handle.
  EXPECT_EQ(ModalWidgets().Count(), 0);
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
}

TEST_F(ControlPaneTest, TheGripResizesAlongThePanesOwnAxis) {
  struct Case {
    const char* name;
    float turns, scale;
    IPoint step;
    int moves;
    int64_t answer;
    int32_t height;
  };
  // Unturned, the content height changes by the pointer's vertical travel: 10 steps of 4 take 150
  // to 190. Ten steps of -10 would give 50, but the height stops at 100. Three pixels in all leave
  // it alone and answer 0.
  const Case cases[] = {
      {"under four pixels", 0.0f, 1.0f, {0, 1}, 3, 0, 150},
      {"down 40", 0.0f, 1.0f, {0, 4}, 10, 2, 190},
      {"never below the least", 0.0f, 1.0f, {0, -10}, 10, 2, 100},
      // A quarter turn and twice the size: moving left by 40 lengthens the pane by 20.
      {"turned and scaled", 0.25f, 2.0f, {-4, 0}, 10, 2, 170},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pane = std::make_unique<RecordingControlPane>();
    pane->resizable = 1;
    ASSERT_EQ(pane->Create(&owner_, nullptr, 0), 0u);
    // Rotation is given in turns, so 0.25 is a quarter turn. It is set before the press, because
    // the grip has to convert screen movement into the pane's own axis.
    ASSERT_EQ(pane->GetTransformWidget()->SetRotation(c.turns, 1, 1, 0), 0u);
    ASSERT_EQ(pane->GetTransformWidget()->SetScale(c.scale, 1, 1, 0), 0u);
    HoldAndMove({600, 500}, c.step, c.moves);
    EXPECT_EQ(Press(*pane, kControlPaneGripId), c.answer);
    EXPECT_EQ(pane->GetContentWidget()->GetHeight(), c.height);
    // The subclass must hear of a resize exactly when the height has changed: never in the first
    // case, at least once in the others.
    EXPECT_EQ(pane->resized > 0, c.height != 150);
    if (c.height != 150) {
      // The frame follows the content, plus 20 for the handle and 10 for the grip: a content of
      // 190 makes a frame of 220.
      EXPECT_EQ(pane->GetRootWidget()->GetHeight(), c.height + 20 + 10);
    }
    EXPECT_EQ(ModalWidgets().Count(), 0);
  }
}

TEST_F(ControlPaneTest, PaneMessageAnswersTwoAndThree) {
  for (const int64_t answer : {int64_t{2}, int64_t{3}}) {
    SCOPED_TRACE(answer);
    auto pane = Make();
    ASSERT_EQ(pane->Open(0, 1, 0, nullptr), 0u);
    pane->answerTo = kMsgControlClick;
    pane->paneAnswer = answer;
    // The title bar's close button is the base pane's: with 2 its close still runs, with 3
    // nothing more happens.
    auto* close = reinterpret_cast<CKV2Control*>(pane->GetCloseButtonControl());
    ASSERT_NE(close, nullptr);
    IPoint point{1, 1};
    const int64_t r = pane->HandleMessage(kMsgControlClick, reinterpret_cast<uint64_t>(close),
                                          reinterpret_cast<uint64_t>(&point), 1);
    // The subclass's 3 reaches the caller as 2 and the pane stays visible. Its 2 lets the base
    // handling run, which hides the pane and answers 0.
    EXPECT_EQ(r, answer == 3 ? 2 : 0);
    EXPECT_EQ(pane->GetTransformWidget()->IsVisible(), answer == 3 ? 1u : 0u);
  }
}

TEST_F(ControlPaneTest, EnterEscapeAndTheBarDismiss) {
  auto pane = Make(1);
  ASSERT_EQ(pane->Open(0, 1, 0, nullptr), 0u);
  CWidget* handledBy = nullptr;
  // Enter is recorded as the OK button's id and Escape as a plain 0, which differs from Cancel's
  // own id. The pane is opened again after each of them because every dismissal closes it.
  EXPECT_EQ(pane->GetTransformWidget()->HandleKeyDown(handledBy, 13), 0u);
  ASSERT_EQ(pane->Open(0, 1, 0, nullptr), 0u);
  handledBy = nullptr;
  EXPECT_EQ(pane->GetTransformWidget()->HandleKeyDown(handledBy, 27), 0u);
  ASSERT_EQ(pane->Open(0, 1, 0, nullptr), 0u);
  EXPECT_EQ(Click(*pane, kControlPaneOkId), 0);
  ASSERT_EQ(pane->Open(0, 1, 0, nullptr), 0u);
  EXPECT_EQ(Click(*pane, kControlPaneCancelId), 0);
  EXPECT_EQ(pane->dismissed,
            std::vector<uint32_t>({kControlPaneOkId, 0u, kControlPaneOkId, kControlPaneCancelId}));
  // The base closes at once with result 0 every time.
  EXPECT_EQ(pane->GetTransformWidget()->IsVisible(), 0u);
  // There were four opens and four dismissals, so a count above 0 would mean that one way of
  // closing forgot to leave the modal state.
  EXPECT_EQ(GetModalPaneCount(), 0);
}

// A text field of a modal pane claims Enter and Escape for itself: its control still takes
// every key first, then Enter answers as OK and Escape as Cancel; a pane that is not modal
// leaves its fields' keys alone.
TEST_F(ControlPaneTest, EnterAndEscapeInAFieldOfAModalPaneAnswerIt) {
  // Only a modal pane answers to its field's keys, and only to 13 and 27. The digit shows that
  // other keys do not dismiss it, and the last two rows that a pane that is not modal ignores even
  // those two.
  const struct {
    uint32_t modal;
    uint32_t key;
    std::vector<uint32_t> dismissed;
  } cases[] = {
      {1, 13, {kControlPaneOkId}}, {1, 27, {0u}}, {1, u'7', {}}, {0, 13, {}}, {0, 27, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "modal " << c.modal << ", key " << c.key);
    auto pane = std::make_unique<RecordingControlPane>();
    pane->modal = c.modal;
    pane->withField = true;
    ASSERT_EQ(pane->Create(&owner_, root_, 0), 0u);
    ASSERT_NE(pane->field, nullptr);
    ASSERT_EQ(pane->Open(0, 1, 0, nullptr), 0u);
    CWidget* handledBy = nullptr;
    EXPECT_EQ(pane->field->HandleKeyDown(handledBy, c.key), 0u);
    EXPECT_EQ(pane->fieldKeys, std::vector<uint32_t>{c.key}) << "the field's own handling";
    EXPECT_EQ(pane->dismissedBeforeField, std::vector<size_t>{0u}) << "the field went first";
    EXPECT_EQ(pane->dismissed, c.dismissed);
    EXPECT_EQ(handledBy, pane->field);
    // The rows that dismiss nothing leave their pane open. Closing it here keeps the modal digit
    // row from adding to the count checked after the loop.
    if (pane->open != 0) {
      EXPECT_EQ(pane->Close(0, 1, 0), 0u);
    }
  }
  EXPECT_EQ(GetModalPaneCount(), 0);
}

TEST_F(ControlPaneTest, ShutDownReleasesTheContentsOnce) {
  auto pane = Make(0, 1);
  ASSERT_EQ(pane->Open(0, 1, 0, nullptr), 0u);
  // Shutting down an open pane drops its widgets and controls while the pane object lives on, so
  // the destructor later meets a pane that is already empty.
  EXPECT_EQ(pane->HandleMessage(kMsgPaneShutDown, 0, 0, 1), 0);
  EXPECT_EQ(pane->GetTransformWidget(), nullptr);
  EXPECT_TRUE(pane->Controls().Count() == 0);
  pane.reset();  // under AddressSanitizer a second release would fail here
}

TEST_F(ControlPaneTest, TheContentHeightSurvivesInThePanelState) {
  {
    // The inner scope destroys this pane before the next one is made, so the height can reach the
    // second only through the saved panel state.
    auto pane = std::make_unique<RecordingControlPane>();
    pane->resizable = 1;
    pane->panelStateId = 0xFF003E95u;
    ASSERT_EQ(pane->Create(&owner_, root_, 0), 0u);
    // Ten steps of 5 pixels add 50 to the loaded 150, which gives the stored 200.
    HoldAndMove({600, 500}, {0, 5}, 10);
    EXPECT_EQ(Press(*pane, kControlPaneGripId), 2);
    EXPECT_EQ(states_->GetPanelState(0xFF003E95u)->height, 200);
  }
  auto again = std::make_unique<RecordingControlPane>();
  again->resizable = 1;
  again->panelStateId = 0xFF003E95u;
  ASSERT_EQ(again->Create(&owner_, root_, 0), 0u);
  // The content box is loaded 150 high again, so 200 shows that Create applied the stored height
  // for this panel id.
  EXPECT_EQ(again->GetContentWidget()->GetHeight(), 200);
}

}  // namespace
}  // namespace panetest
