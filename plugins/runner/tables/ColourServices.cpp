/*
 * Fills the colour suite's procedure table and answers the colour-services call. Colours are
 * zeroed 16-byte records handed out by pointer and held in a live set, which decides what a delete
 * may free and lets FreeAllColours release whatever is left. InitColorSpaceSuite has to run with a
 * non-null owner first, since that owner is also the flag PSColorServices checks before opening a
 * chooser.
 */
#include <cstring>
#include <unordered_set>

#include "plugins/runner/tables/CallbackTables.h"
#include "plugins/runner/tables/SuiteServices.h"

// A colour the ColorSpace suite made: nothing in it is ever converted.
struct KvColorRecord {
  uint8_t components[16];
};

namespace runner {
namespace {

KvColorSpaceSuite gColorSpaceSuite{};

std::unordered_set<KvColorID>& LiveColours() {
  static std::unordered_set<KvColorID> live;
  return live;
}

int32_t ColourDoesNothing() { return 0; }

int32_t ColourMake(KvColorID* colour) {
  if (!colour) return kKvResultBadParameter;
  auto* made = static_cast<KvColorRecord*>(Services().allocate(sizeof(KvColorRecord)));
  *colour = made;
  // The caller's handle has already been set to null here, so deleting it later frees nothing.
  if (!made) return kKvErrBlockFailed;
  std::memset(made, 0, sizeof *made);
  LiveColours().insert(made);
  return 0;
}

int32_t ColourDelete(KvColorID* colour) {
  if (!colour) return kKvResultBadParameter;
  // The set is asked first: a pointer not found there, such as a copy of a handle already deleted,
  // is not freed, yet the call still answers 0.
  if (*colour && LiveColours().erase(*colour) != 0) Services().free(*colour);
  *colour = nullptr;
  return 0;
}

// The plug-in's colours are shown as they are: no monitor profile stands between.
int32_t ColourToMonitorRGB(int32_t, const uint8_t* in, uint8_t* out, int16_t count) {
  // Four bytes a colour, so a count of 3 moves 12; memmove allows the two buffers to overlap.
  if (in && out && count > 0) std::memmove(out, in, static_cast<size_t>(count) * 4);
  return 0;
}

static_assert(sizeof(void*) != 8 || sizeof(KvColorServicesInfo) == 56);

uint8_t LowByte(int16_t v) { return static_cast<uint8_t>(static_cast<uint16_t>(v) & 255u); }

}  // namespace

KvColorSpaceSuite* ColorSpaceSuiteTable() { return &gColorSpaceSuite; }
bool ColorSpaceSuiteSetUp() { return gColorSpaceSuite.owner != nullptr; }

void FreeAllColours() {
  for (KvColorID colour : LiveColours()) Services().free(colour);
  LiveColours().clear();
}

void InitColorSpaceSuite(void* owner) {
  // Every slot gets a callable entry before the real ones overwrite theirs, so an unhandled
  // procedure answers 0.
  for (void*& p : gColorSpaceSuite.procs) p = reinterpret_cast<void*>(&ColourDoesNothing);
  gColorSpaceSuite.procs[kKvColorSpaceMake] = reinterpret_cast<void*>(&ColourMake);
  gColorSpaceSuite.procs[kKvColorSpaceDelete] = reinterpret_cast<void*>(&ColourDelete);
  gColorSpaceSuite.procs[kKvColorSpaceToMonitorRGB] = reinterpret_cast<void*>(&ColourToMonitorRGB);
  gColorSpaceSuite.owner = owner;
}

int16_t PSColorServices(void* block) {
  auto* info = static_cast<KvColorServicesInfo*>(block);
  if (!info || info->infoSize < static_cast<int32_t>(sizeof(KvColorServicesInfo)))
    return kKvResultBadParameter;
  if (info->selector == kKvChooseColor) {
    if (!ColorSpaceSuiteSetUp()) return kKvResultBadParameter;
    int16_t* c = info->colorComponents;
    const uint32_t start =
        uint32_t{LowByte(c[0])} << 16 | uint32_t{LowByte(c[1])} << 8 | uint32_t{LowByte(c[2])};
    // A cancelled chooser answers the colour it started on.
    const uint32_t chosen = Services().chooseColour(start);
    c[0] = static_cast<int16_t>((chosen >> 16) & 255u);
    c[1] = static_cast<int16_t>((chosen >> 8) & 255u);
    c[2] = static_cast<int16_t>(chosen & 255u);
  }
  // Other selectors come straight here, their components untouched.
  info->resultGamutValid = 0;
  return 0;
}

}  // namespace runner
