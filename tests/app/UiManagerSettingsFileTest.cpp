// The settings file as the UI manager writes and reads it: its records in their order and
// forms, the partial set, the reading table, damaged and short records, values that are not
// numbers, and a save that fails or is killed half way.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "UiDataMakerReset.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/InstallHooks.h"
#include "app/SettingsRecordOwners.h"
#include "app/UiDataMakers.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/cells/PaintMixing.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/WorkerJob.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/PenState.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/HeadlessDialogs.h"
#include "support/ScopedEnvironment.h"
#include "ui/data/CKV3PersistencyManager.h"

namespace settingsfiletest {

using Bytes = std::vector<uint8_t>;

// Turns a message's 64-bit argument back into the pointer it carries. Nothing checks the type, so
// the caller must name the one that belongs to the message id.
template <class T>
T* At(uint64_t b) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(b));
}

// Copies the bytes, so the result stays valid after the file changes. An empty file is answered
// without touching its data pointer.
Bytes BytesOf(gCMemFile& file) {
  const auto size = static_cast<size_t>(file.GetSize());
  return size == 0 ? Bytes() : Bytes(file.GetData(), file.GetData() + size);
}

// A file that cannot be opened reads as empty, so a test that must tell missing from empty has to
// ask the file system.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the whole content, so no tail of a longer earlier file is left. The stream closes on
// return, and the file can be read at once.
void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// EXPECT is used because gtest's ASSERT can only return from a function without a result.
gCString Text(const std::string& utf8) {
  gCString text;
  EXPECT_EQ(text.AssignUtf8(utf8.c_str()), kStatusOk);
  return text;
}

// Gives the float's bit pattern, for example 0x3F800000 for 1.0f. The engine's values are kept as
// raw words, so comparing them this way is exact.
uint32_t Bits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  return bits;
}

// One value an engine was given: its message and the words (or text) it carried.
struct EngineSet {
  uint32_t id;
  // Three words for a colour, one for a plain value, and none for a recent file, which fills text
  // instead, or for the colour announcement.
  std::vector<uint32_t> words;
  std::u16string text;
};

// An engine that answers the settings' questions from its fields and keeps what it is told.
// The settings broadcast goes on to the UI manager, as the real engine passes it to the UI.
class SettingsEngine final : public gCCmdTarget {
 public:
  // A zero flag is a question, and b points to where the answer goes. Any other flag hands over a
  // value, which is noted in sets but does not change the answering fields, so a later question
  // still gets the field's value.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    // Passed on before b or the flag is looked at, because this broadcast carries the settings
    // stream and is neither a question nor a value.
    if (id == 0xFF001106u) return ui != nullptr ? ui->HandleMessage(id, a, b, flag) : 0;
    if (b == 0) return 0;
    if (flag == 0) {
      Answer(id, b);
      return 0;
    }
    EngineSet set{id, {}, {}};
    if (id == engine_msg::kRecentAdd) {
      // The text is taken by its length and copied, as the message only lends the string while it
      // is being handled.
      const gCString& path = *At<gCString>(b);
      set.text.assign(path.Text(), static_cast<size_t>(path.GetLength()));
    } else if (id == engine_msg::kFirstRgb || id == engine_msg::kFirstHls ||
               id == engine_msg::kSecondHls) {
      const uint32_t* words = At<uint32_t>(b);
      // The three floats are copied as raw 32-bit words, to be compared with Bits() later.
      set.words.assign(words, words + 3);
    } else if (id != engine_msg::kColourAnnounce) {
      set.words.push_back(*At<uint32_t>(b));
    }
    // Appended in order of arrival, so the tests can check the sequence of repeated messages as
    // well as their values.
    sets.push_back(set);
    return 0;
  }

  std::vector<EngineSet> SetsOf(uint32_t id) const {
    std::vector<EngineSet> found;
    for (const EngineSet& set : sets)
      if (set.id == id) found.push_back(set);
    return found;
  }

  // Borrowed, and aimed at another manager by the round-trip test. It must not outlive the manager
  // it names.
  gCCmdTarget* ui = nullptr;
  uint32_t tool = 7;
  uint32_t packed = 0x00112233u;
  float metallic = 0.25f;
  float firstHls[3] = {0.5f, 0.25f, 1.0f};
  float secondHls[3] = {0.0f, 1.0f, 0.5f};
  // When false the question goes unanswered and the caller's variable keeps its value, which must
  // lead to the record being left out.
  bool answersRecentMaximum = true;
  int32_t recentMaximum = 12;
  // The spaces, tab and blank entry are there to be trimmed or skipped: only two of the three
  // entries belong in the file.
  std::vector<std::u16string> recent{u"  /p/one.ptg\t", u"\r\n", u"/p/two.ptg"};
  uint32_t snap = 0;
  std::u16string scratch = u"/scratch/";
  uint32_t generations = 3;
  uint32_t stylusSwitch = 1;
  uint32_t wheel = 1;
  uint32_t exchanged = 4;
  std::vector<EngineSet> sets;

 private:
  // Each case writes through b with the type that message expects. An id not listed leaves the
  // caller's variable as it was.
  void Answer(uint32_t id, uint64_t b) {
    switch (id) {
      case engine_msg::kCurrentToolId:
        *At<uint32_t>(b) = tool;
        break;
      case engine_msg::kFirstPacked:
        *At<uint32_t>(b) = packed;
        break;
      case engine_msg::kMetallic:
        *At<float>(b) = metallic;
        break;
      case engine_msg::kFirstHls:
        std::memcpy(At<float>(b), firstHls, sizeof firstHls);
        break;
      case engine_msg::kSecondHls:
        std::memcpy(At<float>(b), secondHls, sizeof secondHls);
        break;
      case engine_msg::kRecentMaximum:
        if (answersRecentMaximum) *At<int32_t>(b) = recentMaximum;
        break;
      case engine_msg::kRecentCount:
        *At<int32_t>(b) = static_cast<int32_t>(recent.size());
        break;
      case engine_msg::kRecentEntry: {
        auto* entry = At<RecentFileRequest>(b);
        // The index comes from the request and is not checked here, so the asker must stay below
        // the count given for kRecentCount.
        entry->path = gCString(recent[static_cast<size_t>(entry->index)].c_str());
        break;
      }
      case engine_msg::kSnapMovesToCells:
        *At<uint32_t>(b) = snap;
        break;
      case engine_msg::kScratchFolder:
        (void)At<gCBasePath>(b)->SetPath(gCString(scratch.c_str()));  // always room here
        break;
      case engine_msg::kBackupGenerations:
        *At<uint32_t>(b) = generations;
        break;
      case 0xFF00119Bu:
        *At<uint32_t>(b) = stylusSwitch;
        break;
      case 0xFF00115Au:
        *At<uint32_t>(b) = wheel;
        break;
      case 0xFF001123u:
        *At<uint32_t>(b) = exchanged;
        break;
      default:
        break;
    }
  }
};

