// What the pods and the reference panes ask of the started program: the presets pod held down
// shows the current tool's preset menu, the refs pod counts the reference panes, a zoom typed in
// the menu bar goes into the script being recorded, and a new reference pane's first place
// leaves room for the workbench while it is shown, on its side.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "ScriptAppWorld.h"
#include "app/AppMenuHosts.h"
#include "app/AppPodHost.h"
#include "app/CKV3UIManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/CWindowBase.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/references/CKV2Reference.h"
#include "ui/floating/references/CKV3ReferenceManager.h"
#include "ui/floating/references/ReferenceHost.h"
#include "ui/panels/workbench/CKV4Workbench.h"
#include "ui/panels/workbench/WorkbenchIds.h"
#include "ui/pods/CKV3Pod.h"
#include "ui/pods/CKV3PodManager.h"
#include "ui/pods/CKV3PodMenuBar.h"
#include "ui/pods/PodHost.h"
#include "ui/pods/PodIds.h"

namespace podreferenceanswers {
namespace {

constexpr uint32_t kCmdToggleClearCanvas = 0xB2DFA0AFu;
constexpr uint32_t kPresetsPanel = 112160u;
constexpr uint32_t kCmdRemoveAllReferences = 0xB2DFA050u;

class PodReferenceAnswers : public appworld::ScriptAppWorld {
 protected:
  CKV3PodManager* Pods() {
    return dynamic_cast<CKV3PodManager*>(ui_->GetManager(UiManagerSlot::kPod));
  }
  CKV3ReferenceManager* References() {
    return dynamic_cast<CKV3ReferenceManager*>(ui_->GetManager(UiManagerSlot::kReference));
  }
  // A reference pane opened from a picture file's bytes, as a dropped picture is.
  CKV2Reference* OpenPicture(int32_t width, int32_t height) {
    CImage picture(width, height);
    gCMemFile file;
    EXPECT_EQ(SaveImageAs(&file, &picture, gCString(u"PNG"), DefaultImageSaveParams), kStatusOk);
    EXPECT_EQ(file.Rewind(), kStatusOk);
    ReferenceStreamBlock block;
    block.stream = &file;
    const int32_t before = References()->Count();
    EXPECT_EQ(References()->CreateFromStream(&block), kStatusOk);
    return References()->Count() == before + 1 ? References()->At(before) : nullptr;
  }
  std::string RefsCaption() {
    CKV3Pod* refs = Pods()->FindPod(pod_id::kRefs);
    CTxWidget* caption = refs != nullptr ? refs->GetCaption() : nullptr;
    if (caption == nullptr) return "(no caption)";
    gCString text;
    caption->GetText(text);
    return std::string(text.ToUtf8().CStr());
  }
  // How many lines of the recording so far name the command.
  int CommandCount(const char16_t* command) {
    if (gCStream* out = scripts->GetOutputStream()) (void)out->Flush();
    std::ifstream in(scripts->GetRecordingPath().ToUtf8().CStr(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    const std::u16string wanted = std::u16string(u"\tCommandID: ") + command + u"\t";
    int count = 0;
    for (size_t at = text.find(wanted); at != std::u16string::npos; at = text.find(wanted, at + 1))
      ++count;
    return count;
  }
  // The zoom typed into the menu bar's editor and ended with Enter, as a user types it.
  void TypeZoom(CKV3PodMenuBar* bar, const char16_t* text) {
    ASSERT_EQ(bar->OpenZoomEditor(), kStatusOk);
    ASSERT_EQ(bar->GetZoomEditor()->SetText(gCString(text), 1, 0), kStatusOk);
    CWidget* handledBy = nullptr;
    (void)bar->GetZoomEditor()->HandleKeyDown(handledBy, 13);
    ASSERT_FALSE(bar->IsEditingZoom());
  }
};

TEST_F(PodReferenceAnswers, ThePresetsPodHeldDownShowsTheCurrentToolsPresetMenu) {
  ASSERT_EQ(GetPodHost(), &TheAppPodHost());
  CKV3Pod* presets = Pods() != nullptr ? Pods()->FindPod(pod_id::kPresets) : nullptr;
  ASSERT_NE(presets, nullptr);
  ASSERT_TRUE(backend_.ShownMenus().empty());
  (void)Pods()->OnPodContextAction(presets);
  ASSERT_EQ(backend_.ShownMenus().size(), 1u);
  const plat::PopupMenu& shown = backend_.ShownMenus().back().menu;
  // The fixed part: the reset, two stylus panes, the panel, a new preset and the toolbox entry,
  // greyed while the tool has no current preset.
  ASSERT_GE(shown.items.size(), 8u);
  EXPECT_EQ(shown.items[0].label, "Reset Current Tool");
  EXPECT_EQ(shown.items[1].kind, plat::PopupMenuItem::Kind::Separator);
  EXPECT_EQ(shown.items[5].label, "Toggle Presets Panel");
  EXPECT_EQ(shown.items[7].label, "Add Preset to Toolbox");
  EXPECT_FALSE(shown.items[7].enabled);
  EXPECT_TRUE(shown.items[0].enabled);
  // The choice goes back to the preset manager, which runs it: the presets panel opens.
  EXPECT_EQ(ui_->GetPanel(kPresetsPanel, nullptr, 0, nullptr), nullptr);
  ASSERT_TRUE(backend_.ChoosePopupItem({5}));
  plat::Message m;
  while (backend_.Queue().TryTake(m)) (void)HandleAppMenuMessage(m);
  EXPECT_NE(ui_->GetPanel(kPresetsPanel, nullptr, 0, nullptr), nullptr);
  EXPECT_TRUE(boxes_.Shown().empty()) << "no error box";
}

TEST_F(PodReferenceAnswers, TheRefsPodCountsTheReferencePanes) {
  ASSERT_NE(References(), nullptr);
  ASSERT_NE(Pods(), nullptr);
  EXPECT_EQ(TheAppPodHost().GetReferenceImageCount(), 0);
  EXPECT_EQ(RefsCaption(), "References");
  ASSERT_NE(OpenPicture(40, 30), nullptr);
  EXPECT_EQ(TheAppPodHost().GetReferenceImageCount(), 1);
  EXPECT_EQ(RefsCaption(), "1 Reference");
  CKV2Reference* second = OpenPicture(20, 20);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(TheAppPodHost().GetReferenceImageCount(), 2);
  EXPECT_EQ(RefsCaption(), "2 References");
  // Deleted from its own menu, then all at once by the command, as a user deletes them.
  ASSERT_EQ(second->DoMenuCommand(reference_ids::kMenu, reference_commands::kDelete), kStatusOk);
  EXPECT_EQ(TheAppPodHost().GetReferenceImageCount(), 1);
  EXPECT_EQ(RefsCaption(), "1 Reference");
  (void)ui_->HandleCommand(kCmdRemoveAllReferences, nullptr, nullptr);
  EXPECT_EQ(TheAppPodHost().GetReferenceImageCount(), 0);
  EXPECT_EQ(RefsCaption(), "References");
}

TEST_F(PodReferenceAnswers, AZoomTypedInTheMenuBarIsRecordedOnlyWhileRecording) {
  auto* bar = dynamic_cast<CKV3PodMenuBar*>(
      ui_->GetPanel(static_cast<PaneId>(pod_id::kMenuBarPane), nullptr, 1, nullptr));
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(bar->GetZoomEditor(), nullptr);
  EXPECT_FALSE(TheAppPodHost().IsRecordingScript());
  ASSERT_EQ(scripts->WriteScriptHeader(0), kStatusOk);
  EXPECT_TRUE(TheAppPodHost().IsRecordingScript());
  const int before = CommandCount(u"CanvasXForm");
  TypeZoom(bar, u"250");
  ASSERT_NE(engine_->GetCanvas(), nullptr);
  EXPECT_FLOAT_EQ(engine_->GetCanvas()->GetZoom(), 2.5f);
  EXPECT_EQ(CommandCount(u"CanvasXForm"), before + 1);
  // Paused: the zoom is applied, nothing is written.
  ASSERT_EQ(scripts->SetPaused(true), kStatusOk);
  EXPECT_FALSE(TheAppPodHost().IsRecordingScript());
  TypeZoom(bar, u"50");
  EXPECT_FLOAT_EQ(engine_->GetCanvas()->GetZoom(), 0.5f);
  EXPECT_EQ(CommandCount(u"CanvasXForm"), before + 1);
  ASSERT_EQ(scripts->SetPaused(false), kStatusOk);
  TypeZoom(bar, u"125");
  EXPECT_EQ(CommandCount(u"CanvasXForm"), before + 2);
}

// The offsets a new pane's centre takes from the top-left corner: room for the pod row without
// a workbench, for the bar on the top or the left side while it is shown.
TEST_F(PodReferenceAnswers, ANewReferencePaneLeavesRoomForTheShownWorkbench) {
  CKV3PanelStateManager* states = GetUiDataManagers().GetPanelStates();
  ASSERT_NE(states, nullptr);
  auto* root = GetMainWindow() != nullptr ? dynamic_cast<CWidget*>(GetMainWindow()->GetRootWidget())
                                          : nullptr;
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(GetReferenceHost().GetWorkbenchSide(), -1);
  EXPECT_FALSE(ui_->HasWorkbench()) << "asking for the side makes no workbench";
  const struct {
    uint32_t side;  // 0: the bar hidden
    int32_t answer;
    FPoint offset;
  } cases[] = {{0, -1, {26.0f, 104.0f}},
               {wbi::kSideTop, 1, {26.0f, 152.0f}},
               {wbi::kSideLeft, 3, {146.0f, 32.0f}},
               {wbi::kSideRight, 4, {26.0f, 32.0f}},
               {0, -1, {26.0f, 104.0f}}};
  bool shown = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.side);
    if (shown) (void)ui_->HandleCommand(kCmdToggleClearCanvas, nullptr, nullptr);
    shown = c.side != 0;
    if (shown) {
      states->workbenchFlag = c.side;
      (void)ui_->HandleCommand(kCmdToggleClearCanvas, nullptr, nullptr);
      ASSERT_TRUE(ui_->HasWorkbench());
      ASSERT_EQ(ui_->GetWorkbench()->GetSide(), c.side);
    }
    EXPECT_EQ(GetReferenceHost().GetWorkbenchSide(), c.answer);
    CKV2Reference* pane = OpenPicture(100, 60);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->GetDisplaySize(), (IPoint{100, 60}));
    const FPoint at = pane->GetLocation();
    EXPECT_FLOAT_EQ(at.x, (100.0f + c.offset.x) / 2.0f / static_cast<float>(root->GetWidth()));
    EXPECT_FLOAT_EQ(at.y, (60.0f + c.offset.y) / 2.0f / static_cast<float>(root->GetHeight()));
  }
  EXPECT_TRUE(ui_->HasWorkbench()) << "hidden, kept";
}

}  // namespace
}  // namespace podreferenceanswers
