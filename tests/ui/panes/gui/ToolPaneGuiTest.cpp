// The preset, category, grid, font and shadow panes in the real main window with the program's
// packed trees, skins and texts, driven at the X server through the X test extension.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PackedPaneGuiWorld.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CanvasGridSettings.h"
#include "engine/tools/base/CToolProperty.h"
#include "engine/tools/utility/TextTool.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCFolderRef.h"
#include "framework/fonts/CRichTextFontList.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/shell/AppResourceHosts.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/FontEngine.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/gCStringTable.h"
#include "framework/shell/gui/XTestInput.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"
#include "support/TestPaths.h"
#include "ui/controls/CKV2Control.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/CKV3ToolPreset.h"
#include "ui/data/CKV4AddToCategorySetup.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/CKV3AddPresetDialog.h"
#include "ui/panes/CKV3CustomPresetIconCreator.h"
#include "ui/panes/CKV3ShadowEditPane.h"
#include "ui/panes/CKV4AddToCategoryDialog.h"
#include "ui/panes/CKV4FontPicker.h"
#include "ui/panes/CKV4GridSettingsPane.h"
#include "ui/panes/PaneRegistry.h"

namespace toolpanegui {
namespace {

namespace fs = std::filesystem;

// The engine: the oil brush, the canvas's grid, a text style, and the font property it is set.
class GuiEngine : public gCCmdTarget {
 public:
  // Requests carry an address in `b`, and the answer is written through it. No branch returns
  // early, so every message also reaches the grid, and the grid's result is what the caller gets.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (id == engine_msg::kCurrentToolId && b != 0) *reinterpret_cast<uint32_t*>(b) = 4900;
    // Only flag 0 is answered, by filling in the caller's style. This name is why the font test
    // finds the picker opened on index 3.
    if (id == font_picker_ids::kMsgTextStyle && b != 0 && flag == 0)
      reinterpret_cast<TextToolStyle*>(b)->fontName = gCString(u"Ubuntu");
    // The value is copied while the message is being handled, so a test can read it after the
    // sender's record is gone.
    if (id == font_picker_ids::kMsgToolProperty && b != 0)
      fonts.push_back(reinterpret_cast<const ToolPropertyValue*>(b)->value);
    return grid.HandleMessage(id, a, b, flag);
  }
  CanvasGridSettings grid;
  std::vector<float> fonts;
};

// Records what it is sent and answers 0 to everything. The fixture keeps two: `ui_` as the UI
// command target and `owner_` as the owner passed to the dialogs. Payloads are copied inside the
// handler, because `b` is the sender's pointer and a test looks only after the pump has returned.
class Heard : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    ids.push_back(id);
    values.push_back(b);
    if ((id == 0xFF00105Fu || id == 0xFF001060u) && b != 0)
      text = reinterpret_cast<const gCString*>(b)->Text();
    // The path is flattened into `text`, the same field the two string messages above write, so
    // the last of them to arrive wins.
    if (id == add_category_ids::kMsgAdded && b != 0) {
      gCString path;
      reinterpret_cast<const gCFPath*>(b)->GetPath(&path);
      text = path.Text();
    }
    if (id == icon_creator_ids::kMsgIcon && b != 0) {
      const auto* icon = reinterpret_cast<const CImage*>(b);
      iconWidth = icon->GetWidth();
      // Row offsets use the pixels per row and not the width, since an image row may be longer
      // than what is visible. An icon 130 wide is sampled at column 65 of its middle row.
      iconCentre = reinterpret_cast<const uint32_t*>(
          icon->GetPixels())[icon->GetHeight() / 2 * icon->GetPixelsPerRow() +
                             icon->GetWidth() / 2];
    }
    if (id == shadow_ids::kMsgShadowAnswer && b != 0)
      shadow = *reinterpret_cast<const shadow_edit::ShadowSettings*>(b);
    return 0;
  }
  // The list is never cleared, so this answers whether the id has come at least once since the
  // fixture was built, not whether it came last.
  bool Got(uint32_t id) const { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
  std::vector<uint32_t> ids;
  // Holds the raw `b` of the message at the same index in `ids`. Where that was a pointer, it must
  // not be followed after the handler has returned.
  std::vector<uint64_t> values;
  std::u16string text;
  int32_t iconWidth = 0;
  uint32_t iconCentre = 0;
  shadow_edit::ShadowSettings shadow;
};

