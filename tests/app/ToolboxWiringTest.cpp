// The toolbox as the program wires it: the panels' hooks, the preset host, the menu rule, the
// toolbox commands and the painting file's block reach the live toolbox.
#include <gtest/gtest.h>

#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/ToolboxWiring.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCMessageBox.h"
#include "framework/image/CImage.h"
#include "platform/headless/HeadlessBackend.h"
#include "toolbox/CKV4Toolbox.h"
#include "toolbox/ToolboxCollectionObjects.h"
#include "toolbox/ToolboxHost.h"
#include "ui/data/CKV3ToolPreset.h"
#include "ui/data/StencilUiData.h"
#include "ui/data/SwatchToolboxHost.h"
#include "ui/data/ToolPresetHost.h"
#include "ui/panels/LibraryToolbox.h"
#include "ui/panels/SwatchToolboxPins.h"
#include "ui/panels/ToolPresetsToolbox.h"

namespace toolboxwiring {
namespace {

class ToolboxWiringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetActiveBackend(&backend);
    app = std::make_unique<CDWXApp>();
    manager = std::make_unique<CKV3UIManager>();
    SetUiHost(manager.get());
    SetMessageBoxHost(&boxes);
    RegisterToolboxParts();
  }
  void TearDown() override {
    toolbox.reset();
    for (uint32_t id : {0xB2DFA15Cu, 0xB2DFA15Du, 0xB2DFA15Eu, 0xB2DFA15Fu})
      (void)SetUserCommandCase(id, UserCommandCase{});  // ids of the user range
    SetUiManagerMaker(UiManagerSlot::kToolbox, nullptr);
    SetLibraryToolbox(nullptr);
    SetSwatchToolboxPins(nullptr);
    SetSwatchToolboxHost(nullptr);
    SetPresetToolbox(nullptr);
    SetToolPresetHost(nullptr);
    SetToolboxHost(nullptr);
    manager.reset();
    SetMessageBoxHost(nullptr);
    app.reset();
    plat::SetActiveBackend(nullptr);
  }
  void MakeToolbox() {
    toolbox = std::make_unique<CKV4Toolbox>();
    ASSERT_EQ(CKV4Toolbox::Get(), toolbox.get());
  }

  plat::HeadlessBackend backend;
  gCHeadlessMessageBoxes boxes;
  std::unique_ptr<CDWXApp> app;
  std::unique_ptr<CKV3UIManager> manager;
  std::unique_ptr<CKV4Toolbox> toolbox;
};

TEST_F(ToolboxWiringTest, WithoutAToolboxNothingIsPinnedAndTheEntriesAreOff) {
  ASSERT_NE(GetLibraryToolbox(), nullptr);
  EXPECT_EQ(GetLibraryToolbox()->AddPicker(gCString(u"Warm"), gCString(u"a.png")),
            kStatusCreateFailed);
  EXPECT_FALSE(GetSwatchToolboxPins()->IsSwatchPinned(3));
  GetSwatchToolboxPins()->PinSwatch(3);
  EXPECT_TRUE(manager->IsMenuEntryDisabled(100051, 0xB2DFA15Cu));
  EXPECT_TRUE(manager->IsMenuEntryDisabled(100051, 0xB2DFA15Eu));
  EXPECT_FALSE(manager->IsMenuEntryDisabled(100051, 0xB2DFA15Du));
  AppEngineHost host;
  EXPECT_FALSE(host.HasToolbox());
  gCMemFile block;
  EXPECT_EQ(host.WriteToolboxObjects(&block), kStatusOk);
  EXPECT_EQ(block.GetSize(), 0);
}

