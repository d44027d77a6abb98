// The drop dialog: which dropped files it keeps, what each use runs with which picture, the
// refusal while a script records or plays, Enter and Cancel, and a file that cannot be opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SizeDialogSupport.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMembers.h"
#include "framework/core/gCFile.h"
#include "framework/image/codecs/ImageFiles.h"
#include "support/ScopedEnvironment.h"
#include "ui/panes/CKV3DropDialog.h"

namespace sizedialogtest {
namespace {

using namespace drop_ids;

// Opens the drop dialog on files written to a temporary folder, chooses a use and checks which
// commands come out. The host's callback leads to Note, which turns each command into a Run, and a
// picture's width serves as its name there. The dialog gets its files through the list that
// Dropped fills, which the fixture owns. Tests that loop clear the recorded runs before each new
// dialog, so that a pass sees only its own.
const char* const kDropStrings =
    "3000000014 \"c\" \"Cancel\"\n3000000517 \"t\" \"Dropped Pictures\"\n"
    "3000000518 \"a\" \"Open\"\n3000000519 \"b\" \"Layers\"\n3000000520 \"d\" \"Tracing\"\n"
    "3000000521 \"e\" \"References\"\n";

// Widens each byte to one UTF-16 unit, which is right for the ASCII names used here but doesn't
// decode UTF-8.
gCString Text(const std::string& s) { return gCString(std::u16string(s.begin(), s.end()).c_str()); }

// Stands in for the engine's script manager, with a state the test can change between dialogs.
class ScriptState final : public EngineScriptManager {
 public:
  uint32_t GetState() override { return state; }
  uint32_t state = 0;
};

class DropDialogs : public SizeDialogWorld {
 protected:
  void SetUp() override {
    SizeDialogWorld::SetUp();
    Strings(kDropStrings);
    // The callback holds this fixture's address and runs while a command is handled, so Note can
    // read the parameters while they are still valid.
    sizeHost_.onCommand = [this](uint32_t id, void* parameters) { Note(id, parameters); };
  }
  void TearDown() override {
    // The array holds plain pointers made with new, so the references have to be deleted by hand.
    for (gCFRef* f : files_) delete f;
    SizeDialogWorld::TearDown();
  }
  // A picture of the width, written by our PNG writer; its width names it in what is run.
  std::string Picture(const std::string& name, int32_t width) {
    // Widths differ from picture to picture (11, 22, 33), so reading back a width of 22 shows that
    // two.png was the one passed; the height is always 4.
    const std::string path = temp_.Path() + "/" + name;
    CImage image(width, 4);
    EXPECT_EQ(SaveImageToFile(gCFRef(Text(path)), &image, Text("PNG"), DefaultImageSaveParams), 0u);
    return path;
  }
  std::string Plain(const std::string& name) {
    const std::string path = temp_.Path() + "/" + name;
    // The stream is a temporary, so the file is written out and closed by the end of this
    // statement, before anything reads it.
    std::ofstream(path) << "not a picture at all, only words";
    return path;
  }
  // Frees the previous list before filling the new one, so references from an earlier call must no
  // longer be in use. The list is a member, so it is still there after Open returns.
  gCArray<gCFRef*>& Dropped(const std::vector<std::string>& paths) {
    for (gCFRef* f : files_) delete f;
    (void)files_.RemoveAll();
    for (const std::string& p : paths) EXPECT_EQ(files_.Add(new gCFRef(Text(p))), 0u);
    return files_;
  }
  // Each command with the width of the picture it was given (the painting's by its path).
  void Note(uint32_t id, void* parameters) {
    // The type behind the parameters depends on the command: opening a painting passes a file
    // reference, and the other uses pass an open stream. Casting by the wrong id would read the
    // wrong object, so a new command has to be sorted in here.
    if (id == kFileImportFromStream) {
      gCString path;
      static_cast<gCFRef*>(parameters)->GetFullPath(&path);
      runs.push_back({id, -1, std::u16string(path.Text())});
      return;
    }
    CImage image;
    auto* stream = static_cast<gCFile*>(parameters);
    EXPECT_EQ(LoadImageFromStream(stream, &image), 0u);
    runs.push_back({id, image.GetWidth(), {}});
  }
  // Gives null only if the pane can't be made. A failed Open is reported, but the dialog still
  // comes back for the caller to inspect.
  std::unique_ptr<CKV3DropDialog> OpenWith(const std::vector<std::string>& paths) {
    auto dialog = Make<CKV3DropDialog>();
    if (!dialog) return nullptr;
    EXPECT_EQ(dialog->Open(0, 1, reinterpret_cast<uint64_t>(&Dropped(paths)), &owner_), 0u);
    return dialog;
  }
  // The uses double as control ids, so a use finds its own button. Click returns -1 if there is
  // none, which the tests would see in place of 1.
  int64_t Choose(CKV3DropDialog& dialog, uint32_t use) {
    return Click(dialog, dialogtest::DialogWorld::Find(dialog.Controls(), use));
  }

