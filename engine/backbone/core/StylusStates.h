#pragma once
#include <cstdint>
#include <memory>

#include "engine/backbone/core/ColourState.h"
#include "engine/backbone/core/EngineMessages.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CImage;
class gCStream;

// The settings-file record holding every stylus state, and the record of one state inside it.
inline constexpr uint32_t kStylusStatesRecord = 0xFF004501u;
inline constexpr uint32_t kStylusStateRecord = 0xFF004502u;

// Engine messages of the stylus panel and the notifications the panel receives.
inline constexpr uint32_t kMsgStylusStateArray = 0xFF001191u;
inline constexpr uint32_t kMsgRemoveStylusStates = 0xFF001193u;
inline constexpr uint32_t kMsgCaptureStylusState = 0xFF001194u;
inline constexpr uint32_t kMsgForgetStylusTool = 0xFF001195u;
inline constexpr uint32_t kMsgFindStylusState = 0xFF001196u;
inline constexpr uint32_t kMsgStylusStateAdded = 0xFF001197u;
inline constexpr uint32_t kMsgStylusChanged = 0xFF001198u;
inline constexpr uint32_t kMsgCurrentStylus = 0xFF001199u;
inline constexpr uint32_t kMsgStylusStatesRead = 0xFF00119Au;
inline constexpr uint32_t kMsgStylusStatesSwitch = 0xFF00119Bu;
// What a switch sends the engine while it restores a stylus's tool and colours:
// engine_msg::kSelectTool, kToolSettingsRestored and kColourState (core/EngineMessages.h).

// Display names of a stylus by the kind of pen; the key's low bits masked with 0xF06.
inline constexpr uint32_t kStylusNamePen = 3000000746u;       // 0x802
inline constexpr uint32_t kStylusNameAirbrush = 3000000747u;  // 0x902
inline constexpr uint32_t kStylusNameInverted = 3000000748u;  // 0x804
inline constexpr uint32_t kStylusNameOther = 3000000749u;

// What the stylus states need of the engine, which sits above them: the current tool and its
// settings record, the colour state, the preset name and the engine and UI targets. The engine
// installs its own when it makes its stylus states; tests install fakes.
class StylusStateEngine {
 public:
  virtual ~StylusStateEngine() = default;
  // 0 when no tool is current.
  virtual uint32_t CurrentToolId() = 0;
  // Appends the current tool's settings record to the stream.
  virtual gCStatus WriteToolSettings(gCStream& out) = 0;
  // Puts the current tool back to its defaults, then reads a settings record into it from the
  // stream's position, applying its size.
  virtual gCStatus ReadToolSettings(gCStream& in) = 0;
  virtual void GetColourState(ColourState* out) = 0;
  // The name of the current item of the tool's preset collection; empty without one.
  virtual gCString ToolPresetName(uint32_t toolId) = 0;
  // The engine itself, the first parameter of the messages it sends.
  virtual uint64_t Sender() = 0;
  // The engine target with flag 1, and the UI target.
  virtual uint32_t SendToEngine(uint32_t id, uint64_t a, uint64_t b) = 0;
  virtual uint32_t SendToUI(uint32_t id, uint64_t a, uint64_t b) = 0;
};

// What the engine remembers of one stylus: the tool in use with it, that tool's settings, the
// preset and the colours.
class CStylusState final : public gCBaseObject {
 public:
  CStylusState();
  ~CStylusState();
  CStylusState(const CStylusState&) = delete;
  CStylusState& operator=(const CStylusState&) = delete;

  // One state's fields, each a tagged record. A field that cannot be written fails the state.
  gCStatus Write(gCStream& out);
  // Fields up to the stream's end. A field whose size reaches past the end, or a value that does
  // not fit its field, answers kStatusReadWrite; a picture that cannot be decoded
  // kStatusCreateFailed.
  gCStatus Read(gCStream& in);
  gCString GetDefaultName() const;

  // The settings block; never null once the state was made.
  gCMemFile& Settings() { return *settings_; }
  bool HasSettings() const { return settings_ != nullptr; }
  // Trades the settings block for another, so a new record replaces the old whole.
  void SwapSettings(std::unique_ptr<gCMemFile>& other) { settings_.swap(other); }
  CImage* GetImage() const { return image_.get(); }
  void SetImage(std::unique_ptr<CImage> image);

