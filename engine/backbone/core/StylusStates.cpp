/*
 * Remembers a tool, its settings, a preset and colours per stylus, and saves and loads them.
 * SwitchStylusState stores the engine's current tool into the outgoing state, then restores the
 * incoming one or adds a new one. The manager notes the stylus in use by key, not by pointer, and
 * looks the state up when needed. On file, a record is a 4-byte tag, an 8-byte size and the
 * payload; state records sit inside one container record. Both readers check a size against the
 * bytes left and then seek to the record's end, so unknown tags are stepped over.
 */
#include "engine/backbone/core/StylusStates.h"

#include <cmath>

#include "framework/core/ChunkHeader.h"
#include "framework/core/ColourSpace.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/AppResources.h"

namespace {

// Field tags of one state's record.
constexpr uint32_t kFieldKey = 1;
// These numbers are stored in files: changing one makes earlier files lose or misread that field.
constexpr uint32_t kFieldRemember = 2;
constexpr uint32_t kFieldToolId = 3;
constexpr uint32_t kFieldSettings = 4;
constexpr uint32_t kFieldColour = 5;
constexpr uint32_t kFieldLocked = 6;
constexpr uint32_t kFieldName = 7;
constexpr uint32_t kFieldPreset = 8;
constexpr uint32_t kFieldImage = 9;
constexpr uint32_t kFieldMetallic = 10;

const gCString& TrimSet() {
  static const gCString set(u"\t \n\r");
  return set;
}

// A NaN fails both comparisons and comes back unchanged, so callers that read from a stream test
// for it first.
float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The first colour from its hue, lightness and saturation, each held to 0..1.
void SetFromHls(CColourValue& colour, float h, float l, float s) {
  colour.hue = Clamp01(h);
  colour.lightness = Clamp01(l);
  colour.saturation = Clamp01(s);
  HslToRgb(colour.hue, colour.lightness, colour.saturation, colour.red, colour.green, colour.blue);
}

// Bytes from the position to the stream's end; 0 when the position is past it.
uint64_t BytesLeft(gCStream& in, int64_t end) {
  const int64_t at = in.Tell();
  return at >= 0 && end > at ? static_cast<uint64_t>(end - at) : 0;
}

// A file object that has no block is turned into null, leaving callers one thing to check.
std::unique_ptr<gCMemFile> NewMemFile() {
  std::unique_ptr<gCMemFile> file(new gCMemFile());
  if (file && file->GetBlock() == nullptr) file.reset();
  return file;
}

// The next `size` bytes of `in` as a stream of their own, read from its start. The caller has
// bounded the size by what is left.
gCStatus ReadBlock(gCStream& in, uint64_t size, std::unique_ptr<gCMemFile>* out) {
  std::unique_ptr<gCMemFile> block = NewMemFile();
  if (!block) return kStatusNoMemory;
  gCStatus status = block->SetLength(size);
  if (status == 0) status = block->Rewind();
  if (status == 0 && size > 0) status = in.ReadBytes(block->GetData(), size);
  if (status == 0) *out = std::move(block);
  return status;
}

// Appends `payload` to `out` as one record.
gCStatus WriteRecord(gCStream& out, uint32_t tag, gCMemFile& payload) {
  const int64_t size = payload.GetSize();
  gCStatus status = WriteChunkHeader(&out, tag, size);
  if (status == 0 && size > 0)
    status = out.WriteBytes(payload.GetData(), static_cast<uint64_t>(size));
  return status;
}

}  // namespace

// Allocation can fail here without the constructor reporting it, so Append checks HasSettings
// before it hands the state out; Settings() dereferences the pointer unchecked.
CStylusState::CStylusState() : settings_(NewMemFile()) {}

CStylusState::~CStylusState() = default;

void CStylusState::SetImage(std::unique_ptr<CImage> image) { image_ = std::move(image); }

gCString CStylusState::GetDefaultName() const {
  uint32_t id = kStylusNameOther;
  // The mask drops bits that do not affect the name: a key ending in 0x812 gives 0x802 and is
  // named as a pen.
  switch (static_cast<uint32_t>(key) & 0xF06u) {
    case 0x802u:
      id = kStylusNamePen;
      break;
    case 0x902u:
      id = kStylusNameAirbrush;
      break;
    case 0x804u:
      id = kStylusNameInverted;
      break;
    default:
      break;
  }
  gCString text;
  GetAppString(&text, id, 0);
  return text;
}

