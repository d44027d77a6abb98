// The script player over a real engine and its script manager with a recording saved and
// loaded: what it shows for each kind of header, the size coupled to its option, OK making the
// painting and starting playback, a refused painting, a failed settings save, and Cancel.
#include <gtest/gtest.h>

#include "ScriptRecordWorld.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV4ToggleControl.h"
#include "ui/controls/CKV4XYMeasure.h"
#include "ui/controls/ControlMessages.h"

namespace scriptrec {
namespace {

// These tests check the script player pane by editing the loaded script's header in memory,
// opening the pane on it and reading back what its widgets and controls show. The fixture saves
// and loads a recording first, so header fields must be set between that and opening the player. A
// test then presses toggles or types sizes, dismisses the pane with OK or Cancel, and looks at the
// painting size, the script state, the playback strip and the calls logged by the script host. A
// widget that is not a text label reads as an empty string.
std::u16string PlayerText(CWidget* widget) {
  gCString text;
  if (auto* label = dynamic_cast<CTxWidget*>(widget)) label->GetText(text);
  return text.Text();
}

// The engine as the player reaches it, refusing new paintings with a status of its own.
class RefusingEngine final : public gCCmdTarget {
 public:
  // Only the request for a new painting is caught here; other messages go on to the real engine
  // with their arguments and answer unchanged.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (id == player_ids::kMsgNewPainting) {
      ++refused;
      // A non-zero status that the test later finds again, unchanged, in the pane host's error
      // list.
      return 16;
    }
    return engine->HandleMessage(id, a, b, flag);
  }
  // Not owned. It must be set before a forwarded message arrives, because HandleMessage uses it
  // without a null check.
  CDWXBackbone* engine = nullptr;
  int refused = 0;
};

class ScriptPlayerTest : public RecordWorld {
 protected:
  // The base world has to stand before SaveAndLoad can record into its folder. Afterwards the
  // script is loaded and not playing, which is the state that the tests begin from.
  void SetUp() override {
    RecordWorld::SetUp();
    SaveAndLoad(folder_.Path() + "/played.kvs");
  }
  // Uses EXPECT and not ASSERT, because a gtest ASSERT cannot return from a function that has a
  // value to give. The caller must therefore check the result for null itself.
  CKV3ScriptPlayer* OpenPlayer() {
    auto* player =
        dynamic_cast<CKV3ScriptPlayer*>(paneHost_.GetPanel(player_ids::kPane, nullptr, 1, nullptr));
    EXPECT_NE(player, nullptr) << paneHost_.lastCreate;
    if (player != nullptr) {
      EXPECT_EQ(player->Open(0, 1, 0, nullptr), 0u);
    }
    return player;
  }
  // Null once the pane has been closed, which is how the tests see that a dismissal went through.
  CKV3ScriptPlayer* Player() { return paneHost_.Live<CKV3ScriptPlayer>(player_ids::kPane); }
  // Searches from the pane's content widget. The id kGroupText is used in both the comment group
  // and the newer-build group, so those texts are looked up through their own group instead.
  static CWidget* Part(CKV3ScriptPlayer& player, uint32_t id) {
    return player.GetContentWidget()->FindChildById(id);
  }
  // A missing widget counts as not shown, so a false answer does not tell a hidden part from one
  // that was never made.
  static bool Shown(CKV3ScriptPlayer& player, uint32_t id) {
    CWidget* widget = Part(player, id);
    return widget != nullptr && widget->IsVisible() != 0;
  }
  static CKV4ToggleControl* Toggle(CKV3ScriptPlayer& player, uint32_t id) {
    return dynamic_cast<CKV4ToggleControl*>(player.FindControl(id));
  }
  // The toggle's click as it tells its owner.
  static void Flip(CKV3ScriptPlayer& player, uint32_t id, float value) {
    // A failed ASSERT here leaves only Flip, not the test that called it.
    CKV4ToggleControl* toggle = Toggle(player, id);
    ASSERT_NE(toggle, nullptr);
    (void)toggle->SetChecked(value == 1.0f ? 1 : 0, 0);
    // The message carries the addresses of the toggle and of the local value, so the value can be
    // read only while this call runs.
    EXPECT_EQ(player.HandleMessage(control_msg::kValueChanged, reinterpret_cast<uint64_t>(toggle),
                                   reinterpret_cast<uint64_t>(&value), 1),
              0);
  }
  int Calls(const std::string& call) const {
    return static_cast<int>(std::count(scriptHost_.calls.begin(), scriptHost_.calls.end(), call));
  }
  // The canvas is asked for anew at each call, so the size is right even after a new painting has
  // replaced the canvas.
  IPoint PaintingSize() {
    CCanvas* canvas = engine_->GetCanvas();
    return {canvas->GetCanvasWidth(), canvas->GetCanvasHeight()};
  }
};