// Owners of the engine-side records that write fixed records and keep what they are handed.
class RecordingOwners final : public SettingsRecordOwners {
 public:
  // Each record holds the id in its first byte with three zeros behind it, then four marker bytes.
  // The id is cut to one byte, so test tools need ids below 256.
  gCStatus WriteToolSettings(gCStream& out) override {
    for (uint32_t id : tools) {
      const uint8_t payload[8] = {static_cast<uint8_t>(id), 0, 0, 0, 0xA1, 0xA2, 0xA3, 0xA4};
      const gCStatus status = WriteChunk(&out, 0xFF003082u, payload, 8);
      if (status != kStatusOk) return status;
    }
    return kStatusOk;
  }
  // The failing form leaves four stray bytes of a tag in the stream before it reports the error. A
  // caller that merely went on would shift each record after it.
  gCStatus WriteStylusStates(gCStream& out) override {
    if (stylusFails) {
      (void)out.WriteUInt32(0xFF004501u);  // half a record, then the failure
      return kStatusReadWrite;
    }
    return WriteChunkUInt32(&out, 0xFF004501u, 0x5757u);
  }
  gCStatus WriteGrid(gCStream& out) override {
    // Having no canvas is not a failure: nothing is written and the status stays good.
    return hasCanvas ? WriteChunkUInt32(&out, 0xFF004680u, 0x6767u) : kStatusOk;
  }
  gCStatus ReadToolSettings(uint32_t toolId, gCStream& payload) override {
    // The read is noted before the status is chosen, so a tool nobody knows still shows which
    // bytes it was offered.
    toolReads.push_back({toolId, Rest(payload)});
    return toolId == 999u ? kStatusKeyNotFound : kStatusOk;
  }
  gCStatus ReadStylusStates(gCStream& payload) override {
    stylusReads.push_back(Rest(payload));
    return kStatusOk;
  }
  gCStatus ReadGrid(gCStream& record) override {
    gridReads.push_back(Rest(record));
    return gridStatus;
  }
  gCStatus ReadGradientList(gCStream& payload, int64_t size) override {
    // The three gradient and texture readers share one list, which keeps their order. The
    // announced size is stored beside the bytes, so the two can be checked against each other.
    gradientReads.push_back({0xFF004380u, size, Rest(payload)});
    return kStatusOk;
  }
  gCStatus ReadCurrentGradient(gCStream& payload, int64_t size) override {
    gradientReads.push_back({0xFF004383u, size, Rest(payload)});
    return kStatusOk;
  }
  gCStatus ReadFillTexture(gCStream& payload, int64_t size) override {
    gradientReads.push_back({0xFF004480u, size, Rest(payload)});
    return kStatusInvalidFile;  // a damaged texture stops nothing
  }

  // The id is what the caller parsed out of the record, while bytes still begins with the same
  // four id bytes.
  struct ToolRead {
    uint32_t id;
    Bytes bytes;
  };
  struct SizedRead {
    uint32_t tag;
    int64_t size;
    Bytes bytes;
  };
  // ExpectedUiRecords writes tool records for these same two ids, so the two lists have to change
  // together.
  std::vector<uint32_t> tools{3, 9};
  bool stylusFails = false;
  bool hasCanvas = true;
  // Set to an error by a test to show that, unlike the texture's status, the grid's ends the
  // reading.
  gCStatus gridStatus = kStatusOk;
  std::vector<ToolRead> toolReads;
  std::vector<Bytes> stylusReads;
  std::vector<Bytes> gridReads;
  std::vector<SizedRead> gradientReads;

 private:
  // Everything the reader could reach from where it stands.
  static Bytes Rest(gCStream& stream) {
    // Reads until the stream refuses. If the stream were not limited to the one record, the
    // records behind it would turn up here too, and the byte comparisons would fail.
    Bytes bytes;
    uint8_t byte = 0;
    while (stream.ReadUInt8(&byte) == kStatusOk) bytes.push_back(byte);
    return bytes;
  }
};

// A UI object that writes its record when the settings are saved; with `cutAfter` it writes
// that many bytes and then fails, or (`kill`) dies there.
class SettingsWriter final : public CKV3UIBaseObject {
 public:
  // Writes byte by byte so that the cut can fall at any position, even inside a tag or a size. The
  // tests never register the object by hand: being alive during a full save is enough for the
  // broadcast to reach it.
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    if (id != 0xFF001106u) return 0;
    gCStream* out = At<gCStream>(b);
    for (size_t i = 0; i < cutAfter && i < block.size(); ++i)
      if (out->WriteUInt8(block[i]) != kStatusOk) return kStatusReadWrite;
    // A cut equal to the block's size counts as complete. With 70000 bytes and a cut at 69999, all
    // but the last byte are written before the failure.
    if (cutAfter < block.size()) {
      // SIGKILL cannot be caught, so no destructor or buffer flush runs, as in a real crash. The
      // :: is needed because the field kill hides the function.
      if (kill) (void)::kill(getpid(), SIGKILL);
      return kStatusReadWrite;
    }
    return 0;
  }
  Bytes block;
  // The default lies beyond the end of the block, so a writer that is not told otherwise writes
  // everything and succeeds.
  size_t cutAfter = std::numeric_limits<size_t>::max();
  bool kill = false;
};

// Gives each test an application and a UI manager with a private settings folder, a recorded
// engine and recorded owners. The wiring goes through process-wide setters, so TearDown has to
// undo it by hand.
class UiManagerSettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetActiveBackend(&backend);
    plat::SetActiveDialogs(&dialogs);
    SetMessageBoxHost(&boxes);
    app = std::make_unique<CDWXApp>();
    manager = std::make_unique<CKV3UIManager>();
    SetUiHost(manager.get());
    engine.ui = manager.get();
    SetEngineCommandTarget(&engine);
    auto recording = std::make_unique<RecordingOwners>();
    // The bare pointer is taken before ownership moves to the manager; afterwards recording is
    // null.
    owners = recording.get();
    manager->SetSettingsOwners(std::move(recording));
    // Load writes straight into this folder, and opening a file for writing does not create its
    // parent folders.
    std::filesystem::create_directories(SettingsFolder());
    // The pen values are shared by the whole process, so a copy is kept for TearDown to restore.
    saved = PenValues();
  }
  void TearDown() override {
    PenValues() = saved;
    // The engine is detached before the manager goes, so no message can travel through it to a
    // manager that no longer exists.
    SetEngineCommandTarget(nullptr);
    manager.reset();
    app.reset();
    SetMessageBoxHost(nullptr);
    plat::SetActiveDialogs(nullptr);
    plat::SetActiveBackend(nullptr);
  }

  // Has to agree with the XDG_CONFIG_HOME set below: that folder, with the program's own folder
  // inside it.
  std::string SettingsFolder() const { return folder.Path() + "/config/Kolvane/"; }
  // Loads records written into a file of the settings folder.
  gCStatus Load(gCMemFile& records) {
    WriteFile(SettingsFolder() + "load.prs", BytesOf(records));
    // Loading takes a bare file name and finds it in the settings folder, whereas SavePreferences
    // is given a full path.
    return manager->LoadPreferences(gCString(u"load.prs"));
  }
  gCString PathText(const std::string& name) const { return Text(folder.Path() + "/" + name); }

  // Declared ahead of the environment variables because their initialisers use its path, and
  // members are initialised in the order they are declared.
  ScopedTempFolder folder;
  ScopedEnvVar home{"HOME", folder.Path()};
  ScopedEnvVar config{"XDG_CONFIG_HOME", folder.Path() + "/config"};
  ScopedEnvVar data{"XDG_DATA_HOME", folder.Path() + "/data"};
  plat::HeadlessBackend backend;
  plat::HeadlessDialogs dialogs;
  gCHeadlessMessageBoxes boxes;
  std::unique_ptr<CDWXApp> app;
  std::unique_ptr<CKV3UIManager> manager;
  // Declared after the manager and so destroyed before it. That is why TearDown detaches it and
  // resets the manager itself instead of leaving both to the destructors.
  SettingsEngine engine;
  // Owned by the manager. It dangles once that manager or its owners are replaced, so a test that
  // does so must take the new pointer.
  RecordingOwners* owners = nullptr;
  PenProcessValues saved;
};

