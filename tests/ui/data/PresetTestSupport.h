/*
 * Builds the surroundings that preset tests run in: doubles for the engine, panes, script
 * recorder, toolbox and interface, and a fixture that plugs them into the program's global
 * accessors. Messages reach the engine double with an address packed into an integer; for the
 * paint values, paper and canvas record, a zero flag reads into the caller's memory and a nonzero
 * one stores or logs what was sent. SetUp prepares strings and folders before the file locations
 * start, then fills an in-memory resource file before loading its index. TearDown unhooks the
 * resource hosts, preset host and engine while the members they point at still exist.
 */
#pragma once
// The stand of the preset tests: the library stand with a painting engine of the test's own (a
// current tool that writes and reads a small settings record, the paint values, the paper and
// the canvas image record), the menu manager over a main window, the file locations and a
// script and toolbox host that note what they are given.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "LibraryTestSupport.h"
#include "PanelStateTestSupport.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/uihost/CKV3UIBaseObject.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/layers/canvasimage/CanvasImageRecord.h"
#include "engine/layers/project/PaperSettings.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/AppResourceHosts.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/ResourceWriter.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3ToolPreset.h"
#include "ui/data/ToolPresetHost.h"

namespace presettest {

using uidatatest::PathOf;
using uidatatest::Text;
using uidatatest::Utf8;

// Packs a pointer into the 64-bit form that messages carry. PresetEngine::HandleMessage undoes it
// with the same two casts in reverse.
inline uint64_t Address(const void* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

// A painting tool whose own settings are one real; it counts resets and may fail or stop the
// program in the middle of writing its record.
class PresetTool final : public CToolBase {
 public:
  // The id goes straight into the base's field, so this one class can pose as different tools.
  explicit PresetTool(uint32_t id) { toolId_ = id; }
  float GetMinSize() override { return 1.0f; }
  float GetMaxSize() override { return 50.0f; }
  float GetDabSpacing(float size) override { return size / 4.0f; }
  void SetUpHead() override {}
  // Counts before anything else, so a test can tell a reset from a read that happened to give the
  // same grain. The base's status is passed on.
  gCStatus ResetToDefaults() override {
    ++resets;
    grain = 0.25f;
    return CToolBase::ResetToDefaults();
  }
  // The grain is written before either switch is looked at, so a failing write leaves a partial
  // record in the stream together with its error status.
  gCStatus WriteOwnSettings(gCStream* stream) override {
    if (const gCStatus status = stream->WriteFloat(grain)) return status;
    // _exit ends the process at once, with no destructors, exit handlers or stdio flushing, so the
    // disk stays as the interruption left it. It takes the whole test process along, so it belongs
    // in a child process.
    if (exitWhileWriting) _exit(0);
    return failWrite ? kStatusReadWrite : kStatusOk;
  }
  // Mirrors WriteOwnSettings: one float, whatever the second argument says.
  gCStatus ReadOwnSettings(gCStream* stream, uint32_t) override {
    return stream->ReadFloat(&grain);
  }
  // Equal to the reset value, so a test must change it before a restore or a reset can be seen.
  float grain = 0.25f;
  int resets = 0;
  bool failWrite = false;
  bool exitWhileWriting = false;
};

// The engine's answers and the values set on it.
class PresetEngine final : public gCCmdTarget {
 public:
  // The id is noted before the switch, so messages without a case of their own also appear in
  // `sent`, in order of arrival, and in `sets` when the flag is nonzero.
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) override {
    sent.push_back(id);
    if (flag != 0) sets.push_back(id);
    // Formed for every message but read only in the cases where b really points at such values;
    // elsewhere b is cast to its own type.
    auto* floats = reinterpret_cast<float*>(static_cast<uintptr_t>(b));
    switch (id) {
      // This query and the next ignore the flag and write through b, which must point at a 32-bit
      // id here and at a tool pointer below.
      case engine_msg::kCurrentToolId:
        *reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(b)) = toolId;
        return 0;
      case engine_msg::kCurrentTool:
        *reinterpret_cast<CToolBase**>(static_cast<uintptr_t>(b)) = tool;
        return 0;
      // Moves three floats, 12 bytes, in the direction the flag gives. A value set here is what
      // the next read returns.
      case engine_msg::kFirstHls:
        if (flag)
          std::memcpy(first, floats, sizeof first);
        else
          std::memcpy(floats, first, sizeof first);
        return 0;
      case engine_msg::kSecondHls:
        if (flag)
          std::memcpy(second, floats, sizeof second);
        else
          std::memcpy(floats, second, sizeof second);
        return 0;
      case engine_msg::kMetallic:
        if (flag)
          metallic = *floats;
        else
          *floats = metallic;
        return 0;
      // Unlike the paint values, setting the paper leaves `paper` as it was: the record is logged,
      // and a later read still returns what the test put there.
      case engine_msg::kPaperSettings: {
        auto* record = reinterpret_cast<PaperSettings*>(static_cast<uintptr_t>(b));
        if (flag == 0) {
          *record = paper;
          return 0;
        }
        applied.push_back(*record);
        // The pixels are copied out now because the record merely refers to its image. This list
        // grows in step with `applied`, so one index serves both. `appliedCanvas` also takes
        // entries from the canvas message below, so its indexes match only while none of those has
        // come.
        appliedGrain.push_back(record->grainImage ? Pixels(*record->grainImage) : "");
        appliedCanvas.push_back(record->canvasImage ? *record->canvasImage : CanvasImageRecord{});
        // Returned after the logging, so a test can make the engine refuse and still see what was
        // offered.
        return paperAnswer;
      }
      case 0xFF001187u: {
        // Follows the paper's pattern: reads give `canvas`, and sets are logged without changing
        // it.
        auto* record = reinterpret_cast<CanvasImageRecord*>(static_cast<uintptr_t>(b));
        if (flag == 0) {
          *record = canvas;
          return 0;
        }
        appliedCanvas.push_back(*record);
        return 0;
      }
      case 0xFF001190u:
        // Copies 16 raw bytes whatever the flag; `floats` serves as a plain address here, and b
        // must point at four 32-bit values.
        std::memcpy(toggle, floats, sizeof toggle);
        return 0;
      default:
        return 0;
    }
  }
  // The bytes of an image, to compare what was applied after the preset went.
  static std::string Pixels(CImageBase& image) {
    // An empty string stands for pixels that could not be locked.
    uint8_t* first = nullptr;
    if (image.LockAll(&first) != kStatusOk || first == nullptr) return "";
    // Takes whole rows by stride, so padding counts in a comparison. The copy is made before the
    // unlock, while the pointer is still good.
    const std::string bytes(reinterpret_cast<const char*>(first),
                            static_cast<size_t>(image.GetStride() * image.GetHeight()));
    (void)image.UnlockAll();
    // The size in front keeps a 4 by 2 image from matching a 2 by 4 one with the same bytes.
    return std::to_string(image.GetWidth()) + "x" + std::to_string(image.GetHeight()) + ":" + bytes;
  }