  // A run carries either a width or a path: a painting has width -1 and its path, while the others
  // have the picture's width and an empty path.
  struct Run {
    uint32_t id;
    int32_t width;
    std::u16string path;
  };
  std::vector<Run> runs;
  ScopedTempFolder temp_;
  gCArray<gCFRef*> files_;
};

TEST_F(DropDialogs, OnlyNonPicturesLeaveNothingToDo) {
  // Even with no picture kept, each choice still closes the dialog and becomes its result; it just
  // runs no command.
  for (const uint32_t use : {kOpenPainting, kImportLayers, kTracing, kReferences, kCancel}) {
    SCOPED_TRACE(use);
    runs.clear();
    auto dialog = OpenWith({Plain("a.txt"), Plain("b.doc")});
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Pictures().Count(), 0);
    EXPECT_EQ(dialog->open, 1u);
    EXPECT_EQ(Choose(*dialog, use), 1);
    EXPECT_EQ(dialog->open, 0u);
    EXPECT_EQ(dialog->GetChosenResult(), use);
    EXPECT_TRUE(runs.empty());
  }
}

TEST_F(DropDialogs, EachUseRunsItsCommandWithThePicturesInDropOrder) {
  const std::string one = Picture("one.png", 11);
  const std::string two = Picture("two.png", 22);
  const std::string three = Picture("three.png", 33);
  const std::string words = Plain("notes.txt");
  struct Case {
    uint32_t use;
    std::vector<std::pair<uint32_t, int32_t>> runs;
  };
  // Layers and references run once for each picture, tracing takes only the first, and opening a
  // painting takes the first by its path, hence the -1. Cancel runs nothing.
  const Case cases[] = {
      {kImportLayers,
       {{kLayerImportFromStream, 11}, {kLayerImportFromStream, 22}, {kLayerImportFromStream, 33}}},
      {kTracing, {{kLoadTraceImageFromStream, 11}}},
      {kReferences,
       {{kUserLoadReferenceImage, 11},
        {kUserLoadReferenceImage, 22},
        {kUserLoadReferenceImage, 33}}},
      {kOpenPainting, {{kFileImportFromStream, -1}}},
      {kCancel, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.use);
    runs.clear();
    // The text file sits between the pictures, so leaving it out must not disturb the order of
    // those around it.
    auto dialog = OpenWith({one, words, two, three});
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->Pictures().Count(), 3) << "the text file is left out";
    EXPECT_EQ(Choose(*dialog, c.use), 1);
    ASSERT_EQ(runs.size(), c.runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].id, c.runs[i].first);
      EXPECT_EQ(runs[i].width, c.runs[i].second);
    }
    if (c.use == kOpenPainting) {
      EXPECT_EQ(runs[0].path, std::u16string(Text(one).Text()));
    }
  }
}

// Shows that the files are opened again when a use is chosen, and that one failure doesn't end the
// run.
TEST_F(DropDialogs, PicturesThatNoLongerOpenAreSkipped) {
  const std::string one = Picture("one.png", 11);
  const std::string two = Picture("two.png", 22);
  const std::string three = Picture("three.png", 33);
  for (const uint32_t use : {kTracing, kImportLayers}) {
    SCOPED_TRACE(use);
    runs.clear();
    auto dialog = OpenWith({one, two, three});
    ASSERT_TRUE(dialog);
    // Gone between the drop and the choice.
    std::filesystem::rename(one, one + ".away");
    // The choice is made while one.png is renamed. Tracing then falls to two.png (width 22), and
    // layers run for 22 and 33. The file gets its name back right after, because the next pass
    // drops it again.
    EXPECT_EQ(Choose(*dialog, use), 1);
    std::filesystem::rename(one + ".away", one);
    if (use == kTracing) {
      ASSERT_EQ(runs.size(), 1u);
      EXPECT_EQ(runs[0].width, 22) << "the first that opens";
    } else {
      ASSERT_EQ(runs.size(), 2u);
      EXPECT_EQ(runs[0].width, 22);
      EXPECT_EQ(runs[1].width, 33);
    }
  }
}