// The file a full save of the fixture's engine and owners writes, built record by record.
void ExpectedUiRecords(gCMemFile* f, bool full) {
  // The pen values are read when this runs, so it must be called while they are still those the
  // save used. A failing ASSERT returns only from this function, which is why callers look at
  // HasFatalFailure afterwards.
  const PenProcessValues& pen = PenValues();
  if (full) {
    ASSERT_EQ(WriteChunkUInt32(f, 0xFF003013u, 1), kStatusOk);
    ASSERT_EQ(WriteChunkUInt32(f, 0xFF003094u, 0), kStatusOk);
    ASSERT_EQ(WriteChunkFloat32(f, 0xFF00301Fu, pen.curveBias), kStatusOk);
    ASSERT_EQ(WriteChunkUInt32(f, 0xFF0030A0u, pen.cursorPosition), kStatusOk);
    ASSERT_EQ(WriteChunkUInt32(f, 0xFF004080u, 1), kStatusOk);
    ASSERT_EQ(WriteChunkUInt32(f, 0xFF004083u, 0), kStatusOk);
    ASSERT_EQ(WriteChunkUInt32(f, 0xFF003403u, 2), kStatusOk);
  }
  // The tint was set as 0x00102030 and is stored with its top byte filled, as 0xFF102030.
  ASSERT_EQ(WriteChunkUInt32(f, 0xFF003F81u, 0xFF102030u), kStatusOk);
  ASSERT_EQ(WriteChunkUInt32(f, 0xFF003F85u, 4), kStatusOk);
  if (full) {
    ASSERT_EQ(WriteChunkUInt32(f, 0xFF003F8Au, 4), kStatusOk);
  }
  ASSERT_EQ(WriteChunkUInt32(f, 0xFF003F8Bu, 1), kStatusOk);
  if (full) {
    ASSERT_EQ(WriteChunkUInt32(f, 0xFF004081u, pen.touch), kStatusOk);
    ASSERT_EQ(WriteChunkUInt32(f, 0xFF003F91u, 1), kStatusOk);
  }
  // SetSomeSettings leaves this one alone, so the 2 is the precise picker mode a new manager
  // starts with.
  ASSERT_EQ(WriteChunkUInt32(f, 0xFF003F92u, 2), kStatusOk);
  if (full) {
    ASSERT_EQ(WriteChunkUInt32(f, 0xFF003F93u, 0), kStatusOk);
    ASSERT_EQ(WriteChunkUInt32(f, 0xFF003022u, 0), kStatusOk);
    ASSERT_EQ(WriteChunkUInt32(f, 0xFF003021u, 0), kStatusOk);
    const IPoint origin{0, 0};
    const IPoint size{1280, 1024};  // no window: the remembered size
    ASSERT_EQ(WriteChunkIPoint(f, 0xFF003F87u, &origin), kStatusOk);
    ASSERT_EQ(WriteChunkIPoint(f, 0xFF003F86u, &size), kStatusOk);
  }
  ASSERT_EQ(WriteChunkUInt32(f, 0xFF003004u, 7), kStatusOk);
  // Byte for byte what RecordingOwners writes for its tools 3 and 9.
  for (uint8_t id : {3, 9}) {
    const uint8_t payload[8] = {id, 0, 0, 0, 0xA1, 0xA2, 0xA3, 0xA4};
    ASSERT_EQ(WriteChunk(f, 0xFF003082u, payload, 8), kStatusOk);
  }
  // The engine answers 0x00112233, and the record carries it with the top byte set to 0xFF.
  ASSERT_EQ(WriteChunkUInt32(f, 0xFF00301Bu, 0xFF112233u), kStatusOk);
  ASSERT_EQ(WriteChunkFloat32(f, 0xFF00308Eu, 0.25f), kStatusOk);
  const float first[3] = {0.5f, 0.25f, 1.0f};
  const float second[3] = {0.0f, 1.0f, 0.5f};
  ASSERT_EQ(WriteChunkFloat3(f, 0xFF004240u, first), kStatusOk);
  ASSERT_EQ(WriteChunkFloat3(f, 0xFF004241u, second), kStatusOk);
  if (full) {
    ASSERT_EQ(WriteChunkInt32(f, 0xFF003900u, 12), kStatusOk);
    // Last entry first; the blank entry is left out, the others trimmed. The text form on disk
    // is the units and CR LF, no NUL.
    for (const char16_t* path : {u"/p/two.ptg", u"/p/one.ptg"}) {
      const std::u16string text = std::u16string(path) + u"\r\n";
      // The size is in bytes, two per unit: "/p/two.ptg" has 10 units, CR LF makes 12, so the
      // payload is 24 bytes.
      ASSERT_EQ(WriteChunk(f, 0xFF003901u, text.data(), static_cast<int32_t>(text.size() * 2)),
                kStatusOk);
    }
    ASSERT_EQ(WriteChunkUInt32(f, 0xFF003F90u, 750), kStatusOk);
  }
  // Written by the program's own function, because the record follows the process-wide blending
  // state; this test therefore checks its place in the order and not its content.
  ASSERT_EQ(WriteRealBlendingRecord(f), kStatusOk);
  ASSERT_EQ(WriteChunkUInt32(f, 0xFF004600u, 0), kStatusOk);
  if (full) {
    ASSERT_EQ(WriteChunkFloat32(f, 0xFF003F95u, 0.85f), kStatusOk);
    ASSERT_EQ(WriteChunkUInt32(f, 0xFF004200u, WorkerJob::Threading()), kStatusOk);
    const std::u16string scratch = u"/scratch/\r\n";
    ASSERT_EQ(WriteChunk(f, 0xFF004201u, scratch.data(), static_cast<int32_t>(scratch.size() * 2)),
              kStatusOk);
    ASSERT_EQ(WriteChunkUInt32(f, 0xFF004202u, 3), kStatusOk);
  }
  ASSERT_EQ(WriteChunkUInt32(f, 0xFF003EA6u, 77), kStatusOk);
  ASSERT_EQ(WriteChunkUInt32(f, 0xFF003EA8u, 1), kStatusOk);
  ASSERT_EQ(WriteChunkUInt32(f, 0xFF004501u, 0x5757u), kStatusOk);
  ASSERT_EQ(WriteChunkUInt32(f, 0xFF004503u, 1), kStatusOk);
  ASSERT_EQ(WriteChunkUInt32(f, 0xFF004680u, 0x6767u), kStatusOk);
}

// These values reappear as literals in ExpectedUiRecords, such as 750 for the tool tip delay and
// 77 for keptValue, so a change here needs the same change there.
void SetSomeSettings(CKV3UIManager& manager) {
  UiManagerSettings& s = manager.Settings();
  s.transitions = 0;
  s.stylusInput = 1;
  s.newPaintingUnit = 2;
  s.pickerMode = 4;
  s.toolTipDelay = 750;
  s.keptValue = 77;
  s.licenceAccepted = 1;
  manager.SetInterfaceTint(0x00102030u);
  manager.SetExportQuality(0.85f);
}

