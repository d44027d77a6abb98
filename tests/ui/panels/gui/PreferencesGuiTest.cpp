// The preferences panel in a real window, driven at the X server: the style page opened by its
// title bar, a tint preset clicked and OK pressed change the interface tint.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCFolderRef.h"
#include "support/ScopedEnvironment.h"
#include "ui/controls/CKV2Button.h"
#include "ui/data/CKV3SwatchInfo.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/panels/CKV3PreferenceEntry.h"
#include "ui/panels/CKV3PreferencesPane.h"
#include "ui/panels/PrefPages.h"
#include "ui/panels/PrefsIds.h"
#include "ui/panes/gui/PackedPaneGuiWorld.h"

namespace prefsgui {
namespace {

namespace pi = prefs_ids;

// The tint as the UI manager keeps it: asked and set through its message.
class TintHost : public UiHost {
 public:
  uint32_t GetTransitions() const override { return 0; }
  gCStatus ReleasePane(CKV3UIBaseObject*) override { return kStatusOk; }
  uint32_t GetInterfaceTint() const override { return tint; }
  uint32_t tint = 0xFFD3FF4Cu;
};

// Both directions of the tint message pass through the caller's uint32_t behind b: flag 0 writes
// the host's tint there, any other flag stores the value found there. Other messages, a null b or
// an unset host leave everything untouched and still answer 0.
class TintTarget : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) override {
    if (id != pi::kMsgTint || b == 0 || host == nullptr) return 0;
    auto* value = reinterpret_cast<uint32_t*>(b);
    // A set forces the top byte to FF, so 0x003366CC would be kept as 0xFF3366CC, while a read
    // hands the tint back as it stands.
    if (flag == 0)
      *value = host->tint;
    else
      host->tint = *value | 0xFF000000u;
    return 0;
  }
  TintHost* host = nullptr;
};

class PrefsGui : public panegui::PackedPaneGui {
 protected:
  void InstallTargets() override {
    target_.host = &host_;
    SetUiHost(&host_);
    SetUICommandTarget(&target_);
    // The swatch file's words are the application's strings.
    gCString path;
    ASSERT_EQ(path.AssignUtf8((std::string(testpaths::kBuiltResources) + "/system.bsf").c_str()),
              0u);
    gCFile strings;
    const gCFRef ref(path);
    ASSERT_EQ(strings.OpenExisting(&ref, FileAccessMode::kRead), 0u);
    ASSERT_EQ(app_->GetStringTable().Load(&strings, 1), 0u);
    // The preset file must exist before the test creates its pane, because the user row it clicks
    // comes from this file.
    gCFolderRef folder;
    ASSERT_EQ(CKV3PrefStyleEntry::GetUserTintFolder(&folder, 1), 0u);
    gCFRef file;
    ASSERT_EQ(folder.Append(CKV3PrefStyleEntry::TintFileName(), &file), 0u);
    gCFile out;
    ASSERT_EQ(out.Open(&file, FileAccessMode::kWrite), 0u);
    SwatchList records;
    auto record = std::make_unique<CKV3SwatchInfo>(0xFFFFFFFFu);
    record->colour = 0xFF3366CCu;
    record->name = gCString(u"Harbour");
    records.push_back(std::move(record));
    CKV3SwatchManager writer;
    ASSERT_EQ(writer.WriteSwatches(0xFFFFFFFFu, &out, &records), 0u);
    // Closed here so the records are completely written before the pane opens the same file for
    // reading.
    ASSERT_EQ(out.Close(), 0u);
  }
  void RemoveTargets() override {
    // The pane goes first, while the host and the message target it was opened with are still
    // installed.
    pane_.reset();
    SetUICommandTarget(nullptr);
    SetUiHost(nullptr);
  }
  // Declared before data_, whose initialiser asks it for the path; members are destroyed in
  // reverse, so the variable's guard goes before the folder does.
  ScopedTempFolder temp_;
  ScopedEnvVar data_{"XDG_DATA_HOME", temp_.Path() + "/data"};
  TintHost host_;
  TintTarget target_;
  std::unique_ptr<CKV3PreferencesPane> pane_;
};

TEST_F(PrefsGui, ATintPresetClickedAndOkChangeTheInterfaceTint) {
  pane_ = std::make_unique<CKV3PreferencesPane>();
  ASSERT_EQ(pane_->Create(nullptr, root_, 0), 0u);
  ASSERT_EQ(pane_->Open(0, 1, 0, nullptr), 0u);
  ASSERT_TRUE(Shown(*pane_));
  auto* style = dynamic_cast<CKV3PrefStyleEntry*>(
      pane_->Entries().GetAtChecked(pane_->IndexOfEntry(pi::kStylePage)));
  ASSERT_NE(style, nullptr);
  // One row for the one record written in InstallTargets; none would mean that the file was not
  // found or not read.
  ASSERT_EQ(style->UserRows().Count(), 1);
  Click(ScreenPoint(*pane_, style->FindControl(pi::kTitleButton)->GetWidget()));
  // The row's screen point is taken only after the page has opened, since a shut page offers no
  // row to hit.
  ASSERT_TRUE(PumpUntil([&] { return style->IsCollapsed() == 0; })) << "the page stayed shut";
  Click(ScreenPoint(*pane_, style->UserRows().GetAtChecked(0)->GetWidget()));
  // A preset click changes only the page's own swatch; the host still holds its starting tint, so
  // the change seen later must come from OK.
  ASSERT_TRUE(PumpUntil([&] { return style->SwatchColour(124957u) == 0xFF3366CCu; }))
      << "the preset's colour never reached the tint swatch";
  EXPECT_EQ(host_.tint, 0xFFD3FF4Cu) << "nothing before OK";
  CKV2Control* ok = pane_->FindControl(kControlPaneOkId);
  ASSERT_NE(ok, nullptr);
  Click(ScreenPoint(*pane_, ok->GetWidget()));
  // The preset's top byte is already FF, so the OR in TintTarget leaves it equal to the colour
  // clicked.
  ASSERT_TRUE(PumpUntil([&] { return host_.tint == 0xFF3366CCu; })) << "the tint stayed";
}

}  // namespace
}  // namespace prefsgui