TEST_F(ScriptPlayerTest, EachKindOfHeaderShowsItsSizeOptionOrNote) {
  // The last row sets one bit above 0xFFFF and expects the same result as 0xFFFF itself, so the
  // player cannot test for the whole painting by comparing all the flags for equality.
  const struct {
    const char* name;
    uint32_t flags;
    bool sizeControl;
    bool note;
    uint32_t recordedSizeEnabled;
  } rows[] = {
      {"no feature flags", 0u, true, false, 1u},
      {"the short start", 0x34u, true, false, 1u},
      {"the whole painting", 0xFFFFu, false, true, 0u},
      {"the whole painting with high bits", 0x1FFFFu, false, true, 0u},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Script()->header.featureFlags = row.flags;
    Script()->header.paintingWidth = 640;
    Script()->header.paintingHeight = 480;
    CKV3ScriptPlayer* player = OpenPlayer();
    ASSERT_NE(player, nullptr);
    CKV4XYMeasure* size = player->SizeControl();
    EXPECT_EQ(size != nullptr, row.sizeControl);
    EXPECT_EQ(Shown(*player, player_ids::kSize), row.sizeControl);
    EXPECT_EQ(Shown(*player, player_ids::kWholeNote), row.note);
    if (size != nullptr) {
      EXPECT_EQ(size->IsEnabled(), 0u);  // the recorded size is in use
      EXPECT_EQ(size->GetPixelSize().x, 640);
      EXPECT_EQ(size->GetPixelSize().y, 480);
    }
    if (row.note) {
      EXPECT_EQ(PlayerText(Part(*player, player_ids::kWholeNoteText)),
                u"The script brings its own painting. It was recorded at 640, 480.");
    }
    ASSERT_NE(Toggle(*player, player_ids::kRecordedSize), nullptr);
    ASSERT_NE(Toggle(*player, player_ids::kSkipWaits), nullptr);
    EXPECT_EQ(Toggle(*player, player_ids::kRecordedSize)->IsChecked(), 1u);
    EXPECT_EQ(Toggle(*player, player_ids::kSkipWaits)->IsChecked(), 0u);
    // With a whole painting the option stays checked but is disabled, since there is no size
    // control left for it to govern.
    EXPECT_EQ(Toggle(*player, player_ids::kRecordedSize)->IsEnabled(), row.recordedSizeEnabled);
    // The player is closed before the next row changes the header, so each row is judged on a
    // player opened for its own flags.
    EXPECT_EQ(player->Dismiss(kControlPaneCancelId), 0u);
    EXPECT_EQ(Player(), nullptr);
  }
}

