// The gradient editor's colours and files: the swatches and their pickers, the colour source
// of a colour point, the pane menu, the collection's choice and saving into the library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "GradientEditorWorld.h"
#include "engine/backbone/gradients/GradientFile.h"
#include "framework/core/AtomicSave.h"
#include "framework/core/gCFolderRef.h"
#include "support/ScopedAllocFailure.h"
#include "ui/data/CKV3ResourceCollection.h"

namespace gradedit {
namespace {

namespace fs = std::filesystem;

// Drives an open gradient editor through its message and control handlers, then checks the
// commands, engine calls and files that result. The helpers play the editor's partners: Hold is
// the mouse, Picked a colour picker, Chosen the collection pane and Saved the answer of the
// add-to-category dialog. A picked colour goes to the target chosen last, so a test works a swatch
// or the point colour control before it calls Picked. The library exists only after MakeLibrary,
// which BasicItems needs. The helpers pass addresses of locals as integers, valid for the length
// of the call.
class GradientColoursTest : public GradientEditorWorld {
 protected:
  // The first point follows the engine's first colour while its own stored colour is black, so a
  // test can tell the followed colour from the stored one. The source dies on return; tests read
  // GetWorkingGradient afterwards.
  void OpenFollowing() {
    CGradientDef source;
    KVGradientPoint first = OwnColour(0.0f, 0, 0, 0);
    first.colourSource = kGradientFirstColour;
    ASSERT_EQ(source.ColourPoints().AddKey(first), 0u);
    ASSERT_EQ(source.ColourPoints().AddKey(OwnColour(1.0f, 0.2f, 0.4f, 0.6f)), 0u);
    ASSERT_NE(OpenEditor(&source), nullptr);
  }
  // A press of the control held for `ms` of the manual clock, then released.
  int64_t Hold(CKV2Control* control, uint32_t ms) {
    // The button must already be down when OnControlPressed starts, since that call does not
    // return until the press is decided.
    PointAt(control->GetWidget(), {5, 5});
    backend_.InjectButton(plat::vk::LButton, true);
    Drain();
    uint32_t held = 0;
    app_->onTick = [&, ms](int) {
      // One tick is 10,000 microseconds, counted below as 10 ms: a hold of 200 releases on the
      // 20th tick.
      plat::AdvanceManualClock(10'000);
      held += 10;
      if (held >= ms) backend_.InjectButton(plat::vk::LButton, false);
      Drain();
    };
    const int64_t answer = editor_->OnControlPressed(control, 0);
    // The callback holds references to this call's locals, so it must go before they do.
    app_->onTick = nullptr;
    // If the handler returned before the time was up, the button is still down; this release keeps
    // it out of the next press.
    backend_.InjectButton(plat::vk::LButton, false);
    Drain();
    return answer;
  }
  void Picked(uint32_t message, uint64_t sender, float r, float g, float b) {
    CColourValue colour;
    colour.SetRGB(r, g, b);
    (void)editor_->HandleMessage(message, sender, reinterpret_cast<uintptr_t>(&colour), 1);
  }
  // The cast to gCCmdTarget comes before the cast to an integer, because a base's address may
  // differ from the object's own.
  uint64_t Self() { return reinterpret_cast<uintptr_t>(static_cast<gCCmdTarget*>(editor_.get())); }
  // The library at the temporary folder: program and user folders with a "Basic" category.
  void MakeLibrary() {
    fs::create_directories(temp_.Path() + "/program/Basic");
    fs::create_directories(temp_.Path() + "/user/Basic");
    // This folder lies outside both library roots, so a file saved there belongs to no category.
    fs::create_directories(temp_.Path() + "/elsewhere");
    gCString p, u;
    ASSERT_EQ(p.AssignUtf8((temp_.Path() + "/program/").c_str()), 0u);
    ASSERT_EQ(u.AssignUtf8((temp_.Path() + "/user/").c_str()), 0u);
    const gCFolderRef program(p), user(u);
    library_ = std::make_unique<CKV3ResourceCollection>();
    // Files are admitted by their content, not by their extension.
    library_->SetFileFilterCallback([](gCStream* file, CKV3ResourceCategory*) -> uint32_t {
      return IsGradientFileStream(file) ? 1u : 0u;
    });
    ASSERT_EQ(library_->Init(0, nullptr, &program, &user, 1, kNoCollectionRecord), 0u);
    gradients_.library = library_.get();
  }
  // The value tells which request is being answered: the default is the editor's own save entry,
  // and any other number plays the answer to someone else's dialog.
  void Saved(const std::string& path, uint32_t value = gi::kSaveEntry) {
    CKV4AddToCategorySetup setup;
    setup.value = value;
    gCString text;
    ASSERT_EQ(text.AssignUtf8(path.c_str()), 0u);
    const gCFRef ref(text);
    (void)editor_->HandleMessage(gi::kMsgAddedToCategory, reinterpret_cast<uintptr_t>(&setup),
                                 reinterpret_cast<uintptr_t>(&ref), 1);
  }
  // A missing file reads as an empty string, so a test that relies on the bytes first checks that
  // they are not empty.
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A missing category gives -1, which keeps it apart from an empty one.
  int32_t BasicItems() {
    CKV3ResourceCategory* basic = library_->GetCategoryByName(gCString(u"Basic"));
    return basic != nullptr ? basic->GetItemCount() : -1;
  }
  void Chosen(gCCmdTarget* sender, const std::string& path) {
    gCString text;
    ASSERT_EQ(text.AssignUtf8(path.c_str()), 0u);
    const gCFRef ref(text);
    (void)editor_->HandleMessage(gi::kMsgChosenInCollection, reinterpret_cast<uintptr_t>(sender),
                                 reinterpret_cast<uintptr_t>(&ref), 1);
  }
  // The points lie a tenth apart, so four of them sit at 0, 0.1, 0.2 and 0.3. The checks are
  // EXPECT because an ASSERT cannot return from a function with a value.
  std::string WriteGradient(const std::string& name, int32_t points) {
    CGradientDef g;
    for (int32_t i = 0; i < points; ++i)
      EXPECT_EQ(g.ColourPoints().AddKey(OwnColour(static_cast<float>(i) / 10.0f, 0, 1, 0)), 0u);
    const std::string path = temp_.Path() + "/" + name;
    gCString text;
    EXPECT_EQ(text.AssignUtf8(path.c_str()), 0u);
    EXPECT_EQ(
        SaveFileAtomically(
            text, [&](gCStream& out) { return WriteGradientFile(g, &out, GradientColours{}); }),
        0u);
    return path;
  }

  // Null until MakeLibrary runs; the fixture owns the collection and gradients_ gets only the bare
  // pointer.
  std::unique_ptr<CKV3ResourceCollection> library_;
};

TEST_F(GradientColoursTest, AShortPressIsAClickAndALongOneOpensTheFloatingPicker) {
  OpenFollowing();
  CKV2Control* swatch = editor_->FindControl(gi::kFirstSwatch);
  ASSERT_NE(swatch, nullptr);
  struct Case {
    uint32_t ms;
    int64_t answer;
    int floating;
  };
  // The limit lies above 500 ms and no higher than 700: the first two holds answer 0 and send no
  // command, the third answers 2 and sends one.
  for (const Case& c : {Case{200, 0, 0}, Case{500, 0, 0}, Case{700, 2, 1}}) {
    SCOPED_TRACE(c.ms);
    editorHost_.commands.clear();
    EXPECT_EQ(Hold(swatch, c.ms), c.answer);
    EXPECT_EQ(editorHost_.Count(gi::kCmdFloatingColour), c.floating);
    if (c.floating == 0) continue;
    EXPECT_EQ(editor_->GetColourTarget(), static_cast<int32_t>(gi::kFirstSwatch));
    EXPECT_FLOAT_EQ(editorHost_.commands.back().colour.alpha, 1.0f);
    EXPECT_EQ(editorHost_.commands.back().sender, editor_.get());
  }
  // A click asks the precise picker for the swatch's colour.
  editorHost_.commands.clear();
  EXPECT_EQ(editor_->OnControlChanged(editor_->FindControl(gi::kSecondSwatch), 0), 2);
  ASSERT_EQ(editorHost_.Count(gi::kCmdPreciseColour), 1);
  // The mask drops the alpha byte, so only red, green and blue are compared.
  EXPECT_EQ(PackColour(editorHost_.commands.back().colour) & 0xFFFFFFu,
            editorEngine_.second & 0xFFFFFFu);
  EXPECT_EQ(editor_->GetColourTarget(), static_cast<int32_t>(gi::kSecondSwatch));
}

TEST_F(GradientColoursTest, APickedColourForAnEngineSwatchSetsItAtOnce) {
  OpenFollowing();
  (void)editor_->OnControlChanged(editor_->FindControl(gi::kFirstSwatch), 0);
  // The precise picker's answer is accepted with a sender of 0, unlike the floating picker's,
  // which must name this pane.
  Picked(gi::kMsgPreciseAnswer, 0, 0.25f, 0.5f, 1.0f);
  ASSERT_EQ(editorEngine_.set.size(), 1u);
  EXPECT_EQ(editorEngine_.set[0].id, gi::kMsgFirstRgb);
  EXPECT_FLOAT_EQ(editorEngine_.set[0].g, 0.5f);
  // Cancelling the editor afterwards takes nothing back.
  ASSERT_EQ(editor_->Dismiss(kControlPaneCancelId), 0u);
  EXPECT_EQ(editorEngine_.set.size(), 1u);
  // The two records differ: set lists single colours sent to the engine, while sets stays 0
  // because cancelling hands over no gradient.
  EXPECT_EQ(editorEngine_.sets, 0);
}

TEST_F(GradientColoursTest, TheFloatingPickersAnswerCountsOnlyForThisPane) {
  OpenFollowing();
  (void)editor_->OnControlChanged(editor_->FindControl(gi::kSecondSwatch), 0);
  // 12345 is not this editor's address, so the answer is dropped although a swatch is waiting for
  // a colour.
  Picked(gi::kMsgFloatingAnswer, 12345, 1, 1, 1);
  EXPECT_TRUE(editorEngine_.set.empty());
  Picked(gi::kMsgFloatingAnswer, Self(), 1, 1, 1);
  ASSERT_EQ(editorEngine_.set.size(), 1u);
  EXPECT_EQ(editorEngine_.set[0].id, gi::kMsgSecondRgb);
}

TEST_F(GradientColoursTest, APointsOwnColourGoesOnlyToASelectedColourPoint) {
  OpenFollowing();
  CGradientDef& g = *editor_->GetWorkingGradient();
  (void)editor_->OnControlChanged(editor_->FindControl(gi::kPointColour), 0);
  ASSERT_EQ(editor_->GetColourTarget(), static_cast<int32_t>(gi::kPointColour));
  // An alpha point or a midpoint selected: the colour changes nothing.
  for (CKV4GradientPoint* other : {AlphaMarkerAt(0), ColourMarkerAt(1)->GetLink()}) {
    // The colour target stays on the point colour throughout; it is the kind of point selected
    // that decides whether the answer lands.
    ASSERT_EQ(editor_->SelectPointControl(other, 0), 0u);
    Picked(gi::kMsgPreciseAnswer, 0, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(g.ColourPoints()[0].colourSource, kGradientFirstColour);
    EXPECT_FLOAT_EQ(g.ColourPoints()[1].green, 0.4f);
  }
  ASSERT_EQ(editor_->SelectPointControl(ColourMarkerAt(0), 0), 0u);
  Picked(gi::kMsgPreciseAnswer, 0, 0.0f, 1.0f, 0.0f);
  // The point must also stop following the first colour, or its new green would not show.
  EXPECT_EQ(g.ColourPoints()[0].colourSource, kGradientOwnColour);
  EXPECT_FLOAT_EQ(g.ColourPoints()[0].green, 1.0f);
  EXPECT_EQ(SwatchOf(ColourMarkerAt(0)), 0xFF00FF00u);
  EXPECT_EQ(ColourOfControl(gi::kPointColour), 0xFF00FF00u);
  // A point's colour belongs to the working gradient, so neither engine colour is set.
  EXPECT_TRUE(editorEngine_.set.empty());
}

TEST_F(GradientColoursTest, TheColourSourceMenuChecksAndSetsTheSource) {
  OpenFollowing();
  CGradientDef& g = *editor_->GetWorkingGradient();
  EXPECT_EQ(editor_->OnControlChanged(editor_->FindControl(gi::kSourceButton), 0), 2);
  ASSERT_NE(menus_.CurrentMenu(), nullptr);
  ASSERT_EQ(menus_.CurrentMenu()->items.size(), 3u);
  EXPECT_EQ(menus_.CurrentMenu()->items[0].label, "First Colour");
  // The test has selected nothing itself: the check mark reflects the first point, which follows
  // the first colour.
  EXPECT_TRUE(menus_.CurrentMenu()->items[0].checked);
  EXPECT_FALSE(menus_.CurrentMenu()->items[2].checked);
  EXPECT_EQ(editor_->OnPopupCommand(gi::kSourceMenu, gi::kSecondSourceEntry), 2);
  EXPECT_EQ(g.ColourPoints()[0].colourSource, kGradientSecondColour);
  EXPECT_EQ(SwatchOf(ColourMarkerAt(0)), 0xFF0000FFu);
  // "Own Colour" freezes what the point showed: a later engine colour leaves it.
  EXPECT_EQ(editor_->OnPopupCommand(gi::kSourceMenu, gi::kOwnSourceEntry), 2);
  EXPECT_EQ(g.ColourPoints()[0].colourSource, kGradientOwnColour);
  // The point's stored blue was 0; 1 shows that the second colour was copied in at the switch.
  EXPECT_FLOAT_EQ(g.ColourPoints()[0].blue, 1.0f);
  // With its blue gone the second colour is no longer what the marker shows, so a point still
  // following it would change at the message below.
  gradients_.colours.second[2] = 0.0f;
  CColourValue pair[2];
  (void)editor_->HandleMessage(gi::kMsgColoursChanged, 0, reinterpret_cast<uintptr_t>(pair), 1);
  EXPECT_EQ(SwatchOf(ColourMarkerAt(0)), 0xFF0000FFu);
  // With an alpha point selected the menu does not open.
  ASSERT_EQ(editor_->SelectPointControl(AlphaMarkerAt(0), 0), 0u);
  const plat::PopupMenu* before = menus_.CurrentMenu();
  EXPECT_EQ(editor_->OnPopupCommand(gi::kSourceMenu, gi::kFirstSourceEntry), 2);
  // The command is answered with 2 all the same, but the first colour point keeps its own source.
  EXPECT_EQ(g.ColourPoints()[0].colourSource, kGradientOwnColour);
  (void)before;
}

TEST_F(GradientColoursTest, ThePaneMenusEntriesRevertLoadShowAndSave) {
  ASSERT_EQ(editorEngine_.current.ColourPoints().AddKey(OwnColour(0.0f, 1, 0, 0)), 0u);
  ASSERT_EQ(editorEngine_.current.ColourPoints().AddKey(OwnColour(1.0f, 0, 0, 1)), 0u);
  ASSERT_NE(OpenEditor(), nullptr);
  MakeLibrary();
  EXPECT_EQ(editor_->OnControlChanged(editor_->FindControl(gi::kMenuButton), 0), 0);
  ASSERT_NE(menus_.CurrentMenu(), nullptr);
  EXPECT_EQ(menus_.CurrentMenu()->items.size(), 4u);
  // A click on the bar adds a colour point, taking the count from two to three and giving the
  // revert something to undo.
  ClickBar(0, 100);
  ASSERT_EQ(editor_->GetWorkingGradient()->ColourPoints().Count(), 3);
  EXPECT_EQ(editor_->OnPopupCommand(gi::kPaneMenu, gi::kRevertEntry), 2);
  EXPECT_EQ(editor_->GetWorkingGradient()->ColourPoints().Count(), 2);
  EXPECT_EQ(editor_->OnPopupCommand(gi::kPaneMenu, gi::kLoadEntry), 2);
  ASSERT_EQ(gradients_.loads.size(), 1u);
  EXPECT_EQ(gradients_.loads[0].sender, editor_.get());
  EXPECT_EQ(gradients_.loads[0].flag, 1u);
  EXPECT_EQ(editor_->OnPopupCommand(gi::kPaneMenu, gi::kCollectionEntry), 2);
  EXPECT_EQ(editorHost_.Count(gi::kCmdShowCollection), 1);
  EXPECT_EQ(editor_->OnPopupCommand(gi::kPaneMenu, gi::kSaveEntry), 2);
  ASSERT_EQ(editorHost_.Count(gi::kCmdAddToCategory), 1);
  // The value sent out here is the one the dialog's answer must bring back, as Saved does by
  // default.
  EXPECT_EQ(editorHost_.commands.back().value, gi::kSaveEntry);
  EXPECT_EQ(editorHost_.commands.back().collection, library_.get());
  EXPECT_EQ(editorHost_.commands.back().extension, u".kgr");
  // A known entry under another menu's id is refused with 0.
  EXPECT_EQ(editor_->OnPopupCommand(12345, gi::kRevertEntry), 0);
}

TEST_F(GradientColoursTest, AChoiceInTheCollectionLoadsOnlyFromThatPaneAndAGoodFile) {
  ASSERT_NE(OpenEditor(), nullptr);
  const std::string good = WriteGradient("Four.kgr", 4);
  const std::string bad = temp_.Path() + "/notes.txt";
  std::ofstream(bad) << "not a gradient";
  // The file is good here, so only the sender can be the reason that nothing loads; no message box
  // appears either.
  CollectionPane stranger;
  Chosen(&stranger, good);
  EXPECT_EQ(editor_->GetWorkingGradient()->ColourPoints().Count(), 2);
  EXPECT_TRUE(boxes_.Shown().empty());
  // One file exists but is no gradient, the other does not exist; each shows one box and leaves
  // the two starting points alone.
  for (const std::string& path : {bad, temp_.Path() + "/missing.kgr"}) {
    SCOPED_TRACE(path);
    boxes_.Clear();
    Chosen(&collection_, path);
    EXPECT_EQ(editor_->GetWorkingGradient()->ColourPoints().Count(), 2);
    EXPECT_EQ(boxes_.Shown().size(), 1u);
  }
  Chosen(&collection_, good);
  EXPECT_EQ(editor_->GetWorkingGradient()->ColourPoints().Count(), 4);
}

TEST_F(GradientColoursTest, SavingIntoACategoryRenamesWritesAndRescans) {
  ASSERT_NE(OpenEditor(), nullptr);
  MakeLibrary();
  ClickBar(0, 100);
  const int32_t before = BasicItems();
  const std::string path = temp_.Path() + "/user/Basic/Dusk.kgr";
  // The wrong value must leave the disk untouched, which is checked before the real save creates
  // the file.
  Saved(path, 3000000678u);  // another dialog's answer
  EXPECT_FALSE(fs::exists(path));
  Saved(path);
  ASSERT_TRUE(fs::exists(path));
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_EQ(BasicItems(), before + 1);
  // The gradient takes its name from the file name without the extension.
  EXPECT_EQ(std::u16string(editor_->GetWorkingGradient()->GetName().Text()), u"Dusk");
  EXPECT_EQ(editorEngine_.sets, 0);  // the current gradient is not changed by saving
  CGradientDef read;
  gCFile file;
  gCString text;
  ASSERT_EQ(text.AssignUtf8(path.c_str()), 0u);
  const gCFRef ref(text);
  // Reading the file back from disk shows that all three points were written, the clicked one
  // included.
  ASSERT_EQ(file.OpenExisting(&ref, FileAccessMode::kRead), 0u);
  ASSERT_EQ(ReadGradientFile(&read, &file), 0u);
  (void)file.Close();
  EXPECT_EQ(read.ColourPoints().Count(), 3);
  // A folder that is no category: written, nothing rescanned.
  const std::string outside = temp_.Path() + "/elsewhere/Dawn.kgr";
  Saved(outside);
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_EQ(BasicItems(), before + 1);
  EXPECT_EQ(std::u16string(editor_->GetWorkingGradient()->GetName().Text()), u"Dawn");
}

TEST_F(GradientColoursTest, SavingOverAFileReplacesItAndAFailedWriteLeavesItWhole) {
  ASSERT_NE(OpenEditor(), nullptr);
  MakeLibrary();
  const std::string path = temp_.Path() + "/user/Basic/Long.kgr";
  // The clicks run from 20 to 252 in steps of 8, which makes the file clearly longer than the
  // reverted gradient's.
  for (int i = 0; i < 30; ++i) ClickBar(0, 20 + i * 8);
  Saved(path);
  const std::string longBytes = Bytes(path);
  ASSERT_FALSE(longBytes.empty());
  // A shorter gradient over it: exactly the bytes a fresh file of it holds.
  ASSERT_EQ(editor_->OnPopupCommand(gi::kPaneMenu, gi::kRevertEntry), 2);
  Saved(path);
  const std::string shortBytes = Bytes(path);
  EXPECT_LT(shortBytes.size(), longBytes.size());
  // With the old file gone the same save starts afresh, so equal bytes prove that no tail of the
  // longer file was left behind.
  fs::remove(path);
  Saved(path);
  EXPECT_EQ(Bytes(path), shortBytes);
  // A write that fails at any allocation leaves either the old file byte for byte (and says
  // so) or the whole new one, never a part of either.
  for (int i = 0; i < 30; ++i) ClickBar(0, 20 + i * 8);
  // The twin has the same file name, so the gradient is again named Long and these bytes are what
  // a completed save to the first path must give.
  const std::string twin = temp_.Path() + "/elsewhere/Long.kgr";
  Saved(twin);
  const std::string newBytes = Bytes(twin);
  // Were the two the same, the loop below could not tell a kept file from a replaced one.
  ASSERT_NE(newBytes, shortBytes);
  int kept = 0;
  for (uint64_t nth = 1; nth <= 60; ++nth) {
    SCOPED_TRACE(nth);
    Saved(path, 3000000678u);  // nothing: only to make the path's text before the failures
    // A pass whose save went through has replaced the file, so the short one is put back and each
    // pass starts from the same state.
    if (Bytes(path) != shortBytes) {
      fs::remove(path);
      std::ofstream(path, std::ios::binary) << shortBytes;
    }
    boxes_.Clear();
    {
      CKV4AddToCategorySetup setup;
      setup.value = gi::kSaveEntry;
      gCString text;
      ASSERT_EQ(text.AssignUtf8(path.c_str()), 0u);
      const gCFRef ref(text);
      // Armed last, so that building the setup, text and reference is not counted; the scope ends
      // before the file is read back.
      ScopedAllocFailure failing(nth, true);
      (void)editor_->HandleMessage(gi::kMsgAddedToCategory, reinterpret_cast<uintptr_t>(&setup),
                                   reinterpret_cast<uintptr_t>(&ref), 1);
    }
    const std::string now = Bytes(path);
    ASSERT_TRUE(now == shortBytes || now == newBytes) << now.size() << " bytes";
    if (now == shortBytes) {
      ++kept;
      // An old file kept must be reported by exactly one box; the list was cleared for this pass.
      EXPECT_EQ(boxes_.Shown().size(), 1u);
    }
  }
  // Without this the loop would also pass if no allocation failure had ever stopped a save.
  EXPECT_GT(kept, 0);
  for (const auto& entry : fs::directory_iterator(temp_.Path() + "/user/Basic"))
    EXPECT_EQ(entry.path().extension(), ".kgr") << entry.path();  // no temporary file left
}

}  // namespace
}  // namespace gradedit
