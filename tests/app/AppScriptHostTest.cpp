// The script manager's interface host and recorders answered by the running program: the
// scripts' file dialog, the stream commands, the tool tip, the root widget, the reference panes
// and an applied preset, each through the program's own objects over its packed resources.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "ScriptAppWorld.h"
#include "app/AppScriptHost.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/InstallHooks.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/tracing/CTracingManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerCommandHosts.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCMessageBox.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/HeadlessDialogs.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/RecordingTestSupport.h"
#include "support/ScopedEnvironment.h"
#include "ui/data/CKV3ToolPreset.h"
#include "ui/data/ToolPresetHost.h"
#include "ui/floating/references/CKV2Reference.h"
#include "ui/floating/references/CKV3ReferenceManager.h"
#include "ui/floating/references/ReferenceHost.h"
#include "ui/panes/CKV3Pane.h"

namespace appscripthost {
namespace {

std::string ScriptHostUtf8(const gCString& text) { return std::string(text.ToUtf8().CStr()); }

// The conversion's status is dropped, so a text that fails to convert shows up only in the checks
// of the calling test.
gCString ScriptHostText(const std::string& text) {
  gCString out;
  (void)out.AssignUtf8(text.c_str());
  return out;
}

// Encodes a blank picture in memory and returns the file's bytes, so a test can both feed them to
// a loader and compare a recording with them. The check inside is an EXPECT because gtest's ASSERT
// macros need a function that returns void.
std::string ScriptHostPng(int32_t width, int32_t height) {
  CImage picture(width, height);
  gCMemFile png;
  EXPECT_EQ(SaveImageAs(&png, &picture, gCString(u"PNG"), DefaultImageSaveParams), kStatusOk);
  return std::string(reinterpret_cast<const char*>(png.GetData()),
                     static_cast<size_t>(png.GetSize()));
}

class ScriptHostWorld : public appworld::ScriptAppWorld {
 protected:
  // Queues the answer for a file dialog still to come, so it has to be called before the action
  // that opens the dialog. With an empty queue the dialog counts as closed by the person.
  void Choose(const std::string& path) {
    plat::FileDialogAnswer answer;
    answer.chosen = true;
    answer.path = path;
    plat::HeadlessFileDialogs().QueueAnswer(answer);
  }