TEST_F(ScriptPlayerTest, NameAuthorCommentAndTheNewerBuildWarning) {
  const struct {
    const char* name;
    std::u16string script, author, comment;
    bool newer;
    std::u16string shownName, shownAuthor;
  } rows[] = {
      {"an empty header", u"", u"", u"", false, u"Untitled", u"by an unknown maker"},
      {"a named script", u"Morning Sea", u"Ana", u"Waves first, then the sky.", false,
       u"Morning Sea", u"by Ana"},
      {"a script from a newer build", u"Late", u"", u"", true, u"Late", u"by an unknown maker"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Script()->header.scriptName = gCString(row.script.c_str());
    Script()->header.authorName = gCString(row.author.c_str());
    Script()->header.comment = gCString(row.comment.c_str());
    // The script host's answer decides the warning here; nothing in the header is changed for it.
    scriptHost_.newer = row.newer;
    CKV3ScriptPlayer* player = OpenPlayer();
    ASSERT_NE(player, nullptr);
    CWidget* names = Part(*player, player_ids::kNameGroup);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(PlayerText(names->FindChildById(player_ids::kName)), row.shownName);
    EXPECT_EQ(PlayerText(names->FindChildById(player_ids::kAuthor)), row.shownAuthor);
    // An empty comment hides the whole group, not just its text.
    EXPECT_EQ(Shown(*player, player_ids::kCommentGroup), !row.comment.empty());
    if (!row.comment.empty()) {
      CWidget* group = Part(*player, player_ids::kCommentGroup);
      CWidget* text = group->FindChildById(player_ids::kGroupText);
      EXPECT_EQ(PlayerText(text), row.comment);
      // The group ends 7 below its text: a text at 5 with a height of 30 would give a group 42
      // high.
      EXPECT_EQ(group->GetHeight(), text->GetPosition().y + text->GetHeight() + 7);
      // Laid out below the names.
      EXPECT_EQ(group->GetPosition().y, names->GetPosition().y + names->GetHeight());
    }
    EXPECT_EQ(Shown(*player, player_ids::kNewerGroup), row.newer);
    if (row.newer) {
      EXPECT_EQ(
          PlayerText(Part(*player, player_ids::kNewerGroup)->FindChildById(player_ids::kGroupText)),
          u"A newer version of Kolvane made this script. Some of it may not play as it "
          u"was recorded.");
    }
    // Without a preview the names stand at the top.
    EXPECT_FALSE(Shown(*player, player_ids::kPreview));
    // This test sets no preview image, so the names group moves up to 0 and leaves no gap.
    EXPECT_EQ(names->GetPosition().y, 0);
    (void)player->Dismiss(kControlPaneCancelId);
  }
}

TEST_F(ScriptPlayerTest, ThePreviewShowsAndPushesTheRestDown) {
  auto preview = std::make_unique<CImage>(120, 90);
  ASSERT_TRUE(preview->IsAllocated());
  auto* pixels = reinterpret_cast<uint32_t*>(preview->GetPixels());
  // The fill goes by stride and not by width, so padding at the end of a row is covered as well.
  // With a stride of 480 bytes that is 120 pixels times 90 rows, or 10800 writes.
  for (int64_t i = 0; i < int64_t{preview->GetStride() / 4} * 90; ++i) pixels[i] = 0xFF3F86B8u;
  // The header owns the image from here on, and the local pointer is null.
  Script()->header.previewImage = std::move(preview);
  CKV3ScriptPlayer* player = OpenPlayer();
  ASSERT_NE(player, nullptr);
  auto* widget = dynamic_cast<CImWidget*>(Part(*player, player_ids::kPreview));
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->IsVisible(), 1u);
  ASSERT_NE(widget->GetImage(), nullptr);
  // The widget holds an image already as wide as itself, not the 120 pixel original unless the two
  // widths happen to agree.
  EXPECT_EQ(widget->GetImage()->GetWidth(), widget->GetWidth());
  EXPECT_EQ(Part(*player, player_ids::kNameGroup)->GetPosition().y,
            widget->GetPosition().y + widget->GetHeight());
}