TEST_F(UiManagerSettingsFile, AFullAndAPartialSaveWriteTheRecordsInTheirOrderAndForms) {
  SetSomeSettings(*manager);
  SettingsWriter writer;
  // A complete record written out by hand, low byte first: tag 0xFF003F94, an eight-byte size of
  // 4, then the value 1. That makes 16 bytes.
  writer.block = {0x94, 0x3F, 0x00, 0xFF, 4, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};

  const gCString partial = PathText("partial.prs");
  ASSERT_EQ(manager->SavePreferences(partial, 0), kStatusOk);
  gCMemFile expectPartial;
  // The partial set still holds the tool, stylus and grid records. What it lacks is the writer's
  // block and each record under full.
  ExpectedUiRecords(&expectPartial, false);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(ReadFile(folder.Path() + "/partial.prs"), BytesOf(expectPartial))
      << "the owners are not asked for a partial save";
  // Only a full save counts as the run's save, so a partial one must not block the full save that
  // follows.
  EXPECT_EQ(manager->settingsSaved, 0u);

  const gCString full = PathText("full.prs");
  ASSERT_EQ(manager->SavePreferences(full, 1), kStatusOk);
  gCMemFile expectFull;
  // The records of the UI objects stand before the manager's own, so the writer's block opens the
  // expected file.
  ASSERT_EQ(expectFull.WriteBytes(writer.block.data(), writer.block.size()), kStatusOk);
  ExpectedUiRecords(&expectFull, true);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(ReadFile(folder.Path() + "/full.prs"), BytesOf(expectFull));
  EXPECT_EQ(manager->settingsSaved, 1u);

  // Once per run: a second full save leaves the file as it is.
  const Bytes first = ReadFile(folder.Path() + "/full.prs");
  // Without this change a second save would write identical bytes, and the comparison could not
  // tell a skipped save from a repeated one.
  manager->Settings().toolTipDelay = 100;
  EXPECT_EQ(manager->SavePreferences(full, 1), kStatusOk);
  EXPECT_EQ(ReadFile(folder.Path() + "/full.prs"), first);
  EXPECT_EQ(manager->SavePreferences(gCString(), 0), kStatusBadParameter);
}

TEST_F(UiManagerSettingsFile, OptionalRecordsAreLeftOutAndAFailingOwnerLeavesNoHalfRecord) {
  // Each source is emptied or made to fail in its own way: no answer, no entries, no text, no
  // tools, no canvas, and a stylus record broken off after its tag.
  engine.answersRecentMaximum = false;
  engine.recent.clear();
  engine.scratch.clear();
  owners->tools.clear();
  owners->hasCanvas = false;
  owners->stylusFails = true;
  // The failing stylus owner does not fail the save; only its own record is lost.
  ASSERT_EQ(manager->SavePreferences(PathText("s.prs"), 1), kStatusOk);
  const Bytes bytes = ReadFile(folder.Path() + "/s.prs");

  // Walk the records: every one is whole, and these tags are absent.
  std::vector<uint32_t> tags;
  size_t at = 0;
  // A record's head is 12 bytes: a four-byte tag and an eight-byte size. A record holding one
  // 32-bit value therefore moves the walk on by 16. Stray bytes left by a broken record would
  // throw the walk off, and it would miss the end.
  while (at + 12 <= bytes.size()) {
    uint32_t tag = 0;
    uint64_t size = 0;
    // Copied instead of read through a cast pointer, since records start at any offset and need
    // not be aligned.
    std::memcpy(&tag, bytes.data() + at, 4);
    std::memcpy(&size, bytes.data() + at + 4, 8);
    tags.push_back(tag);
    at += 12 + size;
  }
  EXPECT_EQ(at, bytes.size()) << "the records end exactly at the end of the file";
  // The first six tags belong to the sources emptied above. 0xFF003F94 is the one the
  // SettingsWriter carries in the previous test, and no such object is alive here.
  for (uint32_t absent : {0xFF003900u, 0xFF003901u, 0xFF004201u, 0xFF003082u, 0xFF004680u,
                          0xFF004501u, 0xFF003F94u, 0xFF003F98u, 0xFF003F8Fu})
    EXPECT_EQ(std::count(tags.begin(), tags.end(), absent), 0) << std::hex << absent;
  EXPECT_EQ(std::count(tags.begin(), tags.end(), 0xFF004503u), 1) << "saving went on";
}

TEST_F(UiManagerSettingsFile, SavingIsSkippedWhileThePersistencyManagerKeepsNothing) {
  RegisterUiDataMakers();
  (void)manager->Init();  // the interface files are missing; the persistency manager is made
  auto* persistency =
      dynamic_cast<CKV3PersistencyManager*>(manager->GetManager(UiManagerSlot::kPersistency));
  // Checked with ASSERT because the next line writes through the pointer.
  ASSERT_NE(persistency, nullptr);
  persistency->enabled = 0;
  EXPECT_EQ(manager->SavePreferences(PathText("off.prs"), 1), kStatusOk);
  EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/off.prs"));
  // A save skipped for this reason still counts as done, although no file was written.
  EXPECT_EQ(manager->settingsSaved, 1u);
  // The registered makers are shared by the process, so they are taken out again for the tests
  // that follow.
  ForgetUiDataMakers();
}

// A float record and a 32-bit integer record both carry four bytes, so any bit pattern can be put
// under a float's tag without passing through a float variable.
gCStatus WriteFloatBits(gCMemFile* f, uint32_t tag, uint32_t bits) {
  return WriteChunkUInt32(f, tag, bits);
}