  // The tablet's identity of the stylus: physical id above, cursor type & 0xFF3 below.
  uint64_t key = 0;
  uint32_t remember = 1;  // 0: nothing is stored into or restored from this state
  uint32_t toolId = 0;    // 0 for none
  ColourState colours;
  uint32_t locked = 0;  // non-zero: leaving the stylus keeps the stored tool and colours
  gCString name;
  gCString preset;

 private:
  gCStatus ReadField(gCStream& in, uint32_t tag, uint64_t size);

  std::unique_ptr<gCMemFile> settings_;
  std::unique_ptr<CImage> image_;
};

// The states in the order the tablet met them. Owns them.
class CStylusStateArray {
 public:
  CStylusStateArray() = default;
  ~CStylusStateArray() { RemoveAll(); }
  CStylusStateArray(const CStylusStateArray&) = delete;
  CStylusStateArray& operator=(const CStylusStateArray&) = delete;

  int32_t Count() const { return states_.Count(); }
  CStylusState* At(int32_t index) const { return states_.GetAtChecked(index); }
  // A new state with its initial values at the end; null when memory runs out.
  CStylusState* Append();
  void RemoveAt(int32_t index);
  void RemoveAll();
  CStylusState* FindFirst(uint64_t key) const;
  CStylusState* FindLast(uint64_t key) const;
  void Swap(CStylusStateArray& other) { std::swap(states_, other.states_); }

 private:
  gCArray<CStylusState*> states_;
};

// The question of message 0xFF001196: the first state with the key, left alone without one.
struct StylusStateQuery {
  uint64_t key = 0;
  CStylusState* out = nullptr;
};

// The engine's per-stylus tool memory: the states, the stylus in use and the switch that turns
// it all on. The engine owns one and answers the stylus messages through it.
class CStylusStateManager {
 public:
  explicit CStylusStateManager(StylusStateEngine& engine) : engine_(engine) {}

  // Stores the outgoing stylus's tool, settings, preset and colours (unless its state is locked
  // or remembers nothing) and restores the incoming one's, or makes it a new state. A failure to
  // write the outgoing settings is returned with nothing changed; kStatusNoMemory when no new
  // state can be made.
  gCStatus SwitchStylusState(uint64_t key);
  // Stores the current tool and colours into the last state with the key, whatever its switches.
  gCStatus CaptureStylusState(uint64_t key);
  // Key 0 means every state.
  void ForgetStylusTool(uint64_t key);
  void RemoveStylusStates(uint64_t key);

  // Record 0xFF004501, nothing with no states. States that cannot be written are left out.
  gCStatus WriteStylusStates(gCStream& out);
  // Replaces every state by the 0xFF004502 records from the position up to `end` (the stream's
  // length when negative). A state record that is damaged inside is dropped and the others kept;
  // a record reaching past `end` answers kStatusInvalidFile and leaves the states as they were.
  gCStatus ReadStylusStates(gCStream& in, int32_t notify, int64_t end = -1);

  CStylusStateArray& States() { return states_; }
  uint64_t CurrentStylus() const { return currentStylus_; }
  uint32_t IsOn() const { return switch_; }
  void SetSwitch(uint32_t on);

 private:
  // The current tool's settings, preset and the colours into the state, all or nothing.
  gCStatus StoreCurrentTool(CStylusState& state);

  StylusStateEngine& engine_;
  CStylusStateArray states_;
  uint64_t currentStylus_ = 0;
  uint32_t switch_ = 1;
};

// The stylus rows of the engine's dispatcher (0xFF001191 to 0xFF00119B). Answers the result;
// `passOn` says whether the message then goes on into the engine's chain. Ids that are not
// these rows pass on with 0.
uint32_t HandleStylusStateMessage(CStylusStateManager& states, uint32_t id, uint64_t a, uint64_t b,
                                  int32_t flag, bool* passOn);

// The stylus panel's file: only record 0xFF004501. Import checks the tag and reads the states
// with the panel told; a file of another kind or a record reaching past the end answers
// kStatusInvalidFile with the states unchanged.
gCStatus ExportStylusStates(CStylusStateManager& states, gCStream& file);
gCStatus ImportStylusStates(CStylusStateManager& states, gCStream& file);