TEST_F(ScriptPlayerTest, TurningTheRecordedSizeOffAndOnResetsTheSize) {
  Script()->header.featureFlags = 0x34u;
  Script()->header.paintingWidth = 300;
  Script()->header.paintingHeight = 200;
  CKV3ScriptPlayer* player = OpenPlayer();
  ASSERT_NE(player, nullptr);
  CKV4XYMeasure* size = player->SizeControl();
  ASSERT_NE(size, nullptr);
  // A real press on the option reaches it through the tree.
  PressWidget(*player, Toggle(*player, player_ids::kRecordedSize)->GetWidget());
  EXPECT_EQ(Toggle(*player, player_ids::kRecordedSize)->IsChecked(), 0u);
  EXPECT_EQ(size->IsEnabled(), 1u);
  // Sending "off" a second time must change nothing: the size control stays open for typing.
  Flip(*player, player_ids::kRecordedSize, 0.0f);
  EXPECT_EQ(size->IsEnabled(), 1u);
  int32_t typed[2] = {900, 700};
  ASSERT_EQ(size->UpdateValues(1, typed, 0), kStatusOk);
  EXPECT_EQ(size->GetPixelSize().x, 900);
  // Switching the option on again drops the typed 900 by 700 and puts back the header's 300 by
  // 200.
  Flip(*player, player_ids::kRecordedSize, 1.0f);
  EXPECT_EQ(size->IsEnabled(), 0u);
  EXPECT_EQ(size->GetPixelSize().x, 300);
  EXPECT_EQ(size->GetPixelSize().y, 200);
  // Another control's value is not the player's to answer.
  float value = 1.0f;
  EXPECT_EQ(
      player->OnPaneMessage(control_msg::kValueChanged,
                            reinterpret_cast<uint64_t>(Toggle(*player, player_ids::kSkipWaits)),
                            reinterpret_cast<uint64_t>(&value), 1),
      0);
}

TEST_F(ScriptPlayerTest, OkMakesThePaintingAndStartsPlayback) {
  // Each row starts from a 300 by 200 painting, so 300 by 200 afterwards means that none was made.
  // 400 by 250 is the header's size and 512 by 384 the typed one.
  const struct {
    const char* name;
    uint32_t flags;
    bool customSize;
    bool skipWaits;
    IPoint painting;
    uint32_t scaled;
  } rows[] = {
      {"the recorded size with waits", 0x34u, false, false, {400, 250}, 1u},
      {"a size of its own without waits", 0x34u, true, true, {512, 384}, 1u},
      {"the whole painting: no new painting", 0xFFFFu, false, false, {300, 200}, 1u},
      {"no flags: no new painting, no scaling", 0u, false, false, {300, 200}, 0u},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The row before leaves the script playing, and Stop brings it back to loaded.
    if (Script()->GetState() != kScriptLoaded) (void)Script()->Stop();
    ASSERT_EQ(Script()->GetState(), kScriptLoaded);
    CProjectInfo start(300, 200, gCString(u"sketch"), gCString(), nullptr);
    ASSERT_EQ(
        engine_->HandleMessage(engine_msg::kNewPainting, 0, reinterpret_cast<uint64_t>(&start), 1),
        0);
    Script()->header.featureFlags = row.flags;
    Script()->header.paintingWidth = 400;
    Script()->header.paintingHeight = 250;
    // Cleared so that a 1 after OK can only come from this row's player.
    Script()->applyStartupScale = 0;
    // Forgets the calls of earlier rows, so the count of saves below is for this OK alone.
    scriptHost_.calls.clear();
    CKV3ScriptPlayer* player = OpenPlayer();
    ASSERT_NE(player, nullptr);
    if (row.skipWaits) Flip(*player, player_ids::kSkipWaits, 1.0f);
    if (row.customSize) {
      // The size control is disabled while the recorded size is in use, so the option goes off
      // before the size is typed. The other order would not do, since changing the option resets
      // the size.
      Flip(*player, player_ids::kRecordedSize, 0.0f);
      int32_t typed[2] = {512, 384};
      ASSERT_EQ(player->SizeControl()->UpdateValues(1, typed, 0), kStatusOk);
    }
    EXPECT_EQ(player->Dismiss(kControlPaneOkId), 0u);
    EXPECT_EQ(Player(), nullptr);
    EXPECT_EQ(PaintingSize().x, row.painting.x);
    EXPECT_EQ(PaintingSize().y, row.painting.y);
    ASSERT_NE(Playback(), nullptr);
    EXPECT_EQ(Playback()->open, 1u);
    EXPECT_EQ(Calls("SavePlaybackSettings"), 1);
    EXPECT_EQ(Script()->applyStartupScale, row.scaled);
    EXPECT_EQ(Script()->GetState(), kScriptPlaying);
    // The script stores the opposite of the option: skipping waits gives 0, keeping them gives 1.
    EXPECT_EQ(Script()->honourWaits, row.skipWaits ? 0u : 1u);
    (void)Playback()->Close(0, 1, 0);
  }
}