gCStatus CStylusState::Write(gCStream& out) {
  gCStatus status = WriteChunkUInt64(&out, kFieldKey, key);
  // Flags are written as exactly 0 or 1 because ReadField takes 1 alone as set; a stored 5 would
  // read back as 0.
  if (status == 0) status = WriteChunkInt32(&out, kFieldRemember, remember != 0 ? 1 : 0);
  if (status == 0) status = WriteChunkUInt32(&out, kFieldToolId, toolId);
  if (status == 0) status = WriteChunkInt32(&out, kFieldLocked, locked != 0 ? 1 : 0);
  if (status == 0) status = WriteChunkString(&out, kFieldName, name);
  if (status == 0) status = WriteChunkString(&out, kFieldPreset, preset);
  if (status == 0 && settings_ && settings_->GetSize() > 0) {
    status = WriteRecord(out, kFieldSettings, *settings_);
  }
  if (status == 0 && image_) {
    // A picture that cannot be encoded is simply not kept.
    std::unique_ptr<gCMemFile> png = NewMemFile();
    if (png &&
        SaveImageAs(png.get(), image_.get(), gCString(u"PNG"), DefaultImageSaveParams) == 0) {
      status = WriteRecord(out, kFieldImage, *png);
    }
  }
  if (status == 0) {
    const float hls[3] = {colours.first.hue, colours.first.lightness, colours.first.saturation};
    status = WriteChunkFloat3(&out, kFieldColour, hls);
  }
  if (status == 0) status = WriteChunkFloat32(&out, kFieldMetallic, colours.metallic);
  return status;
}

gCStatus CStylusState::Read(gCStream& in) {
  const int64_t end = in.GetLength();
  while (in.IsEOF() == 0) {
    const uint64_t left = BytesLeft(in, end);
    if (left < 4) return kStatusHandled;
    uint32_t tag = 0;
    gCStatus status = in.ReadUInt32(&tag);
    if (status != 0) return status;
    if (left < kChunkHeaderSize) return kStatusHandled;
    uint64_t size = 0;
    status = in.ReadUInt64(&size);
    if (status != 0) return status;
    // A size past the record's end would read the next state's bytes, or wrap backwards.
    if (size > BytesLeft(in, end)) return kStatusReadWrite;
    const uint64_t start = static_cast<uint64_t>(in.Tell());
    status = ReadField(in, tag, size);
    if (status != 0) return status;
    // Seeking from the noted start makes the next record begin in the right place whatever
    // ReadField consumed: a 20-byte colour record has 12 bytes read and the other 8 skipped.
    status = in.Seek(start + size);
    if (status != 0) return status;
  }
  return kStatusOk;
}

gCStatus CStylusState::ReadField(gCStream& in, uint32_t tag, uint64_t size) {
  // A value larger than its field would be read from the field after it.
  const auto fits = [size](uint64_t bytes) { return size >= bytes; };
  gCStatus status = kStatusOk;
  switch (tag) {
    case kFieldKey:
      if (!fits(8)) return kStatusReadWrite;
      return in.ReadUInt64(&key);
    case kFieldToolId:
      if (!fits(4)) return kStatusReadWrite;
      return in.ReadUInt32(&toolId);
    case kFieldRemember:
    case kFieldLocked: {
      if (!fits(4)) return kStatusReadWrite;
      int32_t value = 0;
      status = in.ReadInt32(&value);
      if (status == 0) (tag == kFieldRemember ? remember : locked) = value == 1 ? 1 : 0;
      return status;
    }
    case kFieldSettings: {
      std::unique_ptr<gCMemFile> block;
      status = ReadBlock(in, size, &block);
      if (status == 0) settings_.swap(block);
      return status;
    }
    case kFieldColour: {
      if (!fits(12)) return kStatusReadWrite;
      float h = 0.0f, l = 0.0f, s = 0.0f;
      status = in.ReadFloat3(&h, &l, &s);
      // A value that is not a number would pass every clamp into the paint: the colour keeps
      // what it had.
      if (status == 0 && !std::isnan(h) && !std::isnan(l) && !std::isnan(s)) {
        SetFromHls(colours.first, h, l, s);
      }
      return status;
    }
    case kFieldMetallic: {
      if (!fits(4)) return kStatusReadWrite;
      float metallic = 0.0f;
      status = in.ReadFloat(&metallic);
      if (status == 0 && !std::isnan(metallic)) colours.metallic = Clamp01(metallic);
      return status;
    }
    case kFieldName:
    case kFieldPreset: {
      gCString& text = tag == kFieldName ? name : preset;
      status = ReadChunkString(&in, static_cast<int64_t>(size), &text);
      if (status == 0) text.TrimSet(TrimSet());
      return status;
    }
    case kFieldImage: {
      std::unique_ptr<gCMemFile> bytes;
      status = ReadBlock(in, size, &bytes);
      if (status != 0) return status;
      // The old picture goes before decoding, so a picture that does not decode leaves the state
      // without one, and the error makes ReadStylusStates drop the state.
      image_.reset();
      std::unique_ptr<CImage> image(new CImage());
      if (!image || LoadImageFromStream(bytes.get(), image.get()) != 0) return kStatusCreateFailed;
      image_ = std::move(image);
      return kStatusOk;
    }
    default:
      return kStatusOk;
  }
}