TEST_F(UiManagerSettingsFile, ReadingAppliesEachRecordAsItsRowSays) {
  // An exponent of all ones marks a special value: with a fraction that is not zero it is a NaN,
  // and with a zero fraction, as in the next constant, infinity.
  const uint32_t nan = 0x7FC00000u;
  const uint32_t inf = 0x7F800000u;
  gCMemFile f;
  ASSERT_EQ(WriteChunkUInt32(&f, 0xFF003F85u, 9), kStatusOk);  // picker modes above 6: 2
  ASSERT_EQ(WriteChunkUInt32(&f, 0xFF003F92u, 5), kStatusOk);
  ASSERT_EQ(WriteChunkInt32(&f, 0xFF003900u, 250), kStatusOk);  // at most 100 recent files
  ASSERT_EQ(WriteChunkInt32(&f, 0xFF003900u, -4), kStatusOk);   // never below 0
  ASSERT_EQ(WriteChunkUInt32(&f, 0xFF003004u, 11), kStatusOk);  // two current tools: the second
  ASSERT_EQ(WriteChunkUInt32(&f, 0xFF003004u, 12), kStatusOk);
  ASSERT_EQ(WriteChunkFloat32(&f, 0xFF00301Fu, 1.5f), kStatusOk);  // bias held to 0..1
  ASSERT_EQ(WriteFloatBits(&f, 0xFF00301Fu, nan), kStatusOk);      // not a number: kept
  ASSERT_EQ(WriteFloatBits(&f, 0xFF00308Eu, inf), kStatusOk);      // never reaches the engine
  ASSERT_EQ(WriteChunkFloat32(&f, 0xFF00308Eu, 0.5f), kStatusOk);
  // One bad component has to discard the whole colour; passing on the two good ones would mix it
  // with the old colour.
  const float hls[3] = {0.25f, std::numeric_limits<float>::quiet_NaN(), 0.75f};
  ASSERT_EQ(WriteChunkFloat3(&f, 0xFF004240u, hls), kStatusOk);
  const float good[3] = {0.25f, 0.5f, 0.75f};
  ASSERT_EQ(WriteChunkFloat3(&f, 0xFF004241u, good), kStatusOk);
  ASSERT_EQ(WriteChunkUInt32(&f, 0xFF00301Bu, 0x00FF0000u), kStatusOk);
  ASSERT_EQ(WriteFloatBits(&f, 0xFF003F95u, nan), kStatusOk);
  ASSERT_EQ(WriteChunkUInt32(&f, 0xFF003013u, 3), kStatusOk);  // only 1 is on
  ASSERT_EQ(WriteChunkUInt32(&f, 0xFF003094u, 3), kStatusOk);  // likewise
  ASSERT_EQ(WriteChunkUInt32(&f, 0xFF003F81u, 0x00ABCDEFu), kStatusOk);
  ASSERT_EQ(WriteChunkUInt32(&f, 0xFF004083u, 0), kStatusOk);
  ASSERT_EQ(WriteChunkUInt32(&f, 0xFF003EA8u, 1), kStatusOk);
  // A text record read up to its CR LF, its size still saying where the next one starts.
  const std::u16string text = u"/a/b.ptg\r\n\0junk";
  ASSERT_EQ(WriteChunk(&f, 0xFF003901u, text.data(), static_cast<int32_t>(text.size() * 2)),
            kStatusOk);
  ASSERT_EQ(WriteChunkUInt32(&f, 0xFF003F90u, 321), kStatusOk);
  ASSERT_EQ(WriteChunkUInt32(&f, 0xFF00BEEFu, 1), kStatusOk);  // unknown: skipped
  ASSERT_EQ(WriteChunkUInt32(&f, 0xFF003F93u, 2), kStatusOk);
  // Starting values that differ from what the file should leave behind: the bias has to end at 1.0
  // and wintab at 0.
  PenValues().curveBias = 0.5f;
  PenValues().wintab = 1;

  ASSERT_EQ(Load(f), kStatusOk);
  const UiManagerSettings& s = manager->Settings();
  EXPECT_EQ(s.pickerMode, 2u);
  EXPECT_EQ(s.precisePickerMode, 5u);
  // Both records are applied in turn, so the engine hears 250 held to 100 and then -4 raised to 0.
  ASSERT_EQ(engine.SetsOf(engine_msg::kRecentMaximum).size(), 2u);
  EXPECT_EQ(engine.SetsOf(engine_msg::kRecentMaximum)[0].words[0], 100u);
  EXPECT_EQ(engine.SetsOf(engine_msg::kRecentMaximum)[1].words[0], 0u);
  EXPECT_EQ(manager->GetCurrentTool(), 12u);
  EXPECT_EQ(PenValues().curveBias, 1.0f) << "the NaN after 1.5 kept the clamped value";
  // The infinity is dropped and only the 0.5 behind it is sent, so a single message proves the
  // filter.
  ASSERT_EQ(engine.SetsOf(engine_msg::kMetallic).size(), 1u);
  EXPECT_EQ(engine.SetsOf(engine_msg::kMetallic)[0].words[0], Bits(0.5f));
  EXPECT_TRUE(engine.SetsOf(engine_msg::kFirstHls).empty());
  ASSERT_EQ(engine.SetsOf(engine_msg::kSecondHls).size(), 1u);
  EXPECT_EQ(engine.SetsOf(engine_msg::kSecondHls)[0].words,
            (std::vector<uint32_t>{Bits(0.25f), Bits(0.5f), Bits(0.75f)}));
  ASSERT_EQ(engine.SetsOf(engine_msg::kFirstRgb).size(), 1u);
  // The packed 0x00FF0000 becomes three floats, each byte divided by 255: red 255 / 255 = 1, green
  // and blue 0.
  EXPECT_EQ(engine.SetsOf(engine_msg::kFirstRgb)[0].words,
            (std::vector<uint32_t>{Bits(1.0f), Bits(0.0f), Bits(0.0f)}));
  // The NaN was not stored, so the quality is still the 0 of a new manager.
  EXPECT_EQ(manager->GetExportQuality(), 0.0f);
  EXPECT_EQ(s.interfaceSounds, 0u);
  EXPECT_EQ(s.transitions, 0u);
  // The file holds 0x00ABCDEF, and reading fills the top byte just as saving does.
  EXPECT_EQ(s.accentColour, 0xFFABCDEFu);
  EXPECT_EQ(PenValues().wintab, 0u);
  EXPECT_EQ(s.licenceAccepted, 1u);
  ASSERT_EQ(engine.SetsOf(engine_msg::kRecentAdd).size(), 1u);
  EXPECT_EQ(engine.SetsOf(engine_msg::kRecentAdd)[0].text, u"/a/b.ptg");
  EXPECT_EQ(s.toolTipDelay, 321u);
  EXPECT_EQ(s.swatchDisplayMode, 2u) << "reading went on past the unknown record";
  // The file carries several colour records, yet listeners get one announcement after the last
  // record instead of one for each.
  EXPECT_EQ(engine.SetsOf(engine_msg::kColourAnnounce).size(), 1u) << "announced once, at the end";
}