TEST_F(ScriptPlayerTest, ARefusedPaintingShowsTheErrorAndStartsNothing) {
  Script()->header.featureFlags = 0x34u;
  RefusingEngine refusing;
  refusing.engine = engine_.get();
  CDWXBackbone* engine = engine_.get();
  // The pane gets the script manager straight from the engine, while engine commands go to the
  // refusing target set below. The lambda captures a plain pointer, which stays valid as long as
  // the fixture's engine.
  SetScriptPaneSources(
      {[engine]() { return dynamic_cast<CScriptManager*>(&engine->GetScriptManager()); }, nullptr,
       nullptr, nullptr});
  SetEngineCommandTarget(&refusing);
  CKV3ScriptPlayer* player = OpenPlayer();
  ASSERT_NE(player, nullptr);
  // Dismiss answers 0 even though the painting was refused; the failure shows in the host's error
  // list.
  EXPECT_EQ(player->Dismiss(kControlPaneOkId), 0u);
  // Both settings are put back before the ASSERT on the error list, which can end the test early,
  // because the refusing target is a local that dies with the test.
  SetEngineCommandTarget(engine_.get());
  SetScriptPaneSources({});
  EXPECT_EQ(refusing.refused, 1);
  ASSERT_EQ(paneHost_.errors.size(), 1u);
  EXPECT_EQ(paneHost_.errors[0].first, 16u);
  EXPECT_EQ(paneHost_.errors[0].second, dialogs::AppText(player_ids::kPaintingNotMade).Text());
  EXPECT_EQ(Playback(), nullptr);
  // The painting is asked for before the settings are saved, so a refusal leaves no save behind
  // and the script still loaded.
  EXPECT_EQ(Calls("SavePlaybackSettings"), 0);
  EXPECT_EQ(Script()->GetState(), kScriptLoaded);
}

TEST_F(ScriptPlayerTest, AFailedSettingsSaveOpensTheStripButPlaysNothing) {
  scriptHost_.saveAnswer = 16;
  CKV3ScriptPlayer* player = OpenPlayer();
  ASSERT_NE(player, nullptr);
  (void)player->Dismiss(kControlPaneOkId);
  EXPECT_EQ(Calls("SavePlaybackSettings"), 1);
  ASSERT_NE(Playback(), nullptr);
  // The strip is open, but playback waits for a successful save, so the script has not left the
  // loaded state.
  EXPECT_EQ(Script()->GetState(), kScriptLoaded);
}

TEST_F(ScriptPlayerTest, CancelStopsAndKeepsTheScriptLoaded) {
  CKV3ScriptPlayer* player = OpenPlayer();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->Dismiss(kControlPaneCancelId), 0u);
  EXPECT_EQ(Player(), nullptr);
  EXPECT_EQ(Playback(), nullptr);
  EXPECT_EQ(Calls("SavePlaybackSettings"), 0);
  EXPECT_EQ(Script()->GetState(), kScriptLoaded);
  // And it plays from the start once asked again.
  EXPECT_EQ(Script()->StartPlayback(1), kStatusOk);
  EXPECT_EQ(Script()->GetState(), kScriptPlaying);
}

}  // namespace
}  // namespace scriptrec