CStylusState* CStylusStateArray::Append() {
  std::unique_ptr<CStylusState> state(new CStylusState());
  if (!state || !state->HasSettings()) return nullptr;
  // Ownership passes to the array when Add succeeds; until then the unique_ptr frees the state on
  // either failure.
  if (states_.Add(state.get()) != 0) return nullptr;
  return state.release();
}

void CStylusStateArray::RemoveAt(int32_t index) {
  if (index < 0 || index >= states_.Count()) return;
  delete states_[index];
  states_.RemoveAt(index);
}

void CStylusStateArray::RemoveAll() {
  for (CStylusState* state : states_) delete state;
  // Freeing the storage cannot fail.
  (void)states_.RemoveAll();
}

CStylusState* CStylusStateArray::FindFirst(uint64_t key) const {
  for (CStylusState* state : states_) {
    if (state->key == key) return state;
  }
  return nullptr;
}

// Keys are not checked for duplicates when a file is read, so the first and last match can differ:
// switching uses FindFirst, CaptureStylusState uses this search.
CStylusState* CStylusStateArray::FindLast(uint64_t key) const {
  for (int32_t i = states_.Count() - 1; i >= 0; --i) {
    if (states_.GetAtChecked(i)->key == key) return states_.GetAtChecked(i);
  }
  return nullptr;
}

void CStylusStateManager::SetSwitch(uint32_t on) {
  switch_ = on;
  // With the current key cleared, the next switch to that same stylus is not taken for no change.
  // Nothing is stored on the way out.
  if (on == 0) currentStylus_ = 0;
}

gCStatus CStylusStateManager::StoreCurrentTool(CStylusState& state) {
  // Written aside first: a failing write must not leave a state whose tool has no settings.
  std::unique_ptr<gCMemFile> settings = NewMemFile();
  if (!settings) return kStatusNoMemory;
  const uint32_t tool = engine_.CurrentToolId();
  if (tool != 0) {
    const gCStatus status = engine_.WriteToolSettings(*settings);
    if (status != 0) return status;
  }
  // Nothing from here on reports failure, so the state is changed as a whole. The swap leaves the
  // old block in `settings`, freed on return.
  state.toolId = tool;
  engine_.GetColourState(&state.colours);
  state.SwapSettings(settings);
  state.preset = tool != 0 ? engine_.ToolPresetName(tool) : gCString();
  return kStatusOk;
}