// Every record the UI manager's own reader takes, written by a full save with values apart from
// every default and read back into a UI manager and input layer just made: each lands where it
// names, through the message its row names.
TEST_F(UiManagerSettingsFile, EveryRecordTheUiManagerWritesComesBackWhereItNames) {
  UiManagerSettings& before = manager->Settings();
  before.interfaceSounds = 0;
  before.transitions = 0;
  before.stylusInput = 1;
  before.wintabInput = 1;
  before.newPaintingUnit = 2;
  before.pickerMode = 4;
  before.stylePage = 0;
  before.precisePickerMode = 5;
  before.swatchDisplayMode = 3;
  before.toolTipDelay = 750;
  before.keptValue = 77;
  before.licenceAccepted = 1;
  manager->SetInterfaceTint(0x00102030u);
  manager->SetExportQuality(0.6f);
  PenValues().curveBias = 0.25f;
  PenValues().cursorPosition = 0;
  PenValues().touch = 0;
  engine.exchanged = 4;
  engine.wheel = 5;
  engine.snap = 0;
  SetRealBlending(1);
  // The first callback supplies the window's placement for saving. The second, which takes a state
  // when loading, stays empty because this manager only saves.
  manager->SetMainWindowSettings({[](MainWindowPlacement* out) {
                                    out->state = 0x21;
                                    out->size = {640, 480};
                                    return true;
                                  },
                                  nullptr});
  const std::string name = "trip.prs";
  ASSERT_EQ(manager->SavePreferences(Text(SettingsFolder() + name), 1), kStatusOk);

  // A new run: the interface and the input layer as they start.
  auto fresh = std::make_unique<CKV3UIManager>();
  // The host and the engine are moved to the new manager before the assignment below destroys the
  // old one, so neither is left pointing at a dead object.
  SetUiHost(fresh.get());
  engine.ui = fresh.get();
  manager = std::move(fresh);
  auto recording = std::make_unique<RecordingOwners>();
  // The earlier owners were destroyed with the old manager, so the fixture's pointer has to be
  // renewed before the checks use it.
  owners = recording.get();
  manager->SetSettingsOwners(std::move(recording));
  // The callback below keeps a reference to this list, so it must still exist when the settings
  // are loaded.
  std::vector<uint32_t> states;
  manager->SetMainWindowSettings({nullptr, [&states](uint32_t state) { states.push_back(state); }});
  PenValues() = PenProcessValues{};
  // Both switches are set to 0 explicitly, so a 1 found later can only have come from the file.
  PenValues().windowsPen = 0;
  PenValues().wintab = 0;
  // The blending state belongs to the process and still holds the 1 that was saved. It has to be
  // cleared, or the check after loading would pass without reading anything.
  SetRealBlending(0);
  // Forgets whatever reached the engine before the load, since sentOnce counts messages.
  engine.sets.clear();
  ASSERT_EQ(manager->LoadPreferences(Text(name)), kStatusOk);

  const UiManagerSettings& s = manager->Settings();
  EXPECT_EQ(s.interfaceSounds, 0u);           // 0xFF003013
  EXPECT_EQ(s.transitions, 0u);               // 0xFF003094
  EXPECT_EQ(PenValues().curveBias, 0.25f);    // 0xFF00301F
  EXPECT_EQ(PenValues().cursorPosition, 0u);  // 0xFF0030A0
  EXPECT_EQ(s.stylusInput, 1u);               // 0xFF004080, and the input layer's
  EXPECT_EQ(PenValues().windowsPen, 1u);      //   own switch
  EXPECT_EQ(s.wintabInput, 1u);               // 0xFF004083, likewise
  EXPECT_EQ(PenValues().wintab, 1u);
  EXPECT_EQ(s.newPaintingUnit, 2u);                 // 0xFF003403
  EXPECT_EQ(s.accentColour, 0xFF102030u);           // 0xFF003F81
  EXPECT_EQ(s.pickerMode, 4u);                      // 0xFF003F85
  EXPECT_EQ(s.exchangedValue, 4u);                  // 0xFF003F8A
  EXPECT_EQ(s.stylePage, 0u);                       // 0xFF003F8B
  EXPECT_EQ(PenValues().touch, 0u);                 // 0xFF004081
  EXPECT_EQ(s.precisePickerMode, 5u);               // 0xFF003F92
  EXPECT_EQ(s.swatchDisplayMode, 3u);               // 0xFF003F93
  EXPECT_EQ(states, std::vector<uint32_t>{0x21u});  // 0xFF003022
  EXPECT_EQ(manager->GetCurrentTool(), 7u);         // 0xFF003004
  EXPECT_EQ(s.toolTipDelay, 750u);                  // 0xFF003F90
  EXPECT_EQ(GetRealBlending(), 1u);                 // 0xFF004000
  EXPECT_EQ(manager->GetExportQuality(), 0.6f);     // 0xFF003F95
  EXPECT_EQ(s.keptValue, 77u);                      // 0xFF003EA6
  EXPECT_EQ(s.licenceAccepted, 1u);                 // 0xFF003EA8
  // The trace adds the message id to a failure, as all calls share the same lines. A failing
  // ASSERT here leaves only this lambda, so the remaining records are still checked.
  const auto sentOnce = [this](uint32_t id, std::vector<uint32_t> words) {
    SCOPED_TRACE(testing::Message() << std::hex << id);
    const std::vector<EngineSet> sent = engine.SetsOf(id);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].words, words);
  };
  sentOnce(0xFF00115Au, {5});                    // 0xFF003F91
  sentOnce(engine_msg::kSnapMovesToCells, {0});  // 0xFF004600
  // The saved colour 0xFF112233 comes back as one float per byte, 0x11 / 255 for red and so on,
  // with the top byte ignored.
  sentOnce(engine_msg::kFirstRgb,                // 0xFF00301B
           {Bits(0x11 / 255.0f), Bits(0x22 / 255.0f), Bits(0x33 / 255.0f)});
  sentOnce(engine_msg::kMetallic, {Bits(0.25f)});                               // 0xFF00308E
  sentOnce(engine_msg::kFirstHls, {Bits(0.5f), Bits(0.25f), Bits(1.0f)});       // 0xFF004240
  sentOnce(engine_msg::kSecondHls, {Bits(0.0f), Bits(1.0f), Bits(0.5f)});       // 0xFF004241
  sentOnce(engine_msg::kRecentMaximum, {12});                                   // 0xFF003900
  const std::vector<EngineSet> recent = engine.SetsOf(engine_msg::kRecentAdd);  // 0xFF003901
  ASSERT_EQ(recent.size(), 2u);
  // The file lists the recent files from last to first, so adding them in file order ends with
  // /p/one.ptg, the entry that stood first.
  EXPECT_EQ(recent[0].text, u"/p/two.ptg");
  EXPECT_EQ(recent[1].text, u"/p/one.ptg");
  ASSERT_EQ(owners->toolReads.size(), 2u);  // 0xFF003082
  EXPECT_EQ(owners->toolReads[0].id, 3u);
  EXPECT_EQ(owners->toolReads[1].id, 9u);
  EXPECT_EQ(owners->stylusReads.size(), 1u);  // 0xFF004501
  EXPECT_EQ(owners->gridReads.size(), 1u);    // 0xFF004680
  // Puts the process-wide blending state back for the tests that follow.
  SetRealBlending(0);
}

TEST_F(UiManagerSettingsFile, EachOwnersRecordIsHandedOnlyItsOwnBytes) {
  gCMemFile f;
  // The id is stored low byte first: 0xE7 + 0x03 * 256 = 231 + 768 = 999. The owner's
  // kStatusKeyNotFound must not stop the reading.
  const uint8_t unknownTool[8] = {0xE7, 0x03, 0, 0, 1, 2, 3, 4};  // tool 999: nobody has it
  ASSERT_EQ(WriteChunk(&f, 0xFF003082u, unknownTool, 8), kStatusOk);
  const uint8_t shortTool[2] = {3, 0};  // too short to hold a tool id: fails alone
  ASSERT_EQ(WriteChunk(&f, 0xFF003082u, shortTool, 2), kStatusOk);
  const uint8_t tool[6] = {3, 0, 0, 0, 9, 8};  // cut short inside: the reader sees only these
  ASSERT_EQ(WriteChunk(&f, 0xFF003082u, tool, 6), kStatusOk);
  ASSERT_EQ(WriteChunkUInt32(&f, 0xFF004501u, 0x01020304u), kStatusOk);
  ASSERT_EQ(WriteChunkUInt32(&f, 0xFF004380u, 0x11u), kStatusOk);
  ASSERT_EQ(WriteChunkUInt32(&f, 0xFF004383u, 0x22u), kStatusOk);
  ASSERT_EQ(WriteChunkUInt32(&f, 0xFF004480u, 0x33u), kStatusOk);
  ASSERT_EQ(WriteChunkUInt32(&f, 0xFF004680u, 0x44u), kStatusOk);
  // Stands behind all the owners' records, so its value arriving shows that each of them was
  // stepped over by its full size.
  ASSERT_EQ(WriteChunkUInt32(&f, 0xFF003F90u, 654), kStatusOk);

  ASSERT_EQ(Load(f), kStatusOk);
  // Three tool records were written but only two reach the owner, because the two-byte one is
  // dropped before a tool id can be read.
  ASSERT_EQ(owners->toolReads.size(), 2u);
  EXPECT_EQ(owners->toolReads[0].id, 999u);
  EXPECT_EQ(owners->toolReads[0].bytes, (Bytes{0xE7, 0x03, 0, 0, 1, 2, 3, 4}));
  EXPECT_EQ(owners->toolReads[1].id, 3u);
  EXPECT_EQ(owners->toolReads[1].bytes, (Bytes{3, 0, 0, 0, 9, 8}));
  ASSERT_EQ(owners->stylusReads.size(), 1u);
  // 0x01020304 is stored low byte first, so the reader sees 4, 3, 2, 1 and nothing of the next
  // record.
  EXPECT_EQ(owners->stylusReads[0], (Bytes{4, 3, 2, 1}));
  ASSERT_EQ(owners->gradientReads.size(), 3u);
  const uint32_t tags[3] = {0xFF004380u, 0xFF004383u, 0xFF004480u};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(owners->gradientReads[i].tag, tags[i]);
    EXPECT_EQ(owners->gradientReads[i].size, 4);
    EXPECT_EQ(owners->gradientReads[i].bytes,
              (Bytes{static_cast<uint8_t>(0x11 * (i + 1)), 0, 0, 0}));
  }
  ASSERT_EQ(owners->gridReads.size(), 1u);
  // The grid's owner receives the whole 16-byte record: tag 0xFF004680, size 4, value 0x44. The
  // other owners get only the payload, so the grid's stream must be set back to the record's
  // start.
  EXPECT_EQ(owners->gridReads[0],
            (Bytes{0x80, 0x46, 0, 0xFF, 4, 0, 0, 0, 0, 0, 0, 0, 0x44, 0, 0, 0}))
      << "the grid reader starts at the record's tag";
  EXPECT_EQ(manager->Settings().toolTipDelay, 654u);

  // The grid reader's failure ends the reading.
  owners->gridStatus = kStatusInvalidFile;
  gCMemFile g;
  ASSERT_EQ(WriteChunkUInt32(&g, 0xFF004680u, 0x44u), kStatusOk);
  ASSERT_EQ(WriteChunkUInt32(&g, 0xFF003F90u, 111), kStatusOk);
  EXPECT_EQ(Load(g), kStatusInvalidFile);
  // The 111 stood behind the failing grid record and was never reached, so the value from the
  // first file remains.
  EXPECT_EQ(manager->Settings().toolTipDelay, 654u);
}

