// Reading the settings file at start-up: the records the UI manager keeps itself, each read
// from a copy of its own bytes, so a short or damaged record never reaches into the next one.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/CKV3UIManager.h"
#include "app/SettingsRecordOwners.h"
#include "app/detail/SettingsFileTags.h"
#include "engine/backbone/core/ColourState.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/cells/PaintMixing.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCMemFile.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/PenState.h"
#include "ui/data/CKV3PersistencyManager.h"

namespace {

using namespace settings_tag;

// Engine messages carry addresses as 64-bit numbers, so what is pointed to must live until the
// call returns.
template <class T>
uint64_t UiManagerSettingsLoadPtr(T* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

gCString AppString(uint32_t id) {
  gCString text;
  if (CAppBase* app = GetApp()) app->GetString(text, id, 0);
  return text;
}

// The user's settings file (never made from the default here), or the file of that name beside
// it.
bool SettingsFilePath(const gCString& name, gCFRef* out) {
  // An empty name means the settings file itself; any other name is appended to the folder that
  // file is in.
  if (name.IsEmpty()) return CKV3PersistencyManager::GetSettingsFile(out, 0, 0) == kStatusOk;
  gCFRef settings;
  gCFolderRef folder;
  gCFPath path;
  if (CKV3PersistencyManager::GetSettingsFile(&settings, 1, 0) != kStatusOk ||
      gCFPath::GetFolderRef(settings, &folder) != kStatusOk ||
      folder.Append(name, &path) != kStatusOk)
    return false;
  *out = gCFRef(path);
  return true;
}

// The size is that of the whole record. A longer record is accepted and its first four bytes are
// used.
bool ReadInt(gCStream& payload, int64_t size, uint32_t* value) {
  return size >= 4 && payload.ReadUInt32(value) == kStatusOk;
}

// A value that is not a finite number keeps the setting as it was.
bool ReadSettingReal(gCStream& payload, int64_t size, float* value) {
  // Read into a local first, so a failed read or a NaN leaves *value untouched.
  float read = 0.0f;
  if (size < 4 || payload.ReadFloat(&read) != kStatusOk || !std::isfinite(read)) return false;
  *value = read;
  return true;
}

// All three or none: if the second value is not finite, the first is not stored either, and a
// colour is never half replaced.
bool ReadThreeReals(gCStream& payload, int64_t size, float* values) {
  if (size < 12) return false;
  float read[3] = {0.0f, 0.0f, 0.0f};
  for (float& v : read)
    if (!ReadSettingReal(payload, size, &v)) return false;
  std::copy(read, read + 3, values);
  return true;
}

// The text of a text record: its units up to the line end (or a NUL), whatever follows.
bool ReadLineText(gCStream& payload, int64_t size, gCString* text) {
  // An odd last byte is ignored: 7 bytes give 3 units.
  const auto units = static_cast<int64_t>(size / 2);
  if (text->Reserve(units) != kStatusOk) return false;
  int64_t length = 0;
  char16_t* buffer = text->Buffer();
  for (int64_t i = 0; i < units; ++i) {
    uint16_t unit = 0;
    if (payload.ReadUInt16(&unit) != kStatusOk) return false;
    if (unit == 13 || unit == 10 || unit == 0) break;
    buffer[length++] = static_cast<char16_t>(unit);
  }
  // The buffer was reserved for the whole record, but the text ends before the terminator: the
  // units a, b, 13, 10 reserve 4 and leave a length of 2.
  text->SetLength(length);
  return true;
}

// A mode beyond the last known one falls back to the default instead of being cut to the nearest.
uint32_t PickerMode(uint32_t mode) { return mode > kLastPickerMode ? kDefaultPickerMode : mode; }

}  // namespace

// Walks the file record by record, each a 4-byte tag, an 8-byte payload size and the payload.
// kStatusHandled means there was no file to read; kStatusReadWrite means its structure is broken.
// Records applied before a failure stay applied.
gCStatus CKV3UIManager::LoadPreferences(const gCString& name) {
  gCFRef path;
  if (!SettingsFilePath(name, &path)) return kStatusHandled;
  gCFile file;
  if (file.OpenExisting(&path, FileAccessMode::kRead) != kStatusOk) return kStatusHandled;
  const int64_t length = file.GetLength();
  if (length < 0) return kStatusReadWrite;
  for (;;) {
    const int64_t at = file.Tell();
    if (at < 0) return kStatusReadWrite;
    if (at >= length) break;
    uint32_t tag = 0;
    const gCStatus tagRead = file.ReadUInt32(&tag);
    // A tag that cannot be read is shown to the user and ends the load with kStatusOk; later
    // failures return their status instead.
    if (tagRead != kStatusOk) {
      ShowErrorMessage(tagRead, AppString(kSettingsReadFailure));
      return kStatusOk;
    }
    uint64_t size = 0;
    if (file.ReadUInt64(&size) != kStatusOk) return kStatusReadWrite;
    const auto start = static_cast<uint64_t>(at) + kChunkHeaderSize;
    // Compares with what is left instead of adding start and size, which could wrap for a huge
    // size. With length 100 and start 90, a size of 10 fits and 11 is refused. The test on start
    // comes first, so the subtraction cannot wrap; an empty payload is refused too.
    if (size < 1 || start > static_cast<uint64_t>(length) ||
        size > static_cast<uint64_t>(length) - start)
      return kStatusReadWrite;
    // The record's own bytes, header included: the grid reader starts at the tag.
    gCMemFile record;
    gCStatus status = record.CopyFrom(&file, static_cast<uint64_t>(at), kChunkHeaderSize + size);
    // A copy that came out shorter than asked counts as a read failure, even if CopyFrom reported
    // success.
    if (status == kStatusOk && record.GetSize() != static_cast<int64_t>(kChunkHeaderSize + size))
      status = kStatusReadWrite;
    if (status == kStatusOk) status = record.Seek(kChunkHeaderSize);
    if (status != kStatusOk) return status;
    status = ApplySettingsRecord(tag, record, static_cast<int64_t>(size));
    if (status != kStatusOk) return status;
    // The next position comes from the record's stated size and not from how much its reader used,
    // so unknown and half-read records are stepped over exactly.
    status = file.Seek(start + size);
    if (status != kStatusOk) return status;
  }
  // Once all records are in, the colours are read back from the engine and announced together, so
  // listeners hear the final state.
  ColourState colours;
  (void)ForwardToEngineNoFlag(engine_msg::kColourState, UiManagerSettingsLoadPtr(this),
                              UiManagerSettingsLoadPtr(&colours));  // a read
  (void)ForwardToEngine(engine_msg::kColourAnnounce, UiManagerSettingsLoadPtr(this),
                        UiManagerSettingsLoadPtr(&colours));  // a notice
  return kStatusOk;
}

// Every value comes from `payload`, a copy of the record standing at its payload, `size` bytes
// long. Only the grid's failure ends the reading; any other record that cannot be read is
// passed over.
gCStatus CKV3UIManager::ApplySettingsRecord(uint32_t tag, gCStream& payload, int64_t size) {
  // Shared by the cases below. Each uses them only after its read succeeded, so a record that
  // cannot be read leaves the setting as it was.
  uint32_t value = 0;
  float real = 0.0f;
  float three[3] = {0.0f, 0.0f, 0.0f};
  switch (tag) {
    case kCurrentTool:
      if (ReadInt(payload, size, &value)) currentTool_ = value;
      break;
    case kInterfaceSounds:
      // Only exactly 1 turns the setting on; a stored 2 counts as off.
      if (ReadInt(payload, size, &value)) settings_.interfaceSounds = value == 1 ? 1 : 0;
      break;
    case kTransitions:
      if (ReadInt(payload, size, &value)) settings_.transitions = value == 1 ? 1 : 0;
      break;
    case kCurrentColour:
      if (ReadInt(payload, size, &value)) {
        value |= 0xFF000000u;
        // Splits the packed colour into red, green and blue from 0 to 1: 0xFF8000 gives 1.0, about
        // 0.502 and 0.0.
        float rgb[3] = {static_cast<float>((value >> 16) & 0xFF) / 255.0f,
                        static_cast<float>((value >> 8) & 0xFF) / 255.0f,
                        static_cast<float>(value & 0xFF) / 255.0f};
        (void)ForwardToEngine(engine_msg::kFirstRgb, UiManagerSettingsLoadPtr(this),
                              UiManagerSettingsLoadPtr(rgb));  // a setting
      }
      break;
    case kPressureBias:
      // A finite value out of range is pulled in, so 1.7 becomes 1.0; one that is not finite has
      // already been refused.
      if (ReadSettingReal(payload, size, &real)) SetCurveBias(std::clamp(real, 0.0f, 1.0f));
      break;
    case kToolSettings:
      // The first value is read to pass along, then the stream goes back to the start of the
      // payload, because the owner reads the record from its beginning.
      if (ReadInt(payload, size, &value) && payload.Seek(kChunkHeaderSize) == kStatusOk)
        (void)Owners().ReadToolSettings(value, payload);  // a damaged tool record fails alone
      break;
    case kMetallic:
      if (ReadSettingReal(payload, size, &real))
        (void)ForwardToEngine(engine_msg::kMetallic, UiManagerSettingsLoadPtr(this),
                              UiManagerSettingsLoadPtr(&real));  // a setting
      break;
    case kPointerSampling:
      if (ReadInt(payload, size, &value)) PenValues().cursorPosition = value;
      break;
    case kNewPaintingUnit:
      if (ReadInt(payload, size, &value)) settings_.newPaintingUnit = value;
      break;
    case kRecentMaximum:
      if (ReadInt(payload, size, &value)) {
        auto most = static_cast<int32_t>(value);
        // Read as signed before the limits apply: 0xFFFFFFFF becomes -1 and then 0, not the
        // maximum.
        most = std::clamp(most, 0, kMostRecentFiles);
        (void)ForwardToEngine(engine_msg::kRecentMaximum, UiManagerSettingsLoadPtr(this),
                              UiManagerSettingsLoadPtr(&most));  // a setting
      }
      break;
    case kRecentFile: {
      gCString text;
      // Each record adds one file, so they reach the engine in the order they have in the settings
      // file. Empty names are not sent.
      if (ReadLineText(payload, size, &text) && !text.IsEmpty())
        (void)ForwardToEngine(engine_msg::kRecentAdd, UiManagerSettingsLoadPtr(this),
                              UiManagerSettingsLoadPtr(&text));  // a setting
      break;
    }
    case kKeptValue:
      if (ReadInt(payload, size, &value)) settings_.keptValue = value;
      break;
    case kLicenceAccepted:
      if (ReadInt(payload, size, &value)) settings_.licenceAccepted = value;
      break;
    case kAccentColour:
      if (ReadInt(payload, size, &value)) SetInterfaceTint(value);
      break;
    case kPickerMode:
      // Goes through PickerMode, so a damaged number cannot leave a mode that does not exist.
      if (ReadInt(payload, size, &value)) settings_.pickerMode = PickerMode(value);
      break;
    case kPrecisePickerMode:
      if (ReadInt(payload, size, &value)) settings_.precisePickerMode = PickerMode(value);
      break;
    case kExchangedValue:
      if (ReadInt(payload, size, &value)) settings_.exchangedValue = value;
      break;
    case kStylePage:
      if (ReadInt(payload, size, &value)) settings_.stylePage = value;
      break;
    case kSwatchDisplayMode:
      if (ReadInt(payload, size, &value)) settings_.swatchDisplayMode = value;
      break;
    case kToolTipDelay:
      if (ReadInt(payload, size, &value)) settings_.toolTipDelay = value;
      break;
    case kWheelScrolling:
      if (ReadInt(payload, size, &value))
        (void)ForwardToEngine(kMsgWheelScrolling, UiManagerSettingsLoadPtr(this),
                              UiManagerSettingsLoadPtr(&value));  // a setting
      break;
    case kRealBlending:
      // Handled by the manager's own paint mixing code and not sent on to the engine here.
      if (ReadInt(payload, size, &value)) (void)HandlePaintMixMessage(kMsgRealBlending, &value, 1);
      break;
    case kStylusInput:
      if (ReadInt(payload, size, &value)) {
        // Kept twice, in the settings and in the live pen values; both must change together or
        // they would disagree. The Wintab case below does the same.
        settings_.stylusInput = value;
        PenValues().windowsPen = value;
      }
      break;
    case kPenInput:
      if (ReadInt(payload, size, &value)) PenValues().touch = value;
      break;
    case kWintabInput:
      if (ReadInt(payload, size, &value)) {
        settings_.wintabInput = value;
        PenValues().wintab = value;
      }
      break;
    case kFirstColourHls:
    case kSecondColourHls:
      // Both colour records have the same layout, so they share this code and the tag picks the
      // message.
      if (ReadThreeReals(payload, size, three)) {
        const uint32_t message =
            tag == kFirstColourHls ? engine_msg::kFirstHls : engine_msg::kSecondHls;
        (void)ForwardToEngine(message, UiManagerSettingsLoadPtr(this),
                              UiManagerSettingsLoadPtr(three));  // a setting
      }
      break;
    case kGradientList:
      (void)Owners().ReadGradientList(payload, size);  // a damaged list keeps the old one
      break;
    case kCurrentGradient:
      (void)Owners().ReadCurrentGradient(payload, size);
      break;
    case kFillTexture:
      (void)Owners().ReadFillTexture(payload, size);
      break;
    case kSnapMoves:
      if (ReadInt(payload, size, &value))
        (void)ForwardToEngine(engine_msg::kSnapMovesToCells, UiManagerSettingsLoadPtr(this),
                              UiManagerSettingsLoadPtr(&value));  // a setting
      break;
    case kGrid:
      // The grid's reader expects the record from its tag on, so the stream goes back over the
      // header first.
      if (payload.Seek(0) != kStatusOk) return kStatusReadWrite;
      // Returned as it is: a failure here ends the whole load, unlike in the other cases.
      return Owners().ReadGrid(payload);
    case kStylusStates:
      (void)Owners().ReadStylusStates(payload);  // damaged states are dropped, not reported
      break;
    case kExportQuality:
      if (ReadSettingReal(payload, size, &real)) exportQuality_ = real;
      break;
    case kWindowState:
      // The window's callback may not be set; the record is then dropped, as calling an empty
      // function would throw.
      if (ReadInt(payload, size, &value) && window_.restoreState) window_.restoreState(value);
      break;
    default:
      break;  // another owner's record, or one this program does not know
  }
  // Also reached when a record could not be read, so the load goes on with the next one.
  return kStatusOk;
}