gCStatus CStylusStateManager::SwitchStylusState(uint64_t key) {
  if (key == currentStylus_) return kStatusOk;
  const uint64_t sender = engine_.Sender();
  if (engine_.CurrentToolId() != 0 && currentStylus_ != 0) {
    CStylusState* outgoing = states_.FindFirst(currentStylus_);
    // After a read with notify 0 the key in use may have no state, so the lookup can come back
    // empty.
    if (outgoing && outgoing->remember != 0 && outgoing->locked == 0) {
      const gCStatus status = StoreCurrentTool(*outgoing);
      if (status != 0) return status;
      (void)engine_.SendToUI(kMsgStylusChanged, sender, currentStylus_);  // a notification
    }
  }
  // Key 0 means no stylus: the outgoing tool is stored and nothing restored. WriteStylusStates
  // relies on this to bring the states up to date.
  if (key == 0) {
    currentStylus_ = 0;
    (void)engine_.SendToUI(kMsgStylusChanged, sender, 0);  // a notification
    return kStatusOk;
  }
  uint32_t message = kMsgStylusChanged;
  if (CStylusState* incoming = states_.FindFirst(key)) {
    if (incoming->remember != 0 && incoming->toolId > 0) {
      // Selection answers through the chain; whether it took is read back from the tool.
      (void)engine_.SendToEngine(engine_msg::kSelectTool, sender, incoming->toolId);
      // If another tool is still current, these settings do not belong to it and must not be read
      // into it.
      if (engine_.CurrentToolId() == incoming->toolId) {
        gCMemFile& settings = incoming->Settings();
        // A record that does not read leaves the tool at its defaults, which is what an empty
        // one means too.
        if (settings.Rewind() == 0) (void)engine_.ReadToolSettings(settings);
        (void)engine_.SendToEngine(engine_msg::kToolSettingsRestored, sender, 0);  // a notification
      }
      // The message carries the address of a local copy, so changes made by a receiver do not
      // reach the stored state. The address is dead once this block ends.
      ColourState colours = incoming->colours;
      (void)engine_.SendToEngine(engine_msg::kColourState, sender,
                                 reinterpret_cast<uint64_t>(&colours));  // a notification
    }
  } else {
    // An unseen stylus gets a state without a tool; the current tool stays in use and is stored
    // when this stylus is left.
    CStylusState* added = states_.Append();
    if (!added) return kStatusNoMemory;
    added->key = key;
    message = kMsgStylusStateAdded;
  }
  // Set before the UI is told, so a panel that asks for the current stylus while handling the
  // message gets the new key.
  currentStylus_ = key;
  (void)engine_.SendToUI(message, sender, key);  // a notification
  return kStatusOk;
}

gCStatus CStylusStateManager::CaptureStylusState(uint64_t key) {
  CStylusState* state = states_.FindLast(key);
  return state ? StoreCurrentTool(*state) : kStatusOk;
}

void CStylusStateManager::ForgetStylusTool(uint64_t key) {
  for (int32_t i = 0; i < states_.Count(); ++i) {
    CStylusState* state = states_.At(i);
    if (key != 0 && state->key != key) continue;
    // Tool 0 makes a later switch restore nothing, colours included, though the colours, name and
    // preset stay in the state.
    state->toolId = 0;
    std::unique_ptr<gCMemFile> empty = NewMemFile();
    // Without memory for an empty block the old settings stay; tool 0 never restores them.
    if (empty) state->SwapSettings(empty);
  }
}

void CStylusStateManager::RemoveStylusStates(uint64_t key) {
  // Runs backwards because a removal shifts later entries down: taking out index 2 of 5 moves 3
  // and 4, which were already checked.
  for (int32_t i = states_.Count() - 1; i >= 0; --i) {
    if (key == 0 || states_.At(i)->key == key) states_.RemoveAt(i);
  }
  // Otherwise a switch back to the removed stylus would return at once and not make it a new
  // state.
  if (key == 0 || key == currentStylus_) currentStylus_ = 0;
}

gCStatus CStylusStateManager::WriteStylusStates(gCStream& out) {
  // The stylus in use has its latest tool stored first. A state whose tool cannot be stored
  // keeps what it held, and the others are still worth saving.
  if (switch_ != 0) (void)SwitchStylusState(0);
  if (states_.Count() == 0) return kStatusOk;
  // `out` is not touched until the last line, so the early returns leave no partial record in it.
  std::unique_ptr<gCMemFile> container = NewMemFile();
  if (!container) return kStatusOk;
  for (int32_t i = 0; i < states_.Count(); ++i) {
    // Each state is built in its own block first: one that fails halfway adds no bytes to the
    // container.
    std::unique_ptr<gCMemFile> payload = NewMemFile();
    if (!payload) return kStatusOk;
    if (states_.At(i)->Write(*payload) != 0) continue;
    if (WriteRecord(*container, kStylusStateRecord, *payload) != 0) return kStatusOk;
  }
  return WriteRecord(out, kStylusStatesRecord, *container);
}