TEST_F(UiManagerSettingsFile, ADamagedFileStopsWhereItIsDamaged) {
  struct Case {
    const char* name;
    Bytes tail;
    gCStatus status;
  };
  // All but the last tail start with the tool tip delay's tag. "huge size" sets only the top bit
  // of the 64-bit size, which is negative when read as signed. Half a tag returns kStatusOk where
  // half a size is an error.
  const Case cases[] = {
      {"size 0", {0x90, 0x3F, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}, kStatusReadWrite},
      {"size past the end",
       {0x90, 0x3F, 0, 0xFF, 9, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4},
       kStatusReadWrite},
      {"huge size", {0x90, 0x3F, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0x80}, kStatusReadWrite},
      {"half a size", {0x90, 0x3F, 0, 0xFF, 4, 0}, kStatusReadWrite},
      {"half a tag", {0x90, 0x3F}, kStatusOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset for each case; otherwise the 222 applied by the case before would satisfy the check
    // below.
    manager->Settings().toolTipDelay = 1;
    manager->Settings().pickerMode = 1;
    gCMemFile f;
    ASSERT_EQ(WriteChunkUInt32(&f, 0xFF003F90u, 222), kStatusOk);
    ASSERT_EQ(f.WriteBytes(c.tail.data(), c.tail.size()), kStatusOk);
    boxes.Clear();
    EXPECT_EQ(Load(f), c.status);
    EXPECT_EQ(manager->Settings().toolTipDelay, 222u) << "the records before stay applied";
    // A tag that cannot be read is reported; nothing else is.
    EXPECT_EQ(boxes.Shown().size(), c.tail.size() == 2 ? 1u : 0u);
  }
  // A file that is not there gets a status of its own, different from the read error of a damaged
  // one.
  EXPECT_EQ(manager->LoadPreferences(gCString(u"missing.prs")), kStatusHandled);
}

TEST_F(UiManagerSettingsFile, InitReadsTheUsersSettingsAndTheApplicationAsksForTheQuality) {
  gCMemFile f;
  ASSERT_EQ(WriteChunkUInt32(&f, 0xFF003F85u, 5), kStatusOk);
  ASSERT_EQ(WriteChunkFloat32(&f, 0xFF003F95u, 0.85f), kStatusOk);
  // Init is given no file name, so the test file has to carry the name Init looks for.
  WriteFile(SettingsFolder() + "Kolvane.prs", BytesOf(f));
  RegisterUiDataMakers();
  (void)manager->Init();  // the interface files are missing here; the settings are read first
  EXPECT_EQ(manager->Settings().pickerMode, 5u);
  app->GetAppEngineHost().SetUiManager(manager.get());
  EXPECT_EQ(app->GetAppEngineHost().GetApplicationSetting(), 0.85f);
  // Without a manager the host answers 0. It also must not keep the pointer, because TearDown
  // destroys the manager before the application.
  app->GetAppEngineHost().SetUiManager(nullptr);
  EXPECT_EQ(app->GetAppEngineHost().GetApplicationSetting(), 0.0f);
  ForgetUiDataMakers();
}

TEST_F(UiManagerSettingsFile, TheStylusStatesComeBackThroughTheFileWithTheRealEngine) {
  // Drops the recording owners so that the real engine's own take over. The fixture's owners
  // pointer is dead from here on.
  manager->SetSettingsOwners(nullptr);
  RegisterBrushTools();  // as start-up does, so the engines have their tools
  CDWXBackbone first;
  ASSERT_EQ(first.Initialise(), kStatusOk);
  // Two numbers share the 64-bit argument, 5 in the upper half and 0x802 in the lower. The next
  // call differs in both halves, so two separate states are kept.
  ASSERT_EQ(first.SwitchStylusState((uint64_t{5} << 32) | 0x802u), kStatusOk);
  ASSERT_EQ(first.SwitchStylusState((uint64_t{6} << 32) | 0x812u), kStatusOk);
  ASSERT_EQ(first.GetStylusStates().States().Count(), 2);
  gCMemFile before;
  ASSERT_EQ(first.WriteStylusStates(before), kStatusOk);
  // The tools' settings and the grid go the same way, through the engine's own owners.
  ASSERT_GT(first.GetToolList().Count(), 1);
  CToolBase* tool = first.GetToolList()[1];
  tool->SetSize(7.5f);
  // The size is compared as the engine reports it after scaling, which need not be the 7.5 that
  // was set.
  const float size = tool->GetScaledSize();
  ASSERT_NE(first.GetCanvas(), nullptr);
  first.GetCanvas()->GetGridSettings().cellSize = 33;
  // Both links have to name the same engine: messages go to the command target, while SetEngine
  // tells the manager whose records to save.
  SetEngineCommandTarget(&first);
  manager->SetEngine(&first);
  // A partial save is enough, since the tool, stylus and grid records belong to it.
  ASSERT_EQ(manager->SavePreferences(Text(SettingsFolder() + "round.prs"), 0), kStatusOk);

  CDWXBackbone second;
  ASSERT_EQ(second.Initialise(), kStatusOk);
  // This check and the two below prove that the second engine starts out different, so a match
  // after loading can only come from the file.
  ASSERT_EQ(second.GetStylusStates().States().Count(), 0);
  ASSERT_NE(second.FindTool(static_cast<int32_t>(tool->GetToolId()), 0)->GetScaledSize(), size);
  ASSERT_NE(second.GetCanvas()->GetGridSettings().cellSize, 33);
  SetEngineCommandTarget(&second);
  manager->SetEngine(&second);
  ASSERT_EQ(manager->LoadPreferences(gCString(u"round.prs")), kStatusOk);
  EXPECT_EQ(second.GetStylusStates().States().Count(), 2);
  EXPECT_EQ(second.GetStylusStates().CurrentStylus(), 0u) << "read quietly";
  gCMemFile after;
  ASSERT_EQ(second.WriteStylusStates(after), kStatusOk);
  // Compares the states as each engine writes them out, which covers fields this test does not
  // name.
  EXPECT_EQ(BytesOf(after), BytesOf(before));
  CToolBase* same = second.FindTool(static_cast<int32_t>(tool->GetToolId()), 0);
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->GetScaledSize(), size);
  ASSERT_NE(second.GetCanvas(), nullptr);
  EXPECT_EQ(second.GetCanvas()->GetGridSettings().cellSize, 33);
  // The two engines are locals and end with this test, before TearDown runs, so the target and the
  // manager must let go of them here.
  SetEngineCommandTarget(&engine);
  manager->SetEngine(nullptr);
}