  // The recording's lines after its "<Events>" line.
  std::vector<std::u16string> EventLines() {
    // The recording is read back by its path through a second stream, so what the manager still
    // buffers has to reach the file first.
    if (gCStream* out = scripts->GetOutputStream()) (void)out->Flush();
    std::ifstream in(ScriptHostUtf8(scripts->GetRecordingPath()), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string text;
    // The text is two bytes a character, low byte first, after a two-byte mark that the start at 2
    // skips: 0x41 0x00 becomes u'A'. The unsigned casts keep a byte of 0x80 or more from spreading
    // its sign into the high half, and an odd last byte is left out.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    std::vector<std::u16string> lines;
    bool events = false;
    // Only lines closed by "\r\n" are taken; a tail without one is dropped. The condition sets
    // end, and the step of 2 passes the line break.
    for (size_t at = 0, end; (end = text.find(u"\r\n", at)) != std::u16string::npos; at = end + 2) {
      const std::u16string line = text.substr(at, end - at);
      if (events) lines.push_back(line);
      // Set after the push above, so the "<Events>" line itself stays out of the result.
      events = events || line == u"<Events>";
    }
    return lines;
  }
  // The command name of each command line, after its "CommandID: ".
  std::vector<std::u16string> Commands() {
    // Built on EventLines, so the data lines and closing lines of a binary block, which carry no
    // command, are passed over. Only the first line of such a block counts as a command.
    std::vector<std::u16string> names;
    for (const std::u16string& line : EventLines()) {
      const size_t at = line.find(u"\tCommandID: ");
      if (at == std::u16string::npos) continue;
      // 12 is the length of "\tCommandID: ": a tab, ten characters and a space. The rest of the
      // line is kept with its arguments, for instance "ShowReferenceImage\tIdx: -1\tVisible: NO".
      names.push_back(line.substr(at + 12));
    }
    return names;
  }
};

TEST_F(ScriptHostWorld, TheScriptsDialogSavesAndOpensAndACloseIsACancel) {
  EXPECT_EQ(GetScriptInterfaceHost(), &host) << "installed with the hooks";
  // Writing the header is what begins a recording; without it Stop would have nothing to ask a
  // file name for.
  ASSERT_EQ(scripts->WriteScriptHeader(0), kStatusOk);
  // Nothing queued: the dialog is closed. The recording stays, unsaved, in state 2.
  EXPECT_EQ(scripts->Stop(), kStatusCancelled);
  EXPECT_EQ(scripts->GetState(), static_cast<uint32_t>(kScriptRecordingPaused));
  // The list of requests grows through the whole test and is not cleared: index 0 is this closed
  // save, 1 the answered save and 2 the open.
  ASSERT_EQ(plat::HeadlessFileDialogs().Requests().size(), 1u);
  const plat::FileDialogRequest asked = plat::HeadlessFileDialogs().Requests()[0];
  EXPECT_EQ(asked.kind, plat::FileDialogKind::Save);
  ASSERT_FALSE(asked.filters.empty());
  ASSERT_FALSE(asked.filters[0].patterns.empty());
  EXPECT_NE(asked.filters[0].patterns[0].find("ksr"), std::string::npos)
      << asked.filters[0].patterns[0];

  const std::string lesson = folder_.Path() + "/lesson.ksr";
  Choose(lesson);
  // The second Stop works on the recording the cancelled one left paused, and this time brings the
  // manager back to idle.
  EXPECT_EQ(scripts->Stop(), kStatusOk);
  EXPECT_EQ(scripts->GetState(), static_cast<uint32_t>(kScriptIdle));
  ASSERT_TRUE(std::filesystem::exists(lesson));
  EXPECT_TRUE(CScriptManager::IsScriptFile(ScriptHostText(lesson)));

  // Opened through the same location's open dialog.
  Choose(lesson);
  EXPECT_EQ(scripts->OpenForPlayback(nullptr), kStatusOk);
  // A third request proves that a null path makes OpenForPlayback ask the person, where a given
  // path, as in the playback tests below, names the script directly.
  ASSERT_EQ(plat::HeadlessFileDialogs().Requests().size(), 3u);
  EXPECT_EQ(plat::HeadlessFileDialogs().Requests()[2].kind, plat::FileDialogKind::Open);
  EXPECT_EQ(scripts->GetState(), static_cast<uint32_t>(kScriptLoaded));
  EXPECT_EQ(ScriptHostUtf8(scripts->GetPlaybackPath()), lesson);
  // A closed open dialog loads nothing and keeps the script that was loaded.
  EXPECT_EQ(scripts->OpenForPlayback(nullptr), kStatusCancelled);
  EXPECT_EQ(ScriptHostUtf8(scripts->GetPlaybackPath()), lesson);
  // A null last argument is answered with its own status, which a caller can tell from the
  // kStatusCancelled of a closed dialog.
  EXPECT_EQ(host.AskScriptFile(false, gCString(), nullptr), kStatusBadParameter);
}

TEST_F(ScriptHostWorld, LoadScriptWithItsDialogCancelledShowsNoBox) {
  // "Load Script" of the File menu's Scripts list, run as a click on it runs it.
  constexpr uint32_t kLoadScript = 0xB2DFA14Cu;
  // Boxes shown while the fixture was set up must not count in the checks below.
  boxes_.Clear();
  // Nothing queued: the open dialog is closed.
  EXPECT_EQ(ui_->HandleCommand(kLoadScript, nullptr, ui_), 0u);
  ASSERT_EQ(plat::HeadlessFileDialogs().Requests().size(), 1u);
  EXPECT_EQ(plat::HeadlessFileDialogs().Requests()[0].kind, plat::FileDialogKind::Open);
  EXPECT_TRUE(boxes_.Shown().empty()) << "a cancel by the person is no failure";
  EXPECT_EQ(scripts->GetState(), static_cast<uint32_t>(kScriptIdle));

  // A chosen file that is no script still fails, and says so.
  Choose(folder_.Path() + "/gone.ksr");
  // HandleCommand returns 0 here just as it did for the cancel, so the return value can't tell a
  // failure from a cancel; only the number of boxes does. The file gone.ksr is never created.
  EXPECT_EQ(ui_->HandleCommand(kLoadScript, nullptr, ui_), 0u);
  EXPECT_EQ(plat::HeadlessFileDialogs().Requests().size(), 2u);
  EXPECT_EQ(boxes_.Shown().size(), 1u);
}

TEST_F(ScriptHostWorld, TheRootWidgetGivesTheSizeAndHoldsItsUpdatesWhileLocked) {
  CWindowBase* window = GetMainWindow();
  ASSERT_NE(window, nullptr);
  auto* root = dynamic_cast<CWidget*>(window->GetRootWidget());
  ASSERT_NE(root, nullptr);
  ASSERT_GT(root->GetWidth(), 0);
  // Both start at -1, which no checked size equals, so a call that leaves them untouched fails the
  // comparison.
  int32_t width = -1, height = -1;
  host.GetRootWidgetSize(&width, &height);
  EXPECT_EQ(width, root->GetWidth());
  EXPECT_EQ(height, root->GetHeight());
  // The recording's header takes the edge map's size from it.
  ASSERT_EQ(scripts->WriteScriptHeader(0), kStatusOk);
  if (gCStream* out = scripts->GetOutputStream()) (void)out->Flush();
  std::ifstream in(ScriptHostUtf8(scripts->GetRecordingPath()), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string narrow;
  // Keeps the low byte of each two-byte character, which is enough because the header lines
  // searched for are plain ASCII. The start at 2 skips the mark at the head of the file.
  for (size_t i = 2; i < bytes.size(); i += 2) narrow.push_back(bytes[i]);
  // The line break belongs to the searched text: without it a width of 128 would also match a
  // header that says 1280.
  EXPECT_NE(narrow.find("Mask Edge Map Width: " + std::to_string(width) + "\r\n"),
            std::string::npos);
  EXPECT_NE(narrow.find("Mask Edge Map Height: " + std::to_string(height) + "\r\n"),
            std::string::npos);

  CBackdrop* backdrop = GetMainRootBackdrop();
  ASSERT_NE(backdrop, nullptr);
  // The backdrop has to start unsuspended, or the readings below would not show the effect of the
  // host's own locks.
  ASSERT_EQ(backdrop->IsUpdateSuspended(), 0u);
  host.UnlockRootUpdates();  // without a lock: nothing to lower
  EXPECT_EQ(backdrop->IsUpdateSuspended(), 0u);
  host.LockRootUpdates();
  host.LockRootUpdates();
  // Locks nest. Two locks and two unlocks take the depth through 1, 2, 1, 0, while the backdrop
  // reads 1 from the first lock to the last unlock and never 2.
  EXPECT_EQ(backdrop->IsUpdateSuspended(), 1u);
  host.UnlockRootUpdates();
  EXPECT_EQ(backdrop->IsUpdateSuspended(), 1u) << "held until the last unlock";
  host.UnlockRootUpdates();
  EXPECT_EQ(backdrop->IsUpdateSuspended(), 0u);
  // Ends at 0 although there was one unlock more than there were locks: the early unmatched one
  // did not take the count below zero, where the next lock would have failed to suspend anything.
  EXPECT_EQ(host.RootLockDepth(), 0u);
}

TEST_F(ScriptHostWorld, AScriptsToolTipShowsInTheProgramsTipPane) {
  // Nothing is up beforehand, so the pane found below can only come from the call in between.
  EXPECT_EQ(ui_->GetToolTip(), nullptr);
  scripts->ShowScriptToolTip(gCString(u"Click where the next stroke goes"));
  auto* tip = dynamic_cast<CKV3Pane*>(ui_->GetToolTip());
  ASSERT_NE(tip, nullptr);
  EXPECT_NE(tip->GetRootWidget(), nullptr);
}

TEST_F(ScriptHostWorld, StreamCommandsRunOverTheBlocksBytes) {
  // Each picture in this test has its own size, 6 by 5 here and 9 by 3 later, so the size alone
  // tells which one the tracing manager holds.
  const std::string png = ScriptHostPng(6, 5);
  gCMemFile bytes;
  ASSERT_EQ(bytes.WriteBytes(png.data(), png.size()), kStatusOk);
  // A reader starts where the stream stands, so the stream is rewound after it is written and
  // again before each later command that reads the same bytes.
  ASSERT_EQ(bytes.Rewind(), kStatusOk);
  // The command goes from name to id through the host, and the result is held against the engine's
  // constant before it is run.
  const uint32_t command = host.FindCommandByName(gCString(u"CID_LoadTraceImageFromStream"));
  ASSERT_EQ(command, CID_LoadTraceImageFromStream);
  EXPECT_EQ(host.HandleStreamCommand(command, &bytes), kStatusOk);
  ASSERT_NE(engine_->GetTracing().GetImage(), nullptr);
  EXPECT_EQ(engine_->GetTracing().GetImage()->GetWidth(), 6);
  EXPECT_EQ(engine_->GetTracing().GetImage()->GetHeight(), 5);

  // The "Tracing Image" block's loader: bytes that are no image are refused, the image stays.
  gCMemFile words;
  // 13 is the length of the words without their closing zero.
  ASSERT_EQ(words.WriteBytes("not a picture", 13), kStatusOk);
  ASSERT_EQ(words.Rewind(), kStatusOk);
  EXPECT_NE(host.LoadTracingImage(&words), kStatusOk);
  ASSERT_NE(engine_->GetTracing().GetImage(), nullptr);
  EXPECT_EQ(engine_->GetTracing().GetImage()->GetWidth(), 6);
  const std::string wide = ScriptHostPng(9, 3);
  gCMemFile other;
  ASSERT_EQ(other.WriteBytes(wide.data(), wide.size()), kStatusOk);
  ASSERT_EQ(other.Rewind(), kStatusOk);
  EXPECT_EQ(host.LoadTracingImage(&other), kStatusOk);
  EXPECT_EQ(engine_->GetTracing().GetImage()->GetWidth(), 9);

  // A stencil from the bytes, placed as the program places one it is handed.
  auto* stencils = dynamic_cast<CKV3FrisketManager*>(ui_->GetManager(UiManagerSlot::kStencil));
  ASSERT_NE(stencils, nullptr);
  // Compared as a difference, so the test does not depend on how many stencils the program starts
  // with.
  const int32_t stencilsBefore = stencils->GetFrisketCount();
  ASSERT_EQ(bytes.Rewind(), kStatusOk);
  EXPECT_EQ(host.HandleStreamCommand(host.FindCommandByName(gCString(u"CID_LoadStencilFromStream")),
                                     &bytes),
            kStatusOk);
  EXPECT_EQ(stencils->GetFrisketCount(), stencilsBefore + 1);
  // A reference pane from the bytes.
  auto* references =
      dynamic_cast<CKV3ReferenceManager*>(ui_->GetManager(UiManagerSlot::kReference));
  ASSERT_NE(references, nullptr);
  const int32_t panesBefore = references->Count();
  ASSERT_EQ(bytes.Rewind(), kStatusOk);
  EXPECT_EQ(host.HandleStreamCommand(
                host.FindCommandByName(gCString(u"CID_CreateReferenceFromStream")), &bytes),
            kStatusOk);
  EXPECT_EQ(references->Count(), panesBefore + 1);

  // The file import takes a path, which bytes are not: refused.
  EXPECT_EQ(host.HandleStreamCommand(host.FindCommandByName(gCString(u"CID_FileImportFromStream")),
                                     &bytes),
            kStatusBadParameter);
}

TEST_F(ScriptHostWorld, TheTracingImagesAppliedMoveGoesIntoTheRecording) {
  const std::string png = ScriptHostPng(10, 10);
  gCMemFile bytes;
  ASSERT_EQ(bytes.WriteBytes(png.data(), png.size()), kStatusOk);
  ASSERT_EQ(bytes.Rewind(), kStatusOk);
  ASSERT_EQ(host.LoadTracingImage(&bytes), kStatusOk);
  CTracingManager& tracing = engine_->GetTracing();
  ASSERT_NE(tracing.GetImage(), nullptr);
  // The overlay's place is measured from the canvas's centre in whole pixels.
  FPoint centre{};
  if (CCanvas* canvas = engine_->GetCanvas())
    centre = {std::round(static_cast<float>(canvas->GetWidth()) / 2.0f),
              std::round(static_cast<float>(canvas->GetHeight()) / 2.0f)};
  XFormParams state;
  // The transform gives a place on the canvas, the manager keeps the distance from the centre. On
  // a canvas 401 wide the centre rounds to 201, the place is 208 and the kept offset is 7. With no
  // canvas the centre stays at 0, 0.
  state.offset = {centre.x + 7.0f, centre.y - 3.0f};
  // The two scales differ on purpose: the image keeps one scale for both axes, their mean, so
  // (1.25 + 1.75) / 2 = 1.5 is what the recording must show twice.
  state.scaleX = 1.25f;
  state.scaleY = 1.75f;
  ASSERT_EQ(scripts->WriteScriptHeader(0), kStatusOk);
  // Counted after the header is written, so the difference below is the transform's work alone.
  const size_t before = Commands().size();
  // A move still under way is not recorded; the apply is, with the one scale the image keeps.
  ASSERT_EQ(CTracingManager::OnTransform(&tracing, 0, &state, 3), kStatusOk);
  EXPECT_EQ(Commands().size(), before);
  // Same state as the call above; only the last argument differs, and kXFormConfirm is what makes
  // it an apply.
  ASSERT_EQ(CTracingManager::OnTransform(&tracing, 0, &state, kXFormConfirm), kStatusOk);
  EXPECT_EQ(tracing.GetOffset().x, 7);
  EXPECT_EQ(tracing.GetOffset().y, -3);
  const std::vector<std::u16string> commands = Commands();
  ASSERT_EQ(commands.size(), before + 1);
  EXPECT_EQ(commands.back(), u"TracingXForm\tScale: (1.5, 1.5)\tOff: (7, -3)");
}

TEST_F(ScriptHostWorld, ReferencePanesAreFoundAndRecorded) {
  auto* references =
      dynamic_cast<CKV3ReferenceManager*>(ui_->GetManager(UiManagerSlot::kReference));
  ASSERT_NE(references, nullptr);
  // This answer follows the script manager's state: false while idle, true once the header is
  // written, false again while paused.
  EXPECT_FALSE(GetReferenceHost().IsRecording());
  ASSERT_EQ(scripts->WriteScriptHeader(0), kStatusOk);
  EXPECT_TRUE(GetReferenceHost().IsRecording());
  const std::string png = ScriptHostPng(12, 8);
  gCMemFile bytes;
  ASSERT_EQ(bytes.WriteBytes(png.data(), png.size()), kStatusOk);
  ASSERT_EQ(bytes.Rewind(), kStatusOk);
  // The block only points at the stream, so bytes has to live until the call returns. The call
  // also fills in the block's index, as the second pane shows.
  ReferenceStreamBlock block;
  block.stream = &bytes;
  ASSERT_EQ(references->CreateFromStream(&block), kStatusOk);
  ASSERT_EQ(references->Count(), 1);
  CKV2Reference* pane = references->At(0);
  EXPECT_EQ(host.ReferencePaneIndex(pane), 0);
  EXPECT_EQ(host.ReferencePaneIndex(nullptr), -1);
  // The first argument is the visibility and the second the pane's index: (0, -1) is recorded as
  // "Idx: -1" and "Visible: NO".
  EXPECT_EQ(references->ShowReference(0, -1), kStatusOk);
  pane->RecordTransform();
  // A clone source taken from the second pane names that pane's place in the list.
  ASSERT_EQ(bytes.Rewind(), kStatusOk);
  ReferenceStreamBlock second;
  second.stream = &bytes;
  ASSERT_EQ(references->CreateFromStream(&second), kStatusOk);
  ASSERT_EQ(references->Count(), 2);
  // The index comes back counted from 0, and it is the same number that ReferencePaneIndex gives
  // for the pane.
  EXPECT_EQ(second.index, 1);
  EXPECT_EQ(host.ReferencePaneIndex(references->At(1)), 1);
  ASSERT_EQ(
      scripts->RecordCloneSourceChange(nullptr, IPoint{3, 4}, IPoint{5, 6}, references->At(1)),
      kStatusOk);
  // A null pane is recorded with index -1, in line with what ReferencePaneIndex returns for null.
  EXPECT_EQ(references->DeleteReference(nullptr), kStatusOk);
  // Taken before the pause, so comparing it with the whole list after resuming shows both that the
  // paused call wrote nothing and that the pause itself left no line.
  const std::vector<std::u16string> lines = EventLines();
  // Paused, nothing more is written.
  ASSERT_EQ(scripts->SetPaused(true), kStatusOk);
  EXPECT_FALSE(GetReferenceHost().IsRecording());
  EXPECT_EQ(references->ShowReference(1, -1), kStatusOk);
  ASSERT_EQ(scripts->SetPaused(false), kStatusOk);
  EXPECT_EQ(EventLines(), lines);

  ASSERT_GE(lines.size(), 3u);
  EXPECT_NE(lines[0].find(u"\tCommandID: LoadReferenceImage\tIdx: 0\tReference Image: {"),
            std::u16string::npos);
  // The file's own bytes, in data lines.
  std::string written;
  size_t at = 1;
  // Data lines start with four tabs, and each byte after them is stored as the character 0x2500
  // plus its value. The PNG's first byte 0x89 stands as 0x2589 and comes back by the subtraction.
  // The shift also keeps the bytes 0x0D and 0x0A inside a PNG from ending a line, which would
  // break EventLines.
  for (; at < lines.size() && lines[at].rfind(u"\t\t\t\t", 0) == 0; ++at)
    for (size_t k = 4; k < lines[at].size(); ++k)
      written.push_back(static_cast<char>(lines[at][k] - 0x2500));
  EXPECT_EQ(written, png);
  ASSERT_LT(at, lines.size());
  // The closing line begins with spaces, not tabs, which is why the loop above stops on it.
  EXPECT_EQ(lines[at], u"    }    // End of reference image binary data.");
  const std::vector<std::u16string> commands = Commands();
  // Two loads, one show, one transform, one clone source and one delete. A different count means
  // that a call recorded twice or not at all, and the fixed indexes below would be wrong.
  ASSERT_EQ(commands.size(), 6u);
  EXPECT_EQ(commands[1], u"ShowReferenceImage\tIdx: -1\tVisible: NO");
  // Searching backwards from position 0 can only match at the start, so this is a "begins with"
  // test. The numbers of the location are left open.
  EXPECT_EQ(commands[2].rfind(u"ReferenceImageXForm\tIdx: 0\tLoc: (", 0), 0u) << "the listed pane";
  EXPECT_EQ(commands[3], u"LoadReferenceImage\tIdx: 1\tReference Image: {");
  EXPECT_EQ(commands[4], u"CloneSourceChange\tSrcLoc: (3, 4)\tDstLoc: (5, 6)\tRefID: 1");
  EXPECT_EQ(commands[5], u"DeleteReferenceImage\tIdx: -1");
}

TEST_F(ScriptHostWorld, AnAppliedPresetIsWrittenWithItsToolsSettings) {
  CToolBase* tool = engine_->GetCurrentTool();
  ASSERT_NE(tool, nullptr);
  gCMemFile stream;
  // The settings go from the tool through one preset into a stream and from there into a second
  // preset, so what is applied is what survived writing and reading.
  CKV3ToolPreset written;
  ASSERT_EQ(written.Write(&stream, tool), kStatusOk);
  ASSERT_EQ(stream.Rewind(), kStatusOk);
  CKV3ToolPreset preset;
  ASSERT_EQ(preset.ReadFromStream(&stream, 0), kStatusOk);
  // Not recording: applied, nothing written.
  EXPECT_EQ(GetToolPresetHost()->GetScriptState(), 0u);
  EXPECT_EQ(preset.Apply(), kStatusOk);
  ASSERT_EQ(scripts->WriteScriptHeader(0), kStatusOk);
  // The host reports 0 while idle, 1 while recording and, further down, 2 while paused. Apply
  // succeeds in all three, but writes to the recording only in state 1.
  EXPECT_EQ(GetToolPresetHost()->GetScriptState(), 1u);
  const size_t before = EventLines().size();
  EXPECT_EQ(preset.Apply(), kStatusOk);
  const std::vector<std::u16string> lines = EventLines();
  ASSERT_GT(lines.size(), before);
  // The preset's colours go in as property changes first; then one record: the tool's id and
  // the preset's settings as data lines, and the block's end.
  const std::u16string head = u"\tCommandID: ToolPreset\tToolID: " +
                              std::u16string(gCString::FromUInt(tool->GetToolId()).Text()) + u" (";
  // Starts at the first line the apply added and passes over the property changes, whose number is
  // not fixed here.
  size_t record = before;
  while (record < lines.size() &&
         lines[record].find(u"\tCommandID: ToolPreset") == std::u16string::npos)
    ++record;
  ASSERT_LT(record, lines.size());
  // The record is checked in two pieces, since the text between the parentheses is not compared.
  EXPECT_NE(lines[record].find(head), std::u16string::npos);
  EXPECT_NE(lines[record].find(u")\tTool Data: {"), std::u16string::npos);
  gCMemFile settings;
  // The expected bytes are asked of the tool after the preset is applied. They match the recorded
  // ones because the preset was made from this same tool.
  ASSERT_EQ(tool->WriteSettings(&settings), kStatusOk);
  std::string data;
  size_t at = record + 1;
  for (; at < lines.size() && lines[at].rfind(u"\t\t\t\t", 0) == 0; ++at)
    for (size_t k = 4; k < lines[at].size(); ++k)
      data.push_back(static_cast<char>(lines[at][k] - 0x2500));
  EXPECT_EQ(data, std::string(reinterpret_cast<const char*>(settings.GetData()),
                              static_cast<size_t>(settings.GetSize())));
  // The closing line must be the very last one: applying the preset may add nothing after its
  // block.
  ASSERT_EQ(at + 1, lines.size());
  EXPECT_EQ(lines[at], u"    }    // End of tool preset binary data.");
  ASSERT_EQ(scripts->SetPaused(true), kStatusOk);
  EXPECT_EQ(GetToolPresetHost()->GetScriptState(), 2u);
  EXPECT_EQ(preset.Apply(), kStatusOk);
  ASSERT_EQ(scripts->SetPaused(false), kStatusOk);
  EXPECT_EQ(EventLines(), lines) << "nothing while paused";
}

}  // namespace
}  // namespace appscripthost

namespace appscripthost {
namespace {

// Widens one byte to one character, so it is right for ASCII text only; ScriptHostText is the one
// that decodes UTF-8.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A played script's first file change is put to the person in the program's yes/no box, which
// names the change and both files; the answer is what the script's built-in gets.
TEST_F(ScriptHostWorld, TheFileChangeQuestionNamesTheChangeAndIsAnsweredInTheProgramsBox) {
  EXPECT_EQ(GetScriptInterfaceHost(), &host) << "installed with the hooks";
  const std::string from = folder_.Path() + "/from.txt";
  const std::string to = folder_.Path() + "/to.txt";
  std::ofstream(from) << "painted";
  const std::string script = folder_.Path() + "/copy.ksr";
  std::ofstream(script, std::ios::binary) << kvrec::ScriptBytes(
      {u"<Events>", u"FileCopy(\"" + Wide(from) + u"\", \"" + Wide(to) + u"\");", u"Wait: 0"});
  // The refusal has to come first: after a yes the copy would already exist, and a no could not be
  // told from it by looking for the file.
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    boxes_.Clear();
    // Queued before playback starts, because the question comes up in the middle of the run and is
    // answered from this queue.
    boxes_.QueueAnswer(yes ? kMessageBoxAnswerYes : kMessageBoxAnswerNo);
    const gCString path = ScriptHostText(script);
    ASSERT_EQ(scripts->OpenForPlayback(&path), kStatusOk);
    ASSERT_EQ(scripts->StartPlayback(0), kStatusOk);
    // The limit of 50 ticks turns a script that never ends into a failed state check instead of a
    // test that hangs.
    for (int i = 0; i < 50 && scripts->GetState() == kScriptPlaying; ++i)
      ASSERT_EQ(scripts->Tick(), kStatusOk);
    EXPECT_EQ(scripts->GetState(), static_cast<uint32_t>(kScriptLoaded));
    const auto& asked = boxes_.Shown();
    // Exactly one box a round. The second round is asked again, so an answer given in one playback
    // does not carry over to the next once the script is closed.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, u"A Script Would Change a File");
    EXPECT_EQ(asked[0].kind, gCMessageBoxKind::kYesNo);
    // Compared only from the start of the text, so the box may go on after the question.
    EXPECT_EQ(asked[0].text.rfind(u"The script wants to copy \"" + Wide(from) + u"\" to \"" +
                                      Wide(to) + u"\". Let it change files?",
                                  0),
              0u)
        << ScriptHostUtf8(gCString(asked[0].text.c_str()));
    EXPECT_EQ(std::filesystem::exists(to), yes);
    EXPECT_EQ(scripts->CloseScript(), kStatusOk);
  }
}

}  // namespace
}  // namespace appscripthost

namespace appscripthost {
namespace {

// Answers no to every question, playing what the person does while one is up.
class AskingBoxes final : public gCMessageBoxHost {
 public:
  int32_t ShowMessage(std::u16string_view caption, std::u16string_view text,
                      gCMessageBoxKind kind) override {
    // Stored before the action below runs, so the question keeps its place ahead of a box that the
    // action itself brings up.
    shown.push_back({std::u16string(caption), std::u16string(text), kind});
    if (kind == gCMessageBoxKind::kYesNo && whileAsked) {
      // Moved into a local first: the action can bring up another box, which enters this method
      // again while the call is still under way.
      auto run = std::move(whileAsked);
      run();
    }
    // The no given here is why the first script's FileDelete leaves its file in place.
    return kind == gCMessageBoxKind::kYesNo ? kMessageBoxAnswerNo : kMessageBoxAnswerOk;
  }
  std::vector<gCHeadlessMessageBoxes::Box> shown;
  std::function<void()> whileAsked;
};

// A script dropped while the playing one stands inside its step is not loaded under it: the
// person is told, and the first script goes on to its end.
TEST_F(ScriptHostWorld, AScriptDroppedWhileOneRunsInsideItsStepIsRefusedInWords) {
  const std::string from = folder_.Path() + "/from.txt";
  std::ofstream(from) << "painted";
  const std::string first = folder_.Path() + "/first.ksr";
  const std::string second = folder_.Path() + "/second.ksr";
  // Lines follow the FileDelete, so the script still has work to do after the refusal and its way
  // to the end can be checked.
  std::ofstream(first, std::ios::binary) << kvrec::ScriptBytes(
      {u"<Events>", u"FileDelete(\"" + Wide(from) + u"\");", u"int after = 1;", u"Wait: 0"});
  std::ofstream(second, std::ios::binary) << kvrec::ScriptBytes({u"<Events>", u"Wait: 0"});
  AskingBoxes boxes;
  SetMessageBoxHost(&boxes);
  // Starts as a failure, so the check below also fails if the question never comes up and the drop
  // never happens.
  gCStatus dropped = kStatusFailure;
  // Runs from inside ShowMessage, while the first script's FileDelete waits for its answer. An
  // ASSERT that fails in here leaves only the lambda, and dropped then keeps its failure value.
  boxes.whileAsked = [&] {
    gCFRef file(ScriptHostText(second));
    gCArray<gCFRef*> files;
    ASSERT_EQ(files.Add(&file), kStatusOk);
    dropped = ui_->OpenDroppedFiles(files);
  };
  const gCString path = ScriptHostText(first);
  ASSERT_EQ(scripts->OpenForPlayback(&path), kStatusOk);
  ASSERT_EQ(scripts->StartPlayback(0), kStatusOk);
  for (int i = 0; i < 50 && scripts->GetState() == kScriptPlaying; ++i)
    ASSERT_EQ(scripts->Tick(), kStatusOk);
  SetMessageBoxHost(&boxes_);
  // The refusal is told in a box and not by the status: the drop itself still reports success.
  EXPECT_EQ(dropped, kStatusOk);
  EXPECT_EQ(scripts->GetState(), static_cast<uint32_t>(kScriptLoaded));
  EXPECT_EQ(ScriptHostUtf8(scripts->GetPlaybackPath()), first);
  EXPECT_TRUE(std::filesystem::exists(from)) << "refused, the file stays";
  // The question about the file comes first and the refusal of the second script after it, in the
  // order the boxes were opened.
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[1].kind, gCMessageBoxKind::kOk);
  EXPECT_NE(
      boxes.shown[1].text.find(u"A script is still running. Stop it before you play another."),
      std::u16string::npos)
      << ScriptHostUtf8(gCString(boxes.shown[1].text.c_str()));
}

}  // namespace
}  // namespace appscripthost