gCStatus CStylusStateManager::ReadStylusStates(gCStream& in, int32_t notify, int64_t end) {
  if (end < 0) end = in.GetLength();
  // Read into a local array, so an error return leaves states_ as it was and the states read so
  // far are freed with the array.
  CStylusStateArray read;
  while (in.IsEOF() == 0) {
    const uint64_t left = BytesLeft(in, end);
    if (left < kChunkHeaderSize) break;
    uint32_t tag = 0;
    uint64_t size = 0;
    gCStatus status = in.ReadUInt32(&tag);
    if (status == 0) status = in.ReadUInt64(&size);
    if (status != 0) return status;
    if (size > BytesLeft(in, end)) return kStatusInvalidFile;
    const uint64_t start = static_cast<uint64_t>(in.Tell());
    if (tag == kStylusStateRecord) {
      std::unique_ptr<gCMemFile> record;
      status = ReadBlock(in, size, &record);
      if (status != 0) return status;
      CStylusState* state = read.Append();
      if (!state) return kStatusNoMemory;
      // A damaged state is dropped; the others are still good.
      if (state->Read(*record) != 0) read.RemoveAt(read.Count() - 1);
    }
    status = in.Seek(start + size);
    if (status != 0) return status;
  }
  // The old states are now in `read` and die on return, so pointers taken from States() earlier
  // must not be used again.
  states_.Swap(read);
  if (notify != 0) {
    currentStylus_ = 0;
    (void)engine_.SendToUI(kMsgStylusStatesRead, 0, 0);  // a notification
  }
  return kStatusOk;
}

uint32_t HandleStylusStateMessage(CStylusStateManager& states, uint32_t id, uint64_t, uint64_t b,
                                  int32_t flag, bool* passOn) {
  *passOn = true;
  switch (id) {
    // Flag 0 asks, and the answer goes through the address in b; a non-zero flag acts, with b as
    // the key. The switch row does both, with b as the address of its value.
    case kMsgStylusStateArray:
      if (flag == 0 && b != 0) {
        *reinterpret_cast<CStylusStateArray**>(b) = &states.States();
      }
      return 0;
    case kMsgRemoveStylusStates:
      if (flag != 0) states.RemoveStylusStates(b);
      return 0;
    case kMsgCaptureStylusState:
      if (flag != 0) {
        const gCStatus status = states.CaptureStylusState(b);
        if (status != 0) {
          *passOn = false;
          return status;
        }
      }
      return 0;
    case kMsgForgetStylusTool:
      if (flag != 0) states.ForgetStylusTool(b);
      return 0;
    case kMsgFindStylusState:
      if (b == 0) {
        *passOn = false;
        return 0;
      }
      if (flag == 0) {
        auto* query = reinterpret_cast<StylusStateQuery*>(b);
        if (CStylusState* found = states.States().FindFirst(query->key)) query->out = found;
      }
      return 0;
    case kMsgCurrentStylus:
      if (flag == 0 && b != 0) *reinterpret_cast<uint64_t*>(b) = states.CurrentStylus();
      return 0;
    case kMsgStylusStatesSwitch:
      if (b != 0) {
        auto* value = reinterpret_cast<uint32_t*>(b);
        if (flag == 0) {
          *value = states.IsOn();
        } else {
          states.SetSwitch(*value);
        }
      }
      return 0;
    default:
      return 0;
  }
}

gCStatus ExportStylusStates(CStylusStateManager& states, gCStream& file) {
  // With the switch on, the writer first tries to store the tool of the stylus in use and, if that
  // works, leaves no stylus current. Exporting can therefore change the manager as well.
  return states.WriteStylusStates(file);
}

gCStatus ImportStylusStates(CStylusStateManager& states, gCStream& file) {
  const int64_t length = file.GetLength();
  const int64_t at = file.Tell();
  if (at < 0 || length - at < static_cast<int64_t>(kChunkHeaderSize)) return kStatusInvalidFile;
  uint32_t tag = 0;
  uint64_t size = 0;
  gCStatus status = file.ReadUInt32(&tag);
  if (status == 0) status = file.ReadUInt64(&size);
  if (status != 0) return status;
  // With a 112-byte file read from 0, 100 bytes follow the header, so a size of 101 is refused.
  if (tag != kStylusStatesRecord || size > static_cast<uint64_t>(length - file.Tell())) {
    return kStatusInvalidFile;
  }
  // The end is fixed from the record's size, so bytes after the container are not taken for
  // states; notify 1 clears the stylus in use and tells the UI.
  return states.ReadStylusStates(file, 1, file.Tell() + static_cast<int64_t>(size));
}