  uint32_t toolId = kToolOilPaint;
  CToolBase* tool = nullptr;
  // The seven default paint values all differ, so a mix-up of colours or components shows.
  float first[3] = {0.1f, 0.2f, 0.3f};
  float second[3] = {0.4f, 0.5f, 0.6f};
  float metallic = 0.7f;
  PaperSettings paper;
  CanvasImageRecord canvas;
  int64_t paperAnswer = 0;
  uint32_t toggle[4] = {};
  std::vector<uint32_t> sent, sets;
  std::vector<PaperSettings> applied;
  std::vector<std::string> appliedGrain;
  std::vector<CanvasImageRecord> appliedCanvas;
};

// A pane that notes the messages the menus send it.
class NotingPane final : public CKV3UIBaseObject {
 public:
  // Keeps the id and both arguments and drops the flag. Arguments that are addresses stay raw, so
  // they may be stale once the sender has returned.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) override {
    messages.push_back({id, a, b});
    return 0;
  }
  std::vector<librarytest::NotedMessage> messages;
};

// The script recorder and the toolbox, noted.
class NotingPresetHost final : public ToolPresetHost {
 public:
  uint32_t GetScriptState() override { return state; }
  gCStatus RecordToolPreset(uint32_t toolId, const gCString& name, gCMemFile& settings) override {
    // Keeps the size of the settings, not their bytes. The note is made before the answer, so a
    // refused recording is counted as well.
    recorded.push_back({toolId, Utf8(name), settings.GetSize()});
    return recordAnswer;
  }
  gCStatus PinToToolbox(const CKV4CreatePresetData& preset, uint32_t command) override {
    pinned.push_back({Utf8(preset.name), Utf8(preset.category), command});
    return pinAnswer;
  }
  struct Recorded {
    uint32_t toolId;
    std::string name;
    int64_t bytes;
  };
  struct Pinned {
    std::string name, category;
    uint32_t command;
  };
  uint32_t state = 0;
  gCStatus recordAnswer = kStatusOk;
  gCStatus pinAnswer = kStatusOk;
  std::vector<Recorded> recorded;
  std::vector<Pinned> pinned;
};