// Saves that stop half way, by a failure or a kill, for many points to stop at: the file is
// the old one or the new one, byte for byte, and only a save that completes counts as done.
TEST_F(UiManagerSettingsFile, ASaveThatStopsHalfWayLeavesTheOldFile) {
  const std::string target = folder.Path() + "/crash.prs";
  const Bytes old = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  SettingsWriter writer;
  // Large enough that the writing passes common buffer sizes such as 4096 and 65536, so a cut can
  // come after part of the data has already reached the disk.
  writer.block.resize(70000);
  for (size_t i = 0; i < writer.block.size(); ++i) writer.block[i] = static_cast<uint8_t>(i * 7);

  // The new file, as a save that completes writes it.
  ASSERT_EQ(manager->SavePreferences(PathText("whole.prs"), 1), kStatusOk);
  // Taken with the same writer and settings as the saves below, so the last check can demand
  // equality to the byte.
  const Bytes whole = ReadFile(folder.Path() + "/whole.prs");
  // A full save is done once per run. Without this reset each save below would be skipped and the
  // old file would survive for the wrong reason.
  manager->settingsSaved = 0;

  // The points lie at the very start, on either side of the 12-byte record head, round 4096, just
  // past 65536, and one byte short of the end.
  for (size_t n : {size_t{0}, size_t{1}, size_t{11}, size_t{12}, size_t{4095}, size_t{4096},
                   size_t{65537}, size_t{69999}}) {
    SCOPED_TRACE(n);
    WriteFile(target, old);
    writer.cutAfter = n;
    writer.kill = false;
    EXPECT_EQ(manager->SavePreferences(Text(target), 1), kStatusReadWrite);
    EXPECT_EQ(ReadFile(target), old);
    // Staying at 0 is also what lets the next round of this loop save again instead of being
    // skipped.
    EXPECT_EQ(manager->settingsSaved, 0u) << "the closing will save again";

    writer.kill = true;
    // The child works on a copy of the process, so its death leaves the parent's manager and
    // counters untouched; only the files are shared.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      (void)manager->SavePreferences(Text(target), 1);
      // Reached only if the kill did not happen, and then the signal check below fails. _exit
      // leaves without running destructors or the test runner's closing work in the child.
      _exit(0);
    }
    int status = 0;
    // The file may be looked at only once the child has ended, which this waits for.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(ReadFile(target), old);
  }
  // A save that is left to finish in the child replaces the file with the whole new one.
  writer.cutAfter = std::numeric_limits<size_t>::max();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The save's status cannot be returned across processes, so it is passed on as the exit code, 0
  // for success.
  if (child == 0) _exit(manager->SavePreferences(Text(target), 1) == kStatusOk ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadFile(target), whole);
}

TEST_F(UiManagerSettingsFile, AFirstRunReadsThePackedDefaultSettings) {
  // No settings file yet: the persistency manager copies the packed default, which Init reads.
  RegisterUiDataMakers();
  // Both are set to values other than the packed ones, so the 1 and 500 below must have come from
  // the file.
  manager->Settings().stylusInput = 0;
  manager->Settings().toolTipDelay = 1;
  (void)manager->Init();  // the interface files are missing here
  ASSERT_TRUE(std::filesystem::exists(SettingsFolder() + "Kolvane.prs"));
  EXPECT_EQ(manager->Settings().stylusInput, 1u);
  EXPECT_EQ(manager->Settings().toolTipDelay, 500u);
  EXPECT_EQ(manager->Settings().accentColour, 0xFFD3FF4Cu);
  EXPECT_EQ(manager->GetExportQuality(), 0.85f);
  EXPECT_EQ(PenValues().curveBias, 0.5f);
  ForgetUiDataMakers();
}

// Runs the real application without the fixture, so it makes its own folder and environment. These
// come before StartUp, which would otherwise use the real user's folders.
TEST(AppSettingsSave, AFailedSaveAtClosingIsShownAndTriedAgain) {
  ScopedTempFolder folder;
  ScopedEnvVar home{"HOME", folder.Path()};
  ScopedEnvVar config{"XDG_CONFIG_HOME", folder.Path() + "/config"};
  ScopedEnvVar data{"XDG_DATA_HOME", folder.Path() + "/data"};
  ScopedEnvVar cache{"XDG_CACHE_HOME", folder.Path() + "/cache"};
  plat::HeadlessBackend backend;
  plat::SetActiveBackend(&backend);
  gCHeadlessMessageBoxes boxes;
  {
    // The inner scope ends the application before the message box host and the backend are taken
    // away.
    CDWXApp app;
    InstallHooks();
    ASSERT_EQ(app.StartUp(), kStatusOk);
    SetMessageBoxHost(&boxes);  // after the hooks, which install the program's own
    ASSERT_NE(app.GetUiManager(), nullptr);
    // A folder where the settings file belongs: the new file cannot take its place.
    const std::string settings = folder.Path() + "/config/Kolvane/Kolvane.prs";
    std::filesystem::remove(settings);
    // A directory, and one that is not empty, cannot be replaced by renaming a file onto it, so
    // the save fails at its last step without any change to permissions.
    std::filesystem::create_directories(settings + "/inside");
    boxes.Clear();
    EXPECT_NE(app.SaveSettings(), kStatusOk);
    EXPECT_EQ(boxes.Shown().size(), 1u);
    // The failure must leave this at 0, or the second attempt further down would be skipped as
    // already done.
    EXPECT_EQ(app.GetUiManager()->settingsSaved, 0u);
    // The failed save may not clear its way by deleting what stands at the target.
    EXPECT_TRUE(std::filesystem::is_directory(settings + "/inside"));

    // The whole folder has to go, as a plain remove refuses a directory that still has something
    // in it.
    std::filesystem::remove_all(settings);
    EXPECT_EQ(app.SaveSettings(), kStatusOk);
    EXPECT_TRUE(std::filesystem::is_regular_file(settings));
    EXPECT_EQ(app.GetUiManager()->settingsSaved, 1u);
    app.ShutDownEngine();
  }
  SetMessageBoxHost(nullptr);
  plat::SetActiveBackend(nullptr);
}
TEST(AppSettingsSave, TheMainWindowsCloseWritesTheSettingsAndTakesThePanesDownOnce) {
  ScopedTempFolder folder;
  ScopedEnvVar home{"HOME", folder.Path()};
  ScopedEnvVar config{"XDG_CONFIG_HOME", folder.Path() + "/config"};
  ScopedEnvVar data{"XDG_DATA_HOME", folder.Path() + "/data"};
  ScopedEnvVar cache{"XDG_CACHE_HOME", folder.Path() + "/cache"};
  plat::HeadlessBackend backend;
  plat::SetActiveBackend(&backend);
  {
    CDWXApp app;
    InstallHooks();
    ASSERT_EQ(app.StartUp(), kStatusOk);
    ASSERT_NE(app.GetUiManager(), nullptr);
    const std::string settings = folder.Path() + "/config/Kolvane/Kolvane.prs";
    // Whatever start-up left is removed, so the file found after closing can only have been
    // written by the closing.
    std::filesystem::remove(settings);
    app.OnMainWindowClosing();
    EXPECT_TRUE(std::filesystem::is_regular_file(settings));
    EXPECT_EQ(app.GetUiManager()->settingsSaved, 1u);
    EXPECT_EQ(app.GetUiManager()->PanesShutDown(), 1u);
    // A second close (a window asked twice) writes nothing more.
    std::filesystem::remove(settings);
    // settingsSaved is already 1, so this save is skipped. With the file removed again just
    // before, any new write would show.
    app.OnMainWindowClosing();
    EXPECT_FALSE(std::filesystem::exists(settings));
    // Called while the application still exists; leaving the scope then destroys it before the
    // backend is taken away.
    app.ShutDownEngine();
  }
  plat::SetActiveBackend(nullptr);
}
}  // namespace settingsfiletest
