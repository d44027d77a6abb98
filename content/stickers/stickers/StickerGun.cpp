// The sticker spray's identity, defaults, tool slots, properties and messages, its sheet list
// and the sheet it makes of a brush tip.
#include "content/stickers/stickers/StickerGun.h"

#include <cmath>
#include <cstring>
#include <new>

#include "content/stickers/stickers/CStickerLayer.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "engine/tools/base/ToolFactory.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/base/ToolMessages.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/shell/CTextList.h"

namespace {

constexpr uint32_t kMsgSprayToolRestored = 0xFF001102u;

bool IdIsZero(const uint8_t* id) {
  for (int i = 0; i < 16; ++i)
    if (id[i] != 0) return false;
  return true;
}

// The negated comparison also catches a value that is not a number, which becomes the low limit
// instead of passing through.
float SprayClamp(float v, float low, float high) {
  if (!(v >= low)) return low;
  return v > high ? high : v;
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. Non-finite values give 0, and the
// limits at two thousand million keep the cast inside int32_t, since converting a float outside
// that range is undefined.
int32_t RoundAway(float v) {
  if (!std::isfinite(v)) return 0;
  const float r = std::round(v);
  if (r > 2.0e9f) return 2000000000;
  if (r < -2.0e9f) return -2000000000;
  return static_cast<int32_t>(r);
}

}  // namespace

CStickerGun::CStickerGun() {
  toolId_ = kToolStickerGun;
  // A tool the engine makes is used before any reset: it starts with the defaults.
  ApplyDefaultSet(0);
}

// Only the sheet made from an image belongs to the tool; a current sheet that came from the
// library is borrowed and left alone.
CStickerGun::~CStickerGun() { DeleteOwnSheet(); }

CToolBase* CStickerGun::Make() { return new CStickerGun(); }

void RegisterStickerGun() { (void)RegisterTool(kToolStickerGun, &CStickerGun::Make); }

// Clears the current pointer first when it refers to the same sheet, so it cannot dangle. sheetId_
// keeps its bytes, which callers replace when they choose another sheet. Calling it without an own
// sheet does nothing.
void CStickerGun::DeleteOwnSheet() {
  if (!ownSheet_) return;
  if (currentSheet_ == ownSheet_) currentSheet_ = nullptr;
  delete ownSheet_;
  ownSheet_ = nullptr;
}

gCStatus CStickerGun::ResetSettings(int32_t set) {
  ApplyDefaultSet(set);
  // Weight 0.5, opacity 1, no modifiers, and the head (the sheet list) rebuilt.
  const gCStatus status = CToolBase::ResetToDefaults();
  ResetStrokeCount();
  return status;
}

// Set 0 scatters stickers with random turns and a shadow; set 1 lays them densely along the
// stroke's bearing, in paint mode, without scatter or shadow. Another number clears the table and
// resets the cursor and symmetry but leaves density, paint mode and shadow as they were.
void CStickerGun::ApplyDefaultSet(int32_t set) {
  std::memset(variantTable_, 0, sizeof(variantTable_));
  if (set == 0 || set == 1) {
    const bool brush = set == 1;
    variantTable_[kTargetSheetRow][kSourceRandom] = 1.0f;
    variantTable_[kTargetSheetColumn][kSourceRandom] = 1.0f;
    variantTable_[kTargetScale][kSourcePressure] = 0.5f;
    variantTable_[kTargetRotation][kSourceRandom] = brush ? 0.0f : 0.25f;
    variantTable_[kTargetRotation][kSourceBearing] = brush ? 1.0f : 0.0f;
    variantTable_[kTargetHue][kSourceHue] = 1.0f;
    variantTable_[kTargetSaturation][kSourceSaturation] = 1.0f;
    variantTable_[kTargetOpacity][kSourceAlpha] = 1.0f;
    variantTable_[kTargetLightness][kSourceLightness] = 0.5f;
    variantTable_[kTargetScatter][kSourceRandom] = brush ? 0.0f : 0.5f;
    density_ = brush ? 0.95f : 0.5f;
    stillSprayOff_ = brush ? 1u : 0u;
    paintMode_ = brush ? 1u : 0u;
    shadowOn_ = brush ? 0u : 1u;
    shadowOffset_ = {2, 2};
    shadowBlur_ = 4.0f;
    shadowOpacity_ = 0.625f;
    shadowColour_ = 0xFF000000u;
  }
  cursorRow_ = 0;
  cursorColumn_ = 0;
  ownSymmetry_ = 1;
}

// The sample plays no part. With size_ 0.5, a sheet whose stickers are 200 wide gives 4 + 200 *
// 0.5 * 0.5 = 54; without a sheet the result is 4 + 196 * 0.5 = 102.
float CStickerGun::GetSizeForSample(const StrokeSample&) {
  if (currentSheet_)
    return 4.0f + static_cast<float>(currentSheet_->GetStickerSize().x) * 0.5f * size_;
  return 4.0f + (200.0f - 4.0f) * size_;
}

// Row and column are held to the table, so an index from a message or from the unclamped cursor
// reads the nearest edge cell instead of memory outside it.
float CStickerGun::GetVariantValue(int32_t row, int32_t column) const {
  row = row < 0 ? 0 : (row > kSprayRows - 1 ? kSprayRows - 1 : row);
  column = column < 0 ? 0 : (column > kSprayColumns - 1 ? kSprayColumns - 1 : column);
  return variantTable_[row][column];
}

// Indices are held as in GetVariantValue, so a write and a later read with the same out-of-range
// pair meet in the same cell. The value is held to -1..1.
void CStickerGun::SetVariantValue(float value, int32_t row, int32_t column) {
  row = row < 0 ? 0 : (row > kSprayRows - 1 ? kSprayRows - 1 : row);
  column = column < 0 ? 0 : (column > kSprayColumns - 1 ? kSprayColumns - 1 : column);
  variantTable_[row][column] = SprayClamp(value, -1.0f, 1.0f);
}

// Reads the cell back from the table, so the engine is told the value actually kept after
// clamping, not the one requested.
void CStickerGun::NotifyVariantValue() {
  ToolPropertyValue value{kPropSprayCursorValue, GetVariantValue(cursorRow_, cursorColumn_)};
  (void)ForwardToEngine(kMsgPropertyNotify, 0, reinterpret_cast<uintptr_t>(&value));
}

SprayShadow CStickerGun::GetShadow() const {
  return {shadowOn_, shadowColour_, shadowOpacity_, shadowBlur_, shadowOffset_.x, shadowOffset_.y};
}

// The cursor row, column and value are left out of this list although SetProperty and GetProperty
// answer them. The variant panel and shadow dialog are listed as actions and have no stored value.
gCStatus CStickerGun::GetPropertyList(gCArray<CToolProperty*>* list) {
  if (list == nullptr) return kStatusBadParameter;
  const CToolProperty rows[] = {
      {kPropSpraySheet, kPropertyStickerSheet},
      {kPropSprayDensity, kPropertySlider},
      {kPropSprayStill, kPropertyFlag},
      {kPropSprayShadow, kPropertyFlag},
      {kPropSprayPaintMode, kPropertyFlag},
      {kPropSprayOwnSymmetry, kPropertyFlag},
      {kPropSprayVariantPanel, kPropertyAction},
      {kPropSprayShadowDialog, kPropertyAction},
      {kPropSize, kPropertySize},
  };
  return AppendToolProperties(list, rows, static_cast<int32_t>(sizeof(rows) / sizeof(rows[0])));
}

// Returns kStatusOk for an unknown id too, and for a sheet request that brings nothing back, so
// the status does not tell whether anything changed.
gCStatus CStickerGun::SetProperty(uint32_t id, float value) {
  switch (id) {
    case kPropSpraySheet: {
      // Choosing a library sheet gives up the one made from an image. If the request then finds no
      // sheet, a library sheet that was current stays, while a deleted own sheet leaves the
      // pointer null.
      DeleteOwnSheet();
      StickerSheetRequest request;
      request.index = RoundAway(value);
      (void)ForwardToEngine(stickermsg::kSheetRequest, 0, reinterpret_cast<uintptr_t>(&request));
      if (request.sheet) {
        std::memcpy(sheetId_, request.sheet->GetId(), 16);
        currentSheet_ = request.sheet;
      }
      break;
    }
    case kPropSprayDensity:
      density_ = value;
      break;
    case kPropSprayStill:
      // The member holds the opposite of the property: exactly 1 stores 0, and any other value
      // stores 1. GetProperty turns it back.
      stillSprayOff_ = value == 1.0f ? 0u : 1u;
      break;
    case kPropSprayShadow:
      shadowOn_ = value != 0.0f ? 1u : 0u;
      break;
    case kPropSprayPaintMode:
      paintMode_ = value != 0.0f ? 1u : 0u;
      break;
    case kPropSprayOwnSymmetry:
      ownSymmetry_ = value != 0.0f ? 1u : 0u;
      break;
    case kPropSize:
      SetSize(value);
      SetUpHead();
      break;
    case kPropSprayCursorRow:
      // The cursor is kept as given, not clamped; the table accessors do the clamping when the
      // cell is read or written.
      cursorRow_ = RoundAway(value);
      NotifyVariantValue();
      break;
    case kPropSprayCursorColumn:
      cursorColumn_ = RoundAway(value);
      NotifyVariantValue();
      break;
    case kPropSprayCursorValue: {
      // The entry carries the clamped value, so the UI receives what the table now holds.
      SprayVariantValue entry{cursorRow_, cursorColumn_, SprayClamp(value, -1.0f, 1.0f), 1};
      SetVariantValue(entry.value, cursorRow_, cursorColumn_);
      (void)ForwardToUI(kMsgSprayVariantValue, 0, reinterpret_cast<uintptr_t>(&entry));
      break;
    }
    default:
      break;
  }
  return kStatusOk;
}

float CStickerGun::GetProperty(uint32_t id) {
  switch (id) {
    case kPropSpraySheet: {
      // A sheet made from an image has no place in the library, so it reports -1 instead of an
      // index.
      if (ownSheet_) return -1.0f;
      StickerSheetQuery query;
      std::memcpy(query.id, sheetId_, 16);
      (void)ForwardToEngineNoFlag(stickermsg::kSheetQuery, 0, reinterpret_cast<uintptr_t>(&query));
      return static_cast<float>(query.index);
    }
    case kPropSprayDensity:
      return density_;
    case kPropSprayStill:
      return stillSprayOff_ == 0 ? 1.0f : 0.0f;
    case kPropSprayShadow:
      return static_cast<float>(shadowOn_);
    case kPropSprayPaintMode:
      return static_cast<float>(paintMode_);
    case kPropSprayOwnSymmetry:
      return static_cast<float>(ownSymmetry_);
    case kPropSize:
      return size_;
    case kPropSprayCursorRow:
      return static_cast<float>(cursorRow_);
    case kPropSprayCursorColumn:
      return static_cast<float>(cursorColumn_);
    case kPropSprayCursorValue:
      return GetVariantValue(cursorRow_, cursorColumn_);
    default:
      return 0.0f;
  }
}

int64_t CStickerGun::HandleToolMessage(uint32_t id, uint64_t sender, uint64_t data, int32_t isSet) {
  // A message that the tool itself sent counts as a read even when it is flagged as a set, so it
  // cannot overwrite the tool's own settings.
  const bool set = isSet == 1 && sender != reinterpret_cast<uintptr_t>(this);
  switch (id) {
    case kMsgSprayLibraryChanged: {
      // The UI is notified after the rebuild, so it finds the new list, and it is notified even
      // when the rebuild failed; the status goes back to the sender.
      const gCStatus built = BuildSheetList();
      (void)ForwardToUI(kMsgPropertyListChanged, reinterpret_cast<uintptr_t>(this), 0);
      return built;
    }
    case kMsgSprayResetSettings: {
      // Without data the reset uses set 0.
      const int32_t which = data ? *reinterpret_cast<const int32_t*>(data) : 0;
      const gCStatus status = ResetSettings(which);
      (void)ForwardToEngine(kMsgSprayToolRestored, 0, 0);
      (void)ForwardToEngine(kMsgToolSettingsChanged, 0, 0);
      return status;
    }
    case kMsgSprayOwnSheet:
      // Lends the pointer; the tool still owns the sheet. With no own sheet the caller's variable
      // is left untouched, so the caller must initialise it.
      if (data && ownSheet_) *reinterpret_cast<CStickerSheet**>(data) = ownSheet_;
      return 0;
    case kMsgSprayVariantValue: {
      if (!data) return 0;
      auto* entry = reinterpret_cast<SprayVariantValue*>(data);
      if (!set) {
        entry->value = GetVariantValue(entry->row, entry->column);
        return 0;
      }
      SetVariantValue(entry->value, entry->row, entry->column);
      // Reports the cursor's property only when the changed cell is the one under the cursor,
      // because that property shows no other cell.
      if (entry->row == cursorRow_ && entry->column == cursorColumn_) NotifyVariantValue();
      // A zero notify changes the cell without announcing changed settings, so a sender can write
      // several cells and announce them once with the last.
      if (entry->notify) (void)ForwardToEngine(kMsgToolSettingsChanged, 0, 0);
      return 0;
    }
    case kMsgSprayShadow: {
      if (!data) return 0;
      auto* shadow = reinterpret_cast<SprayShadow*>(data);
      if (!set) {
        *shadow = GetShadow();
        return 0;
      }
      shadowOn_ = shadow->on != 0 ? 1u : 0u;
      shadowColour_ = shadow->colour;
      // Opacity and blur are held to their ranges, so a blur of 45 is stored as 30; colour and
      // offset are taken as given.
      shadowOpacity_ = SprayClamp(shadow->opacity, 0.0f, 1.0f);
      shadowBlur_ = SprayClamp(shadow->blur, 0.0f, 30.0f);
      shadowOffset_ = {shadow->x, shadow->y};
      return ForwardToEngine(kMsgToolSettingsChanged, 0, 0);
    }
    case kMsgSpraySheetReplaced: {
      // The manager replaces a sheet in use: the pointer moves before the old one goes.
      const auto* old = reinterpret_cast<const CStickerSheet*>(sender);
      // For this message the sender argument is the old sheet's address. It is only compared, not
      // read through. A null replacement leaves no current sheet, and sheetId_ stays so that the
      // sheet can be looked up again.
      auto* replacement = reinterpret_cast<CStickerSheet*>(data);
      if (old && currentSheet_ == old && old != ownSheet_) currentSheet_ = replacement;
      return 0;
    }
    // The tool's own sheet does not belong to the painting, so a pointer to it is kept.
    case kMsgSprayNewPainting:
      // The painting's sheets are deleted; the next stroke finds its sheet again by id.
      if (currentSheet_ != ownSheet_) currentSheet_ = nullptr;
      return 0;
    default:
      return CToolBase::HandleToolMessage(id, sender, data, isSet);
  }
}

CStickerSheet* CStickerGun::FindSheetById() {
  // The own sheet is tried first because the tool holds it itself; other ids are asked of the
  // engine. The result is only returned, so callers decide whether it becomes the current sheet.
  if (ownSheet_ && std::memcmp(ownSheet_->GetId(), sheetId_, 16) == 0) return ownSheet_;
  if (IdIsZero(sheetId_)) return nullptr;
  StickerSheetRequest request;
  std::memcpy(request.id, sheetId_, 16);
  (void)ForwardToEngine(stickermsg::kSheetRequest, 0, reinterpret_cast<uintptr_t>(&request));
  return request.sheet;
}

// Brings the text list and the current sheet in line with the library. An unchanged count keeps
// the texts and the own sheet. A changed count rebuilds the texts, drops the own sheet and finds
// the current sheet by id, falling back to the library's first.
gCStatus CStickerGun::BuildSheetList() {
  uint32_t count = 0;
  (void)ForwardToEngineNoFlag(stickermsg::kLibraryCount, 0, reinterpret_cast<uintptr_t>(&count));
  CTextList* list = GetToolEngineHost()->GetTextList(kSpraySheetTextList);
  if (!list) return kStatusNoMemory;
  if (list->Count() == static_cast<int32_t>(count)) {
    // The list stands, but a rescan deletes the library's sheets: the pointer is found again
    // by id, or dropped until the next stroke finds it.
    if (currentSheet_ != ownSheet_ || !ownSheet_) currentSheet_ = FindSheetById();
    return kStatusOk;
  }
  gCStatus status = list->Clear();
  if (count == 0) {
    std::memset(sheetId_, 0, 16);
    currentSheet_ = nullptr;
  }
  // Stops at the first entry that fails. The sheet is still chosen below, and the failure is
  // returned at the end.
  for (uint32_t i = 0; i < count && status == kStatusOk; ++i) {
    StickerSheetQuery query;
    query.index = static_cast<int32_t>(i);
    (void)ForwardToEngineNoFlag(stickermsg::kSheetQuery, 0, reinterpret_cast<uintptr_t>(&query));
    // Category "Nature" and name "Leaves" show as "Nature - Leaves"; without a category the name
    // stands alone.
    const gCString text = query.category.IsEmpty()
                              ? query.name
                              : query.category.Concat(gCString(u" - ")).Concat(query.name);
    // Entry numbers start at 1, one above the library index: sheet 0 is entry 1.
    status = list->AddEntry(text, i + 1);
  }
  // Must come before the lookup, which would otherwise return the own sheet when its id matches
  // sheetId_.
  DeleteOwnSheet();
  currentSheet_ = FindSheetById();
  // The remembered sheet is gone, so the library's first takes its place and its id. If that
  // request also fails, both the pointer and the id stay empty.
  if (!currentSheet_) {
    std::memset(sheetId_, 0, 16);
    StickerSheetRequest request;
    request.index = 0;
    (void)ForwardToEngine(stickermsg::kSheetRequest, 0, reinterpret_cast<uintptr_t>(&request));
    if (request.sheet) {
      currentSheet_ = request.sheet;
      std::memcpy(sheetId_, request.sheet->GetId(), 16);
    }
  }
  return status;
}

// Makes the tool's own one-sticker source from an image, which the caller gives up. The previous
// own sheet goes first, so a null image simply removes it, and a failure later on leaves the tool
// without one.
gCStatus CStickerGun::SetSheetFromImage(CImageBase* image, const gCString& name) {
  DeleteOwnSheet();
  if (!image) return kStatusOk;
  if (image->GetWidth() <= 0 || image->GetHeight() <= 0 || !image->IsAllocated()) {
    if (image->GetPooled() == 0) delete image;
    return kStatusOk;
  }
  CImageBase* colour = image;
  if (image->GetBitsPerPixel() == 8) {
    auto* made = new CImage(image->GetWidth(), image->GetHeight());
    // A pooled image is not this method's to delete, so the flag is noted while the image still
    // exists and guards each delete of the 8-bit source.
    const bool pooled = image->GetPooled() != 0;
    if (!made || !made->IsAllocated()) {
      delete made;
      if (!pooled) delete image;
      return kStatusNoMemory;
    }
    {
      // Once the copy is done, the end of this block releases both navigators before the source is
      // deleted and the copy is handed on.
      CImNav8 from(image);
      CImNav to(made);
      if (!from.IsLocked() || !to.IsLocked()) {
        delete made;
        if (!pooled) delete image;
        return kStatusNoMemory;
      }
      // A red stamp with the tip as its alpha.
      for (int32_t y = 0; y < made->GetHeight(); ++y) {
        const uint8_t* s = from.Row(y);
        uint32_t* d = to.Row(y);
        // A tip value of 128 becomes 0x80FF0000. The cast to unsigned matters: a byte promotes to
        // int, and 128 shifted by 24 does not fit there.
        for (int32_t x = 0; x < made->GetWidth(); ++x)
          d[x] = static_cast<uint32_t>(s[x]) << 24 | 0x00FF0000u;
      }
    }
    if (!pooled) delete image;
    colour = made;
  }
  auto* sheet = new CStickerSheet();
  if (!sheet) {
    delete colour;
    return kStatusNoMemory;
  }
  sheet->SetName(&name);
  const gCStatus status = sheet->InitFromImage(colour);
  if (status != kStatusOk) {
    // The sheet holds the image once its sticker took it.
    const bool taken = sheet->GetStickerCount() > 0;
    // Deleting the sheet also deletes an image its sticker took, so ownership is read from the
    // sticker count beforehand and the image is deleted separately only if it was not taken.
    delete sheet;
    if (!taken) delete colour;
    return status;
  }
  // The members change only once the sheet is ready. ownSheet_ owns it and currentSheet_ merely
  // points to it; the copied id lets FindSheetById return it again.
  ownSheet_ = sheet;
  currentSheet_ = sheet;
  std::memcpy(sheetId_, sheet->GetId(), 16);
  return kStatusOk;
}