TEST_F(DropDialogs, OpeningAPaintingWaitsWhileAScriptRecordsOrPlays) {
  const std::string one = Picture("one.png", 11);
  auto engine = std::make_unique<CDWXBackbone>();
  auto script = std::make_unique<ScriptState>();
  // Ownership of the script manager moves to the engine on the next line, so this bare pointer is
  // kept to change the state; it is valid as long as the engine lives.
  ScriptState* state = script.get();
  engine->SetScriptManager(std::move(script));
  SetEngineCommandTarget(engine.get());
  // States 1 and 2 must both refuse the opening, and 0 must let it through. A refusal still closes
  // with the click answered by 1, but the host is told that "File New" is unavailable and no
  // command runs.
  for (const uint32_t s : {1u, 2u, 0u}) {
    SCOPED_TRACE(s);
    state->state = s;
    runs.clear();
    sizeHost_.unavailable.clear();
    auto dialog = OpenWith({one});
    ASSERT_TRUE(dialog);
    EXPECT_EQ(Choose(*dialog, kOpenPainting), 1);
    if (s != 0) {
      EXPECT_TRUE(runs.empty());
      ASSERT_EQ(sizeHost_.unavailable.size(), 1u);
      EXPECT_EQ(sizeHost_.unavailable[0], u"File New");
    } else {
      EXPECT_TRUE(sizeHost_.unavailable.empty());
      ASSERT_EQ(runs.size(), 1u);
      EXPECT_EQ(runs[0].id, kFileImportFromStream);
    }
  }
  // The engine is local to this test, so the target goes back to the fixture's painting before the
  // engine is destroyed.
  SetEngineCommandTarget(&painting_);
}

TEST_F(DropDialogs, EnterAndEscapeCloseWithoutAUse) {
  const std::string one = Picture("one.png", 11);
  for (const uint32_t key : {13u, 27u}) {
    SCOPED_TRACE(key);
    runs.clear();
    auto dialog = OpenWith({one});
    ASSERT_TRUE(dialog);
    Key(key);
    EXPECT_EQ(dialog->open, 0u);
    // The two keys are told apart by the result alone: Enter (13) leaves kEnterResult and Escape
    // (27) leaves 0.
    EXPECT_EQ(dialog->GetChosenResult(), key == 13 ? kEnterResult : 0u);
    EXPECT_TRUE(runs.empty());
  }
}

TEST_F(DropDialogs, AFileThatCannotBeOpenedRefusesTheOpening) {
  const std::string one = Picture("one.png", 11);
  auto dialog = Make<CKV3DropDialog>();
  ASSERT_TRUE(dialog);
  const std::string missing = temp_.Path() + "/gone.png";
  // The good file comes first on purpose: it has been looked at by the time the missing one fails,
  // yet the dialog must end up with no pictures.
  EXPECT_EQ(dialog->Open(0, 1, reinterpret_cast<uint64_t>(&Dropped({one, missing})), &owner_), 24u);
  EXPECT_EQ(dialog->open, 0u);
  EXPECT_EQ(dialog->Pictures().Count(), 0) << "nothing half kept";
  // Without a list the dialog opens with nothing.
  ASSERT_EQ(dialog->Open(0, 1, 0, &owner_), 0u);
  EXPECT_EQ(dialog->Pictures().Count(), 0);
}

TEST_F(DropDialogs, TheQuestionIsNeededAndSizesThePane) {
  // Built directly and not through Make, because Make expects Create to succeed and would report
  // the wanted failure, 24, as an error.
  dialogtest::Trimmed<CKV3DropDialog> without;
  without.missing = {kQuestion};
  EXPECT_EQ(without.Create(&owner_, root_, 0), 24u);
  auto dialog = Make<CKV3DropDialog>();
  ASSERT_TRUE(dialog);
  CWidget* question = dialog->GetRootWidget()->FindChildById(kQuestion);
  ASSERT_NE(question, nullptr);
  EXPECT_GT(question->GetHeight(), 0);
  // The pane's height follows the wrapped question: a text ending at 60 would give 60 + 180 = 240.
  EXPECT_EQ(dialog->GetRootWidget()->GetHeight(), question->GetContentBounds().bottom + 180);
}

}  // namespace
}  // namespace sizedialogtest

namespace sizedialogtest {
namespace {

// A press through the window's event path, as the pointer gives it: the dialog's root passes
// it down to each use's button (a root that took no press kept real clicks from all five).
TEST_F(DropDialogs, ARealPressOnEachUseRunsIt) {
  const std::string one = Picture("one.png", 11);
  // Pairs each use with the number of commands expected from a single dropped picture; only Cancel
  // has none.
  const std::pair<uint32_t, size_t> cases[] = {
      {kOpenPainting, 1}, {kImportLayers, 1}, {kTracing, 1}, {kReferences, 1}, {kCancel, 0}};
  for (const auto& [use, count] : cases) {
    SCOPED_TRACE(use);
    runs.clear();
    auto dialog = OpenWith({one});
    ASSERT_TRUE(dialog);
    // The use is looked up as a widget id in the pane's tree, and the press has to find its way
    // down by position, unlike Choose, which sends the control's message straight to the pane.
    PressWidget(*dialog, dialog->GetRootWidget()->FindChildById(use));
    EXPECT_EQ(dialog->open, 0u);
    EXPECT_EQ(dialog->GetChosenResult(), use);
    EXPECT_EQ(runs.size(), count);
  }
}

}  // namespace
}  // namespace sizedialogtest
