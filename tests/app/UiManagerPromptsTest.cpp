// The UI manager's helper operations: the picker mode of a command, the version of a script,
// the web pages and help file handed to the opener, the tool tip and files dropped on the main
// window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/ScriptVersion.h"
#include "framework/core/gCCoreFolders.h"
#include "framework/core/gCFolderRef.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "platform/Launcher.h"
#include "support/ImageFileFixtures.h"
#include "support/ImageFixtures.h"
#include "support/ScopedEnvironment.h"
#include "tests/app/UiManagerTestWorld.h"

namespace uimpromptstest {

using uimworld::FakePane;
using uimworld::Ptr;

// Lets a failed check print UTF-16 text. The text goes through its C string, so a NUL inside it
// would end the output there.
std::string Utf8(const std::u16string& text) {
  gCString s(text.c_str());
  return std::string(s.ToUtf8().CStr());
}

// The conversion's status is dropped on purpose: callers compare the resulting text or path, so a
// bad conversion shows up as a mismatch there.
gCString Text(const std::string& s) {
  gCString out;
  (void)out.AssignUtf8(s.c_str());
  return out;
}

TEST(PickerModeTest, EachPickerCommandHasItsModeAndOthersNone) {
  struct Case {
    uint32_t id;
    int32_t mode;
  };
  // The seven commands run without a gap, so the mode is the distance from the first: 0xB2DFA0C8 -
  // 0xB2DFA0C4 = 4. 0xB2DFA0C3 and 0xB2DFA0CB lie just outside either end, and 0 and 0xFFFFFFFF
  // would catch a subtraction that wraps round.
  const Case cases[] = {{0xB2DFA0C4u, 0},  {0xB2DFA0C5u, 1}, {0xB2DFA0C6u, 2}, {0xB2DFA0C7u, 3},
                        {0xB2DFA0C8u, 4},  {0xB2DFA0C9u, 5}, {0xB2DFA0CAu, 6}, {0xB2DFA0CBu, -1},
                        {0xB2DFA0C3u, -1}, {0u, -1},         {0xFFFFFFFFu, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(CKV3UIManager::PickerModeFromCommand(c.id), c.mode) << std::hex << c.id;
  }
}

TEST(ScriptVersionTest, NewerByFormatOrByTheRecordingProgramsParts) {
  struct Case {
    const char16_t* format;
    const char16_t* recorder;
    const char16_t* program;
    bool newer;
  };
  // With format 0.9 the program versions decide, and 2 is below 10 although the text "2.0" sorts
  // after "10.0". An empty recorder version with no higher format is never newer. In the titled
  // rows the digits have to be found behind the words, on one side or on both.
  const Case cases[] = {
      {u"1.0", u"3.9", u"3.9", false},  // 1.0 compares by program version
      {u"1.5", u"1.0", u"9.0", true},   // above 1.0: newer at once
      {u" \t1.5\r\n", u"", u"", true},
      {u"", u"3.10", u"3.9", true},       // parts compare as integers
      {u"1.0", u"3.9.1", u"3.9", false},  // only the parts both have
      {u"1.0", u"3.8", u"3.9", false},
      {u"1.0", u"4", u"3.9", true},
      {u"", u"\t3.9 \n", u"3.9", false},
      {u"0.9", u"2.0", u"10.0", false},
      {u"", u"", u"3.9", false},
      // The versions as the program writes them: its title, then the build.
      {u"1.0", u"Kolvane 3.10 Standard", u"Kolvane 3.9", true},
      {u"1.0", u"Kolvane 2.0 Standard", u"Kolvane 2.0", false},
      {u"1.0", u"2.0", u"Kolvane 2.0", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNewerScript(gCString(c.format), gCString(c.recorder), gCString(c.program)), c.newer)
        << Utf8(c.format) << " / " << Utf8(c.recorder) << " / " << Utf8(c.program);
  }
}

// Replaces the system's opener with a shell script that writes its argument to a log, so a test
// can read back exactly what would have been opened.
class PromptsTest : public uimworld::UiManagerWorld {
 protected:
  void SetUp() override {
    UiManagerWorld::SetUp();
    // The opener notes what it was handed, one line each, and ends at once.
    opener = folder.Path() + "/opener.sh";
    log = folder.Path() + "/opened.txt";
    // The path is quoted as "$1", so one with spaces stays a single line, and >> keeps earlier
    // openings in order. The temporary stream closes at the end of this statement, so the script
    // is complete before anything runs it.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << log << "'\n";
    // A newly written file has no execute permission, and without it the script could not be
    // started.
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    plat::SetDefaultOpener(opener);
  }
  void TearDown() override {
    // The default opener belongs to the process, not to the fixture, so it must not go on naming a
    // script in this test's folder.
    plat::SetDefaultOpener("");
    UiManagerWorld::TearDown();
  }
  // The log comes into being with the first opening. Before that the stream fails to open and the
  // list is empty, which is how the tests see that nothing was opened.
  std::vector<std::string> Opened() const {
    std::vector<std::string> lines;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Returns the full path so that a test can drop the file and later compare the same text with
  // what a command was handed. The stream closes within the statement, so the bytes are on disk by
  // then.
  std::string Write(const std::string& name, const imagefiles::Bytes& bytes) {
    const std::string path = folder.Path() + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  ScopedTempFolder folder;
  std::string opener;
  std::string log;
};

TEST_F(PromptsTest, WebPagesOpenOnlyWebAddresses) {
  struct Case {
    // A pointer to member lets one loop put the same refused addresses to all three pages.
    gCStatus (CKV3UIManager::*open)();
    uint32_t addressString;
    uint32_t failureText;
  };
  // The forum and member area pages share one failure text, 3000000266, while the support page has
  // its own.
  const Case pages[] = {{&CKV3UIManager::OpenSupportPage, 3000000004u, 3000000265u},
                        {&CKV3UIManager::OpenForumPage, 3000000007u, 3000000266u},
                        {&CKV3UIManager::OpenMemberAreaPage, 3000000006u, 3000000266u}};
  SetAppString(3000000265u, u"support page failed");
  SetAppString(3000000266u, u"forum page failed");
  const std::string file = folder.Path() + "/launcher";
  std::ofstream(file) << "x";
  // The first entry is the path of a file that exists, so existing on disk does not make an
  // address acceptable. The others are a different scheme, a scheme with nothing behind it, a
  // leading dash that a program could take for an option, a space, and a script address.
  const std::u16string refused[] = {
      std::u16string(Text(file).Text()), u"ftp://example.org/", u"https://",
      u"-https://example.org",           u"https://a b",        u"javascript:alert(1)"};
  for (const Case& page : pages) {
    for (const std::u16string& text : refused) {
      // Cleared for each address, so the size of 1 below means one report for this address and not
      // a running total.
      manager->errors.clear();
      SetAppString(page.addressString, text);
      // A refusal still returns kStatusOk; the caller learns of it only through the reported
      // error.
      EXPECT_EQ((manager.get()->*page.open)(), kStatusOk);
      ASSERT_EQ(manager->errors.size(), 1u) << Utf8(text);
      EXPECT_EQ(manager->errors[0].second,
                page.failureText == 3000000265u ? u"support page failed" : u"forum page failed");
    }
    EXPECT_TRUE(Opened().empty()) << "nothing refused reaches the opener";
  }
  // The scheme is matched without regard to case, yet the address reaches the opener with its
  // capitals unchanged.
  SetAppString(3000000004u, u"HTTPS://example.org/support");
  manager->errors.clear();
  EXPECT_EQ(manager->OpenSupportPage(), kStatusOk);
  EXPECT_TRUE(manager->errors.empty());
  EXPECT_EQ(Opened(), std::vector<std::string>{"HTTPS://example.org/support"});
}

TEST_F(PromptsTest, TheHelpFileIsLookedForInTheLanguageThenTheProgramFolder) {
  SetAppString(3000000002u, u"help.pdf");
  SetAppString(230u, u"Help");
  SetAppString(3000000264u, u"no help");
  const std::string language = folder.Path() + "/lang/";
  const std::string program = folder.Path() + "/program/";
  std::filesystem::create_directories(language);
  // The program folder keeps the file in a subfolder, here named like the text of string 230,
  // while the language folder holds it directly.
  std::filesystem::create_directories(program + "Help");
  // CoreFolders is shared by the whole process, so the old program folder is kept here and put
  // back at the end.
  const gCString oldProgram = CoreFolders().programFolder;
  CoreFolders().programFolder = Text(program);
  bool haveLanguage = true;
  // haveLanguage is captured by reference, so changing the flag later makes the same source fail
  // without installing another one.
  manager->SetLanguageFolderSource([&](gCFolderRef* out) {
    return haveLanguage ? out->SetPath(Text(language)) : kStatusFileNotFound;
  });

  // Neither copy: reported with the tried path and the language folder's status.
  EXPECT_EQ(manager->OpenHelpFile(), kStatusOk);
  ASSERT_EQ(manager->errors.size(), 1u);
  // The source gave a folder without an error, so the code reported is 0. With haveLanguage false
  // the second report carries kStatusFileNotFound instead.
  EXPECT_EQ(manager->errors[0].first, 0u);
  // Only the end of the message is compared, because the path before it lies in a temporary folder
  // whose name varies.
  EXPECT_NE(manager->errors[0].second.find(u"help.pdf\n\nno help"), std::u16string::npos);
  haveLanguage = false;
  EXPECT_EQ(manager->OpenHelpFile(), kStatusOk);
  ASSERT_EQ(manager->errors.size(), 2u);
  EXPECT_EQ(manager->errors[1].first, static_cast<uint32_t>(kStatusFileNotFound));
  EXPECT_TRUE(Opened().empty());

  // The program folder's copy, then the language folder's when both are there.
  std::ofstream(program + "Help/help.pdf") << "%PDF";
  EXPECT_EQ(manager->OpenHelpFile(), kStatusOk);
  haveLanguage = true;
  std::ofstream(language + "help.pdf") << "%PDF";
  EXPECT_EQ(manager->OpenHelpFile(), kStatusOk);
  EXPECT_EQ(manager->errors.size(), 2u);
  // The first opening had no language folder and fell back to the program's copy. The second had
  // both copies, and the language folder's won.
  EXPECT_EQ(Opened(), (std::vector<std::string>{program + "Help/help.pdf", language + "help.pdf"}));
  CoreFolders().programFolder = oldProgram;
}

TEST_F(PromptsTest, TheToolTipIsMadeOnceAndASecondTextOnlyReplacesTheFirst) {
  EXPECT_EQ(manager->ShowToolTip(gCString(u"Brush size")), kStatusOk);
  EXPECT_EQ(manager->GetToolTip(), nullptr) << "no tool-tip pane in this program yet";
  // From here on pane 128400 can be made; the call above had no maker for it and still returned
  // kStatusOk.
  Register({128400});
  // Next() holds the behaviour of panes still to be created, so it must be set before the call
  // that creates one.
  FakePane::Next().failCreate = true;
  EXPECT_EQ(manager->ShowToolTip(gCString(u"Brush size")), kStatusOk);
  EXPECT_EQ(manager->GetToolTip(), nullptr);
  EXPECT_TRUE(FakePane::Alive().empty()) << "a failed creation is deleted; the next call tries";
  FakePane::Next().failCreate = false;

  // A text starting with this marker stands for a string the table lacks. It is turned away before
  // a pane is made, so GetToolTip stays null.
  EXPECT_EQ(manager->ShowToolTip(gCString(u"%%String Table Error")), kStatusOk);
  EXPECT_EQ(manager->GetToolTip(), nullptr) << "a missing text shows nothing";
  EXPECT_EQ(manager->ShowToolTip(gCString(u"Brush size")), kStatusOk);
  auto* tip = dynamic_cast<FakePane*>(manager->GetToolTip());
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(tip->Shown());
  EXPECT_EQ(tip->openText, u"Brush size");
  EXPECT_EQ(tip->createdOwner, manager.get());
  EXPECT_EQ(tip->openOwner, nullptr);
  EXPECT_EQ(manager->ListedPaneCount(), 0) << "kept outside the pane list";
  // While the tool tip is shown, a new text goes to the existing pane: opens stays 1 and only
  // tipText changes.
  EXPECT_EQ(manager->ShowToolTip(gCString(u"Opacity")), kStatusOk);
  EXPECT_EQ(tip->opens, 1);
  EXPECT_EQ(tip->tipText, u"Opacity");

  EXPECT_EQ(manager->HideToolTip(), kStatusOk);
  EXPECT_FALSE(tip->Shown());
  EXPECT_EQ(tip->closes, 1);
  EXPECT_EQ(manager->HideToolTip(), kStatusOk);
  EXPECT_EQ(tip->closes, 1) << "a hidden tool tip is not closed again";
  EXPECT_EQ(manager->GetToolTip(), tip) << "hiding never deletes it";
  // After hiding, the same pane is opened again instead of a new one being made, so opens rises to
  // 2 and the text arrives with the opening.
  EXPECT_EQ(manager->ShowToolTip(gCString(u"Grain")), kStatusOk);
  EXPECT_EQ(tip->opens, 2);
  EXPECT_EQ(tip->openText, u"Grain");

  // The panes' shut-down deletes it.
  ASSERT_EQ(manager->ShutDownPanes(), kStatusOk);
  EXPECT_EQ(manager->GetToolTip(), nullptr);
  EXPECT_TRUE(FakePane::Alive().empty());
}

TEST_F(PromptsTest, DroppedFilesOpenByTheirKind) {
  InstallImageCodecs();
  // The codec tables are shared by the process. They are emptied before they are filled, so what
  // an earlier test left cannot decide which files count as images.
  ClearImageCodecTables();
  ASSERT_EQ(EnumerateImageCodecs(), 0u);
  SetAppString(3000000606u, u"not while recording");
  SetAppString(3000000242u, u"cannot open");
  const std::string painting = Write("art.ptg", imagefiles::PaintingHeader("Kolvane 2").bytes);
  // 4 by 3 pixels need exactly the 12 values given here.
  auto picture = fixtures::Make32(4, 3, std::vector<uint32_t>(12, 0xFF336699u));
  const std::string image = Write("photo.png", imagefiles::Encode(*picture, u"PNG"));
  const std::string unknown = Write("notes.txt", imagefiles::Bytes{'h', 'e', 'l', 'l', 'o'});
  const std::string missing = folder.Path() + "/gone.png";

  // Drops the paths and returns what the commands were handed. A single painting comes back with
  // "open " in front, a list of files as bare paths, so one comparison shows which command ran as
  // well as its files.
  auto drop = [&](std::vector<std::string> paths) {
    manager->commands.clear();
    manager->dialogs.clear();
    // The list holds bare pointers and these own the objects, so refs has to outlive the
    // OpenDroppedFiles call.
    std::vector<std::unique_ptr<gCFRef>> refs;
    gCArray<gCFRef*> list;
    for (const std::string& p : paths) {
      refs.push_back(std::make_unique<gCFRef>(Text(p)));
      EXPECT_EQ(list.Add(refs.back().get()), kStatusOk);
    }
    std::vector<std::string> dropped;
    manager->onScriptCommand = [&](uint32_t id, void* p) {
      // This command gets a pointer to a whole list, the one below a pointer to a single file, so
      // each id needs its own cast.
      if (id == 0xB2DFA1A4u)
        for (gCFRef* ref : *static_cast<gCArray<gCFRef*>*>(p)) {
          gCString text;
          ref->GetFullPath(&text);
          dropped.push_back(text.ToUtf8().CStr());
        }
      if (id == 0xB2DFA197u) {
        gCString text;
        static_cast<gCFRef*>(p)->GetFullPath(&text);
        dropped.push_back(std::string("open ") + text.ToUtf8().CStr());
      }
    };
    EXPECT_EQ(manager->OpenDroppedFiles(list), kStatusOk);
    // The callback refers to the local dropped, which ends with this call, so it has to be removed
    // before returning.
    manager->onScriptCommand = nullptr;
    return dropped;
  };

  EXPECT_EQ(drop({painting}), std::vector<std::string>{"open " + painting});
  EXPECT_EQ(drop({painting, image}), std::vector<std::string>{image})
      << "with another file the painting is no painting to open";
  // The unknown and the missing file are left out, the order is kept, and a file dropped twice is
  // handed on twice.
  EXPECT_EQ(drop({unknown, missing, image, image}), (std::vector<std::string>{image, image}));
  EXPECT_TRUE(drop({unknown}).empty());
  EXPECT_TRUE(manager->commands.empty()) << "unknown formats show nothing";
  EXPECT_TRUE(drop({missing}).empty());
  EXPECT_TRUE(manager->errors.empty());

  // A painting the command cannot open is reported.
  manager->failingCommand = 0xB2DFA197u;
  // The command answers 9 but the error below carries 6, so the reported code is not the command's
  // answer. The path is still recorded, since the command was sent before it failed.
  manager->failingAnswer = 9;
  EXPECT_EQ(drop({painting}).size(), 1u);
  ASSERT_EQ(manager->errors.size(), 1u);
  EXPECT_EQ(manager->errors[0], (std::pair<uint32_t, std::u16string>{6u, u"cannot open"}));
  manager->failingCommand = 0;

  // While a script is recorded a painting is refused with the notice.
  manager->scriptState = 1;
  // The painting is refused before the command is sent, so only the dialog is left to show for it.
  EXPECT_TRUE(drop({painting}).empty());
  ASSERT_EQ(manager->dialogs.size(), 1u);
  EXPECT_EQ(manager->dialogs[0].text, u"not while recording");
  EXPECT_EQ(manager->dialogs[0].oneButton, 1u);
  manager->scriptState = 0;

  // Nothing while a modal pane is open, nor without the main window's backdrop.
  FakePane modal(124800);
  ASSERT_EQ(states->PushModalPane(&modal), kStatusOk);
  EXPECT_TRUE(drop({painting, image}).empty());
  // The modal pane has to go first, or the empty result after the backdrop is removed would prove
  // nothing.
  ASSERT_EQ(states->PopModalPane(&modal), kStatusOk);
  // Kept for last because nothing here puts the backdrop back.
  manager->SetBackdrop(nullptr);
  EXPECT_TRUE(drop({image}).empty());
  EXPECT_TRUE(manager->commands.empty());
  ClearImageCodecTables();
  SetImageCodecProvider(nullptr);
}

}  // namespace uimpromptstest