TEST_F(ToolboxWiringTest, ThePanelsAndTheCommandsReachTheToolbox) {
  MakeToolbox();
  EXPECT_EQ(GetLibraryToolbox()->AddPicker(gCString(u"Warm"), gCString(u"a.png")), kStatusOk);
  EXPECT_EQ(GetLibraryToolbox()->AddPicker(gCString(u"warm"), gCString(u"A.png")),
            kStatusDuplicateKey);
  EXPECT_EQ(toolbox->GetObjectCount(), 1u);
  EXPECT_EQ(toolbox->PinnedObjects().Count(), 1);
  EXPECT_FALSE(manager->IsMenuEntryDisabled(100051, 0xB2DFA15Cu));

  GetSwatchToolboxPins()->PinSwatch(7);
  GetSwatchToolboxHost()->Pin(8);
  EXPECT_TRUE(GetSwatchToolboxPins()->IsSwatchPinned(7));
  EXPECT_TRUE(toolbox->IsPinned(8));
  GetSwatchToolboxPins()->UnpinSwatch(7);
  EXPECT_FALSE(toolbox->IsPinned(7));

  CImage icon(10, 8);
  CKV4CreatePresetData data(gCString(u"/p/soft.kvp"), gCString(u"Round"));
  data.icon = &icon;
  EXPECT_EQ(GetToolPresetHost()->PinToToolbox(data, 0xB2DFA0B0u), kStatusOk);
  PresetToolbox* presets = GetPresetToolbox();
  const uint32_t id =
      presets->FindPresetObject(0xB2DFA0B0u, gCString(u"round"), gCString(u"/P/soft.kvp"));
  ASSERT_NE(id, 0u);
  auto* preset = dynamic_cast<CKV4ToolboxPreset*>(toolbox->FindObject(id));
  ASSERT_NE(preset, nullptr);
  ASSERT_NE(preset->GetThumbnail(), nullptr);
  EXPECT_EQ(preset->GetThumbnail()->GetWidth(), 10);
  EXPECT_EQ(presets->SetNames(id, gCString(u"Hard"), gCString(u"/p/flat.kvp")), kStatusOk);
  EXPECT_EQ(presets->FindPresetObject(0xB2DFA0B0u, gCString(u"Hard"), gCString(u"/p/flat.kvp")),
            id);
  EXPECT_EQ(presets->RemoveObject(id), kStatusOk);
  EXPECT_EQ(toolbox->FindObject(id), nullptr);

  // The painting file's block: the payload written, then read back whole.
  AppEngineHost host;
  EXPECT_TRUE(host.HasToolbox());
  gCMemFile payload;
  ASSERT_EQ(host.WriteToolboxObjects(&payload), kStatusOk);
  ASSERT_EQ(toolbox->Clear(), kStatusOk);
  EXPECT_EQ(toolbox->GetObjectCount(), 0u);
  ASSERT_EQ(payload.Rewind(), kStatusOk);
  ASSERT_EQ(host.ReadToolboxObjects(&payload), kStatusOk);
  EXPECT_EQ(toolbox->GetObjectCount(), 1u);

  EXPECT_TRUE(boxes.Shown().empty());
  // The stencil menu's entry adds a stencil object, pinned at once. Its name prompt is asked of
  // the UI manager, which has no prompt pane to make here and says so.
  TheUiStencilHost().AddStencilToToolbox(41);
  EXPECT_EQ(boxes.Shown().size(), 1u);
  boxes.Clear();
  ASSERT_EQ(toolbox->GetObjectCount(), 2u);
  EXPECT_EQ(toolbox->PinnedObjects()[toolbox->PinnedObjects().Count() - 1]->GetKind(), 3u);

  // "Clear Toolbox" runs the toolbox's Clear.
  (void)manager->HandleCommand(0xB2DFA15Eu, nullptr, manager.get());  // always 0
  EXPECT_EQ(toolbox->GetObjectCount(), 0u);
  EXPECT_TRUE(manager->IsMenuEntryDisabled(100051, 0xB2DFA15Eu));
  EXPECT_TRUE(boxes.Shown().empty());
}

// "CID_AddSpecificLayerToToolbox" hands its index to AddLayer; -1 asks the engine for the
// current layer first. Without an engine there is no layer: index 2 is reported as not made,
// and -1 stays without a layer and adds nothing.
TEST_F(ToolboxWiringTest, AddSpecificLayerGoesToAddLayer) {
  MakeToolbox();
  (void)manager->HandleScriptCommand(0xB2DFA18Du, reinterpret_cast<void*>(uintptr_t{2}), nullptr);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text.rfind(u"An error occurred on attempting to create an object.", 0),
            0u);
  boxes.Clear();
  (void)manager->HandleScriptCommand(
      0xB2DFA18Du, reinterpret_cast<void*>(static_cast<uintptr_t>(0xFFFFFFFFu)), nullptr);
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(toolbox->GetObjectCount(), 0u);
}

}  // namespace
}  // namespace toolboxwiring