// The interface: commands noted, the command texts of the tools, divider texts.
class PresetUiHost final : public uidatatest::RecordingUiHost {
 public:
  // The command is noted before the callback runs, so the callback can find it in the list.
  // `parameters` is kept as a raw pointer; a test that needs its contents should read them in
  // `onCommand`.
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override {
    commands.push_back({id, parameters, sender});
    if (onCommand) onCommand(id, parameters);
    return 0;
  }
  gCString GetCommandText(uint32_t id) override {
    const gCString name = GetCommandName(id);
    return name.IsEmpty() ? gCString() : name;
  }
  // The id is part of the text, so a test can foretell it: 7 gives "ui 7".
  gCString GetUiString(uint32_t id, uint32_t) override { return Text("ui " + std::to_string(id)); }
  std::vector<librarytest::NotedCommand> commands;
  std::function<void(uint32_t, void*)> onCommand;
};

class PresetStand : public librarytest::LibraryStand {
 protected:
  // The base goes first, because what it installs is partly replaced here. A failed ASSERT leaves
  // SetUp, and googletest then skips the test body.
  void SetUp() override {
    LibraryStand::SetUp();
    SetStrings(uidatatest::kLocationFolderStrings);
    SetStrings(uidatatest::kLocationNameStrings);
    // The error texts all differ, so the text shown tells which failure was reported.
    SetStrings({{234, "Resources:Tool Presets:|Tool Presets"},
                {206, ".kpr"},
                {282, "Kolvane Canvas Preset"},
                {3000000218u, "no extension"},
                {3000000219u, "preset not written"},
                {3000000220u, "import unreadable"},
                {3000000221u, "listing failed"},
                {3000000222u, "dialog failed"},
                {3000000223u, "The name \"|\" cannot be a file name."},
                {3000000224u, "That preset is for "},
                {3000000233u, "no category"},
                {3000000234u, "not stored"},
                {3000000235u, "name taken"},
                {3000000236u, "not applied"},
                {3000000238u, "not readable"},
                {3000000695u, "toolbox failed"}});
    for (const char* folder : {"/Documents", "/Pictures"})
      std::filesystem::create_directories(home + folder);
    ASSERT_EQ(locations.Init(), kStatusOk);
    GetUiDataManagers().SetFileLocations(&locations);
    // Built here rather than with the fixture, so the stand is already up when its constructor
    // runs and TearDown can destroy it before the stand goes down.
    main = std::make_unique<uidatatest::MainWindowOfTest>();
    GetUiDataManagers().SetMenus(&menus);
    SetEngineCommandTarget(&paint);
    SetToolPresetHost(&presetHost);
    SetUiHost(&presetUi);
    paint.tool = &oil;
    UseMenuResources();
  }
  // The resource file's text lists: the tool menu (emptied before use) and a canvas preset menu
  // whose two entries need a current preset.
  void UseMenuResources() {
    // The version comes first and the blocks follow it. ASSERT works here because the function
    // returns void.
    ASSERT_EQ(WriteResourceVersion(&resourceFile, 2), kStatusOk);  // lists hold texts and values
    const std::vector<std::pair<uint32_t, std::vector<TextListItem>>> lists = {
        {100019u, {{Text("placeholder"), 1, 0, 0}}},
        {100300u, {{Text("Save as preset"), 3000000742u, 0, 0}, {Text("Use"), 3000000388u, 0, 0}}}};
    for (const auto& [id, items] : lists) {
      // A fresh buffer for each list, since the block writer takes finished bytes and their size.
      gCMemFile payload;
      ASSERT_EQ(
          WriteTextListPayload(&payload, 2, 0, items.data(), static_cast<uint32_t>(items.size())),
          kStatusOk);
      ASSERT_EQ(WriteResourceBlock(&resourceFile, kResourceTextList, id, gCString(),
                                   payload.GetData(), static_cast<uint64_t>(payload.GetSize())),
                kStatusOk);
    }
    // The grain of a new painting: 8-bit, 4 by 2, a ramp.
    CImage8 grain;
    ASSERT_EQ(grain.Create(4, 2), kStatusOk);
    uint8_t* pixels = nullptr;
    ASSERT_EQ(grain.LockAll(&pixels), kStatusOk);
    // Gives 0, 30, 60 up to 210, which fits a byte and makes every pixel different.
    for (int i = 0; i < 8; ++i) pixels[i] = static_cast<uint8_t>(30 * i);
    (void)grain.UnlockAll();
    gCMemFile png;
    ASSERT_EQ(SaveImageAs(&png, &grain, Text("PNG"), DefaultImageSaveParams), kStatusOk);
    gCMemFile counted;
    // An image payload is a 32-bit byte count followed by the encoded image, so the PNG must be
    // finished before its size can be written.
    ASSERT_EQ(counted.WriteUInt32(static_cast<uint32_t>(png.GetSize())), kStatusOk);
    ASSERT_EQ(counted.WriteBytes(png.GetData(), static_cast<uint64_t>(png.GetSize())), kStatusOk);
    ASSERT_EQ(WriteResourceBlock(&resourceFile, kResourceImage, 80, Text("Paper grain"),
                                 counted.GetData(), static_cast<uint64_t>(counted.GetSize())),
              kStatusOk);
    // Comes after the last block, so the index can cover both lists and the image.
    ASSERT_EQ(LoadResourceIndex(&resourceIndex, &resourceFile), kStatusOk);
    InstallAppResourceHosts();
    // Fetches the current set and changes two fields, so the rest stays as installed. The set
    // holds raw pointers to this fixture's members, which is why TearDown uninstalls the hosts.
    AppResourceSet set = GetAppResources();
    set.systemFile = &resourceFile;
    set.systemIndex = &resourceIndex;
    SetAppResources(&set);
  }
  void TearDown() override {
    // The hosts go first, the main window while the base stand is still up, and the base last.
    UninstallAppResourceHosts();
    SetToolPresetHost(nullptr);
    SetEngineCommandTarget(nullptr);
    main.reset();
    LibraryStand::TearDown();
  }
  // Queues the reply for a file dialog, so it must be called before the code that opens one. An
  // empty path means the person cancelled.
  void Answer(const std::string& path) {
    plat::FileDialogAnswer a;
    a.chosen = !path.empty();
    a.path = path;
    a.filterIndex = 1;
    dialogs.QueueAnswer(a);
  }
  static std::vector<uint8_t> Bytes(gCMemFile& file) {
    // The data pointer may be null, which gives an empty vector.
    const uint8_t* data = file.GetData();
    return data ? std::vector<uint8_t>(data, data + file.GetSize()) : std::vector<uint8_t>();
  }
  static void Save(const std::string& path, gCMemFile& file) {
    // The parent folders are made first, so a preset can be saved for a tool that has no folder
    // yet.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    uidatatest::DataStand::WriteFile(path, file);
  }
  // The folders of a tool's presets.
  std::string ProgramPresets(const std::string& tool) {
    return program + "Resources/Tool Presets/" + tool + "/";
  }
  std::string UserPresets(const std::string& tool) {
    gCFolderRef folder;
    // Asks the location manager instead of composing the path, so tests follow the folder it
    // reports. EXPECT is used because ASSERT cannot leave a function that returns a value.
    EXPECT_EQ(CKV3FileLocationManager::GetDefaultFolder(kLocationToolPresets, &folder, 1),
              kStatusOk);
    return PathOf(folder) + tool + "/";
  }

  gCMemFile resourceFile;
  ResourceIndex resourceIndex;
  CKV3FileLocationManager locations;
  std::unique_ptr<uidatatest::MainWindowOfTest> main;
  CKV3MenuManager menus;
  // Holds plain pointers to tools without owning them; SetUp points it at `oil` below.
  PresetEngine paint;
  NotingPresetHost presetHost;
  PresetUiHost presetUi;
  PresetTool oil{kToolOilPaint};
};

}  // namespace presettest