class GuiHost : public UiHost {
 public:
  uint32_t GetTransitions() const override { return 0; }
  // Commands are recorded and not carried out. `p` is read as a number only for the ids 0xB2DFA1D1
  // to 0xB2DFA1D6; for other ids, or a null `p`, 0xFFFFFFFF is stored to mean that no value was
  // read.
  uint32_t HandleCommand(uint32_t id, void* p, gCCmdTarget*) override {
    commands.push_back({id, p != nullptr && id >= 0xB2DFA1D1u && id <= 0xB2DFA1D6u
                                ? *static_cast<uint32_t*>(p)
                                : 0xFFFFFFFFu});
    return 0;
  }
  gCString GetCommandText(uint32_t id) override { return GetCommandName(id); }
  std::vector<std::pair<uint32_t, uint32_t>> commands;
  gCStatus ReleasePane(CKV3UIBaseObject*) override { return kStatusOk; }
  void SetLicenceAccepted(uint32_t accepted) override { licence = accepted; }
  uint32_t licence = 0;
};

class ToolPaneGui : public panegui::PackedPaneGui {
 protected:
  void InstallTargets() override {
    SetUiHost(&host_);
    SetUICommandTarget(&ui_);
    SetEngineCommandTarget(&engine_);
  }
  // The program holds plain pointers to this fixture's members, so they have to be cleared before
  // the fixture is destroyed.
  void RemoveTargets() override {
    SetEngineCommandTarget(nullptr);
    SetUICommandTarget(nullptr);
    SetUiHost(nullptr);
  }
  // Presses at a screen point, moves the pointer by `by` over some ticks, lets go.
  void Drag(IPoint from, IPoint by) {
    // The pointer is brought to the start and the loop is run for a while before the press, so
    // that the pane has handled the arrival first. A condition that is never true makes PumpUntil
    // run for its whole time limit.
    x_.MoveTo(from.x, from.y);
    plat::SleepMs(50);
    (void)PumpUntil([] { return false; }, 100'000);
    const int start = app_->ticks;
    // The moves and the release fire from the tick callback, so they come while the message loop
    // is running and the button is down. With `by` {30, -12} the pointer is at +15, -6 on the
    // fifth tick and at +30, -12 on the fifteenth; the button goes up on the fortieth.
    app_->onTick = [&, start](int tick) {
      if (tick == start + 5) x_.MoveTo(from.x + by.x / 2, from.y + by.y / 2);
      if (tick == start + 15) x_.MoveTo(from.x + by.x, from.y + by.y);
      if (tick == start + 40) x_.Button(1, false);
    };
    x_.Button(1, true);
    (void)PumpUntil([&] { return app_->ticks >= start + 40; });
    (void)PumpUntil([] { return false; }, 200'000);
    // The callback refers to this call's parameters, so it must be removed before returning.
    app_->onTick = nullptr;
  }
  // Takes X key names, not characters. The loop runs after each key so that one is handled before
  // the next is sent.
  void Type(const std::vector<const char*>& keys) {
    for (const char* key : keys) {
      Press(key);
      (void)PumpUntil([] { return false; }, 50'000);
    }
  }
  // A collection of two categories in folders of the test's own.
  void MakeCollection() {
    dir_ = fs::temp_directory_path() / "kolvane-toolpane-gui";
    // The folder has a fixed name, so anything left by an earlier run is removed before the
    // categories are made.
    fs::remove_all(dir_);
    for (const char* c : {"Soft", "Wet"}) fs::create_directories(dir_ / "user" / c);
    fs::create_directories(dir_ / "program");
    collection_ = std::make_unique<CKV3ResourceCollection>();
    collection_->rootIsCategory = 0;
    // Each byte becomes one UTF-16 unit, which is right only for ASCII paths. The slash is added
    // because these name folders.
    const auto text = [](const fs::path& p) {
      const std::string s = p.string() + "/";
      return gCString(std::u16string(s.begin(), s.end()).c_str());
    };
    gCFolderRef program, user;
    // A failed ASSERT leaves only this function, which is why the tests call it inside
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(program.SetPath(text(dir_ / "program")), 0u);
    ASSERT_EQ(user.SetPath(text(dir_ / "user")), 0u);
    ASSERT_EQ(collection_->Init(0, nullptr, &program, &user, 1, kNoCollectionRecord), 0u);
  }
  GuiHost host_;
  Heard ui_;
  Heard owner_;
  GuiEngine engine_;
  fs::path dir_;
  std::unique_ptr<CKV3ResourceCollection> collection_;
};

// The real dialog with two of its steps replaced: it takes its collection from the test, and
// saving notes the name without writing a file.
class GuiPreset : public CKV3AddPresetDialog {
 public:
  CKV3ResourceCollection* collection = nullptr;
  std::vector<std::string> written;

 protected:
  CKV3ResourceCollection* ToolCollection(uint32_t) override { return collection; }
  gCStatus WritePreset(CKV4CreatePresetData* data, gCFPath*) override {
    const std::u16string name = data->name.Text();
    written.emplace_back(name.begin(), name.end());
    return kStatusOk;
  }
};

// Takes the list from the test, so the indexes checked do not depend on the fonts installed on the
// machine.
class GuiPicker : public CKV4FontPicker {
 public:
  CRichTextFontList* fonts = nullptr;

 protected:
  CRichTextFontList* FontList() override { return fonts; }
};

TEST_F(ToolPaneGui, APresetNamedAndSaved) {
  ASSERT_NO_FATAL_FAILURE(MakeCollection());
  GuiPreset dialog;
  dialog.collection = collection_.get();
  ASSERT_EQ(dialog.Create(&owner_, root_, 0), 0u);
  ASSERT_EQ(dialog.Open(0, 1, 0, &owner_), 0u);
  ASSERT_TRUE(Shown(dialog));
  Type({"s", "k", "y"});  // the name's text is all selected: typing replaces it
  Press("Return");
  // The save is seen through the dialog closing; `written` is compared only after that.
  ASSERT_TRUE(PumpUntil([&] { return dialog.open == 0; })) << "Enter never saved";
  EXPECT_EQ(dialog.written, std::vector<std::string>{"sky"});
}

// The category button's click in the real window opens the category menu of the packed
// resources; its entry, taken with the keys at the X server, runs "Add Preset Category".
TEST_F(ToolPaneGui, ThePresetCategoryButtonOpensTheCategoryMenu) {
  ASSERT_NO_FATAL_FAILURE(MakeCollection());
  CKV3MenuManager menus;
  // The manager has to be registered before the click that opens the menu. It is a local, so the
  // registration is taken back at the end of the test.
  GetUiDataManagers().SetMenus(&menus);
  GuiPreset dialog;
  dialog.collection = collection_.get();
  ASSERT_EQ(dialog.Create(&owner_, root_, 0), 0u);
  ASSERT_EQ(dialog.Open(0, 1, 0, &owner_), 0u);
  ASSERT_TRUE(Shown(dialog));
  CKV2Control* button = dialog.FindControl(add_preset_ids::kMenuButton);
  ASSERT_NE(button, nullptr);
  Click(ScreenPoint(dialog, button->GetWidget()));
  ASSERT_TRUE(PumpUntil([&] { return menus.CurrentMenu() != nullptr; })) << "no menu opened";
  ASSERT_EQ(menus.CurrentMenu()->items.size(), 1u);
  EXPECT_EQ(menus.CurrentMenu()->items[0].label, "Add Preset Category");
  ASSERT_TRUE(PumpUntil([&] { return Gtk().PopupMenuOpen(); })) << "the menu is not shown";
  (void)PumpUntil([] { return false; }, 500'000);  // the menu takes the keyboard
  EXPECT_TRUE(Gtk().PopupMenuOpen()) << "the menu closed by itself";
  // The keys go straight to the X server and PumpUntil is not used between them, because the loop
  // below has to take the resulting MenuCommand message itself. Down moves onto the single entry
  // and Return takes it.
  for (const char* key : {"Down", "Return"}) {
    x_.Key(key, true);
    x_.Key(key, false);
    Gtk().Flush();
    plat::SleepMs(50);
  }
  // The choice comes back as the menu's message, which the program's loop hands to the menu
  // manager.
  bool chosen = false;
  // The clock counts microseconds, so the wait ends after five seconds at most.
  const uint64_t start = plat::MicroClock();
  while (!chosen && plat::MicroClock() - start < 5'000'000) {
    plat::Message m;
    // Peeking does not wait; the short sleep keeps the loop from spinning while the queue is
    // empty.
    if (!backend_->PeekMessage(m)) {
      plat::SleepMs(2);
      continue;
    }
    if (m.id == plat::msg::MenuCommand) {
      (void)menus.HandleMenuMessage(m);
      chosen = true;
    } else {
      // Other messages still have to reach their windows while the test runs the loop in place of
      // the program.
      CWinWindow::DispatchWindowMessage(m);
    }
  }
  ASSERT_TRUE(chosen) << "the keys chose no entry";
  ASSERT_FALSE(host_.commands.empty());
  EXPECT_EQ(host_.commands.back().first, 0xB2DFA10Du) << "Add Preset Category";
  // Taking a menu entry must not save the preset as well.
  EXPECT_TRUE(dialog.written.empty());
  (void)dialog.Close(0, 0, 0);
  GetUiDataManagers().SetMenus(nullptr);
}

TEST_F(ToolPaneGui, AnIconCapturedWithEnter) {
  // A single-coloured patch, added before the creator opens, gives the capture a known colour
  // wherever the frame stands.
  auto* patch = new CCoWidget();
  (void)patch->SetSize(panegui::kPaneGuiWidth, panegui::kPaneGuiHeight, 0);
  // Alpha is the top byte, followed by red 0x30, green 0xA0 and blue 0x50. The checks below split
  // the sampled pixel the same way.
  const uint32_t green = 0xFF30A050u;
  (void)patch->SetColour(green, 0);
  patch->SetVisible(1, 0);
  ASSERT_EQ(root_->AddChild(patch, 0), 0u);
  CKV3CustomPresetIconCreator creator;
  ASSERT_EQ(creator.Create(&owner_, root_, 0), 0u);
  ASSERT_EQ(creator.Open(0, 1, 0, &owner_), 0u);
  ASSERT_TRUE(Shown(creator));
  Press("Return");
  ASSERT_TRUE(PumpUntil([&] { return owner_.Got(icon_creator_ids::kMsgIcon); })) << "no icon";
  // The expected width is 130 pixels.
  EXPECT_EQ(owner_.iconWidth, 200 - 14 - 56);
  EXPECT_EQ(owner_.iconCentre & 0x00FFFFFFu, 0x30A050u);
  EXPECT_EQ(owner_.iconCentre >> 24, 0xFFu);  // the mask is opaque in its middle
}

TEST_F(ToolPaneGui, ACategoryChosenAndAccepted) {
  ASSERT_NO_FATAL_FAILURE(MakeCollection());
  // Chosen before the dialog opens, since the test never picks a category in the dialog and still
  // expects the path to lie in Wet.
  collection_->SetCurrentCategory(gCString(u"Wet"));
  auto* dialog = new CKV4AddToCategoryDialog();
  // Closing must not destroy the dialog, because the test deletes it itself at the end.
  dialog->destroyWhenClosed = 0;
  ASSERT_EQ(dialog->Create(&owner_, root_, 0), 0u);
  CKV4AddToCategorySetup setup;
  setup.collection = collection_.get();
  setup.extension = gCString(u".sw");
  // The setup travels as an address in an integer, so it has to stay alive while the dialog uses
  // it.
  ASSERT_EQ(dialog->Open(0, 1, reinterpret_cast<uint64_t>(&setup), &owner_), 0u);
  ASSERT_TRUE(Shown(*dialog));
  Type({"d", "u", "s", "k"});
  Press("Return");
  ASSERT_TRUE(PumpUntil([&] { return owner_.Got(add_category_ids::kMsgAdded); })) << "not accepted";
  // The answer joins the current category's folder, the typed name and the setup's extension.
  const std::string want = (dir_ / "user" / "Wet" / "dusk.sw").string();
  EXPECT_EQ(owner_.text, std::u16string(want.begin(), want.end()));
  delete dialog;
}

TEST_F(ToolPaneGui, AFontTypedAheadAndTakenWithEnter) {
  CRichTextFontList fonts;
  // The order matters: the picker's selection is checked as an index, here Charter 0, DejaVu Sans
  // 1, DejaVu Serif 2 and Ubuntu 3.
  for (const char16_t* name : {u"Bitstream Charter", u"DejaVu Sans", u"DejaVu Serif", u"Ubuntu"})
    ASSERT_EQ(fonts.AddFamily(gCString(name)), 0u);
  GuiPicker picker;
  picker.fonts = &fonts;
  ASSERT_EQ(picker.Create(&owner_, root_, 0), 0u);
  ASSERT_EQ(picker.Open(0, 1, 0, &owner_), 0u);
  ASSERT_TRUE(Shown(picker));
  EXPECT_EQ(picker.GetSelectedFont(), 3);
  Type({"d", "e", "j"});
  // Both DejaVu families begin with the typed letters, and the first of them is selected.
  EXPECT_EQ(picker.GetSelectedFont(), 1);
  Press("Return");
  ASSERT_TRUE(PumpUntil([&] { return !engine_.fonts.empty(); })) << "Enter set no font";
  // The engine is sent the chosen family's index as a float, not its name.
  EXPECT_FLOAT_EQ(engine_.fonts.back(), 1.0f);
}

TEST_F(ToolPaneGui, TheGridToggledByAClick) {
  // Starting from a hidden grid makes the click ask for 1, the value checked at the end.
  engine_.grid.visible = 0;
  CKV4GridSettingsPane pane;
  ASSERT_EQ(pane.Create(nullptr, root_, 0), 0u);
  ASSERT_EQ(pane.Open(0, 1, 0, nullptr), 0u);
  ASSERT_TRUE(Shown(pane));
  CKV2Control* shown = pane.FindControl(grid_ids::kVisible);
  ASSERT_NE(shown, nullptr);
  Click(ScreenPoint(pane, shown->GetWidget()));
  ASSERT_TRUE(PumpUntil([&] { return !host_.commands.empty(); })) << "the click ran nothing";
  // The host only records the command, so the request is what is checked here, not a change in the
  // engine's grid.
  EXPECT_EQ(host_.commands.back(), std::make_pair(grid_ids::kSetVisibility, 1u));
}

TEST_F(ToolPaneGui, TheShadowPadDragged) {
  auto* pane = new CKV3ShadowEditPane();
  pane->destroyWhenClosed = 0;
  ASSERT_EQ(pane->Create(&owner_, root_, 0), 0u);
  shadow_edit::ShadowSettings shadow;
  CKV3ShadowEditSetup setup;
  setup.shadow = &shadow;
  ASSERT_EQ(pane->Open(0, 1, reinterpret_cast<uint64_t>(&setup), &owner_), 0u);
  ASSERT_TRUE(Shown(*pane));
  CKV2Control* pad = pane->FindControl(shadow_ids::kPad);
  ASSERT_NE(pad, nullptr);
  // The drag is relative: pressing does not move the shadow to the pointer, and one pixel is one
  // unit. From the default offsets of 2 and 2, a drag of {30, -12} gives 32 and -10.
  Drag(ScreenPoint(*pane, pad->GetWidget()), {30, -12});
  EXPECT_EQ(pane->GetShadow()->offsetX, 32);
  EXPECT_EQ(pane->GetShadow()->offsetY, -10);
  Press("Return");
  ASSERT_TRUE(PumpUntil([&] { return owner_.Got(shadow_ids::kMsgShadowAnswer); })) << "no OK";
  // The new offset reaches the owner in the answer message, from which Heard took its copy.
  EXPECT_EQ(owner_.shadow.offsetX, 32);
  EXPECT_EQ(shadow.offsetX, 2);  // the caller's own record is the owner's to change
  delete pane;
}

}  // namespace
}  // namespace toolpanegui
