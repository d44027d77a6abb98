// The context menu of a placed sticker and the answers of the dialogs it opens: every change
// goes through the engine's 0xFF0010F7 to the layer, which records it for undo.
#include "content/stickers/stickers/StickerMenu.h"

#include <algorithm>
#include <cmath>

#include "content/stickers/stickers/CStickerLayer.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/StickerUiHost.h"
#include "engine/layers/commands/LayerMessages.h"
#include "framework/core/CColourValue.h"

using namespace stickermenu;

namespace {

// The typed text as an integer: an optional sign and leading digits, clamped to 0..100 so that
// a number past 100 cannot make the alpha wrap when drawn. False when no digit leads.
bool ReadPercent(const gCString& text, int32_t* percent) {
  // "250" gives 100, "-5" gives 0 and "12abc" gives 12, while "-" or an empty text gives false and
  // leaves percent untouched.
  const char16_t* p = text.Text();
  const int64_t length = text.GetLength();
  int64_t i = 0;
  while (i < length && (p[i] == u' ' || p[i] == u'\t')) ++i;
  bool negative = false;
  if (i < length && (p[i] == u'-' || p[i] == u'+')) negative = p[i++] == u'-';
  if (i >= length || p[i] < u'0' || p[i] > u'9') return false;
  int64_t value = 0;
  // Holding the value at 1000 keeps a long run of digits from overflowing, and is still high
  // enough for the final clamp to give 100.
  for (; i < length && p[i] >= u'0' && p[i] <= u'9'; ++i)
    value = std::min<int64_t>(value * 10 + (p[i] - u'0'), 1000);
  *percent = static_cast<int32_t>(std::clamp<int64_t>(negative ? -value : value, 0, 100));
  return true;
}

}  // namespace

// The engine fills in the lookup during the call, so it can live on the stack. Callers cast the
// answer with dynamic_cast, which gives null both for no layer and for a layer of another kind.
CLayerBase* CStickerManager::AskLayer(int32_t layer) {
  LayerLookup lookup;
  lookup.index = layer;
  (void)ForwardToEngineNoFlag(kAskLayer, 0, reinterpret_cast<uint64_t>(&lookup));
  return lookup.layer;
}

// Fills props with the sticker's current values. The callers change a few fields and send the same
// record back, so the rest keep what was read.
bool CStickerManager::ReadProperties(int32_t layer, int32_t sticker, StickerProperties* props) {
  props->layerIndex = layer;
  props->index = sticker;
  // -2 marks "no answer" because -1 is already a meaningful value: OnMenuCommand sends it for
  // to-back.
  props->newIndex = -2;  // a layer that answers sets it to the sticker's own index
  (void)ForwardToEngineNoFlag(kMsgStickerProperties, 0, reinterpret_cast<uint64_t>(props));
  return props->newIndex != -2;
}

gCStatus CStickerManager::ShowStickerMenu(int32_t layer, int32_t sticker) {
  gCArray<StickerMenuEntry> entries;
  const uint32_t first[] = {kTransform, kSeparator, kColour, kShadow,
                            kOpacity,   kSeparator, kDelete};
  for (uint32_t id : first)
    if (entries.Add({id, 1}) != kStatusOk) return kStatusNoMemory;
  auto* stickers = dynamic_cast<CStickerLayer*>(AskLayer(layer));
  if (stickers && stickers->GetStickerCount() > 1) {
    // List order is stacking order, with the last sticker on top. Of three stickers, number 2 has
    // to-front and forward disabled, and number 0 has to-back and backward disabled.
    const bool bottom = sticker <= 0, top = sticker >= stickers->GetStickerCount() - 1;
    const StickerMenuEntry more[] = {{kSeparator, 1}, {kToFront, !top},   {kForward, !top},
                                     {kSeparator, 1}, {kToBack, !bottom}, {kBackward, !bottom}};
    for (const StickerMenuEntry& e : more)
      if (entries.Add(e) != kStatusOk) return kStatusNoMemory;
  }
  return GetStickerUiHost()->ShowMenu(kStickerMenu, entries, layer, sticker);
}

int64_t CStickerManager::OnMenuCommand(uint32_t menuId, uint32_t entry, int32_t sticker,
                                       int32_t layer) {
  StickerUiHost* host = GetStickerUiHost();
  if (menuId == kLibraryMenu) return host->RunCommand(StickerCommand::kLibraryCommand, &entry);
  // Any other menu of ours is a category of the library menu.
  if (menuId != kStickerMenu) return host->ActivateLibraryMenuItem(menuId, entry);
  // A caller that doesn't know the layer or sticker passes -1, and the value stored with the menu
  // is used. If either is still -1 after that, the command does nothing.
  if (layer == -1) (void)host->GetMenuEntry(menuId, kLayerKey, &layer);
  if (sticker == -1) (void)host->GetMenuEntry(menuId, kStickerKey, &sticker);
  if (layer == -1 || sticker == -1) return 0;
  switch (entry) {
    case kDelete: {
      auto* stickers = dynamic_cast<CStickerLayer*>(AskLayer(layer));
      if (!stickers) return 0;
      // Deleting a layer's last sticker deletes the layer, so no empty sticker layer is left
      // behind.
      if (stickers->GetStickerCount() == 1)
        return host->RunCommand(StickerCommand::kDeleteLayer, &layer);
      // The message takes the layer first, then the sticker.
      int32_t pair[2] = {layer, sticker};
      return ForwardToEngine(kMsgDeleteSticker, 0, reinterpret_cast<uint64_t>(pair));
    }
    case kTransform: {
      auto* stickers = dynamic_cast<CStickerLayer*>(AskLayer(layer));
      if (!stickers) return 0;
      return stickers->BeginStickerXForm(sticker);
    }
    case kColour:
    case kShadow:
    case kOpacity: {
      StickerProperties props;
      if (!ReadProperties(layer, sticker, &props)) return 0;
      // The dialogs answer later through OnColourAnswer, OnShadowAnswer and OnOpacityAnswer, whose
      // arguments don't name the sticker, so it is remembered here. A sticker that can't be read
      // leaves the earlier pair in place.
      menuLayer_ = layer;
      menuSticker_ = sticker;
      if (entry == kColour) {
        CColourValue colour;
        // Lightness and saturation are kept as shifts around 0 but the picker works in 0..1, so
        // 0.5 is added: no shift shows as 0.5, and -0.2 as 0.3. OnColourAnswer takes the 0.5 off
        // again.
        colour.SetHLS(props.hueShift, std::clamp(props.lightnessShift + 0.5f, 0.0f, 1.0f),
                      std::clamp(props.saturationShift + 0.5f, 0.0f, 1.0f));
        colour.alpha = 1.0f;
        return host->RunCommand(StickerCommand::kPreciseColourPicker, &colour);
      }
      if (entry == kShadow) {
        // The pane copies the record as it opens, so it lives only through the command.
        shadow_edit::ShadowSettings shadow;
        shadow.enabled = 1;
        shadow.colour = 0xFF000000u;
        // The shadow's opacity is the top byte of its colour: 0x80 becomes 128 / 255, about 0.5.
        shadow.opacity = float(props.shadowColour >> 24) / 255.0f;
        shadow.size = props.shadowBlur;
        shadow.offsetX = props.shadowOffset.x;
        shadow.offsetY = props.shadowOffset.y;
        CKV3ShadowEditSetup setup;
        setup.shadow = &shadow;
        return host->RunCommand(StickerCommand::kShadowEdit, &setup);
      }
      StickerOpacityPrompt prompt;
      prompt.layer = layer;
      prompt.sticker = sticker;
      // The prompt shows a whole percentage, so an opacity of 0.5 appears as 50.
      prompt.text = gCString::FromInt(RoundHalfAway(props.opacity * 100.0f));
      return host->RunCommand(StickerCommand::kStringPrompt, &prompt);
    }
    case kToFront:
    case kToBack:
    case kForward:
    case kBackward: {
      StickerProperties props;
      if (!ReadProperties(layer, sticker, &props)) return 0;
      // To-front sends an index far past the end, so the sticker count isn't needed here; to-back
      // sends one below the first. Forward and backward step by one from the sticker's own index.
      props.newIndex = entry == kToFront   ? 10000000
                       : entry == kToBack  ? -1
                       : entry == kForward ? props.index + 1
                                           : props.index - 1;
      return ForwardToEngine(kMsgStickerProperties, 0, reinterpret_cast<uint64_t>(&props));
    }
    default:
      return 0;
  }
}

// Reads the sticker again instead of relying on values from when the pane opened, so changes made
// since then to its other properties are kept.
void CStickerManager::OnShadowAnswer(const shadow_edit::ShadowSettings& shadow) {
  StickerProperties props;
  if (menuLayer_ < 0 || menuSticker_ < 0 || !ReadProperties(menuLayer_, menuSticker_, &props))
    return;
  // Clamping alone would let a NaN through, and turning that into an integer is undefined, so a
  // value that isn't finite becomes 0.
  const float opacity = std::isfinite(shadow.opacity) ? std::clamp(shadow.opacity, 0.0f, 1.0f) : 0;
  // The shift binds tighter than the OR, so the rounded opacity lands in the top byte above the 24
  // colour bits: opacity 0.5 rounds from 127.5 to 128, and 0xFF0000 becomes 0x80FF0000.
  props.shadowColour = (shadow.colour & 0xFFFFFFu) | uint32_t(RoundHalfAway(opacity * 255.0f))
                                                         << 24;
  props.shadowBlur = shadow.size;
  props.shadowOffset = {shadow.offsetX, shadow.offsetY};
  (void)ForwardToEngine(kMsgStickerProperties, 0, reinterpret_cast<uint64_t>(&props));
}

// The reverse of what the picker was opened with: a lightness of 0.7 is stored as a shift of 0.2.
// The hue is stored as it comes, and the colour's alpha is not used.
void CStickerManager::OnColourAnswer(const CColourValue& colour) {
  StickerProperties props;
  if (menuLayer_ < 0 || menuSticker_ < 0 || !ReadProperties(menuLayer_, menuSticker_, &props))
    return;
  props.hueShift = colour.hue;
  props.lightnessShift = colour.lightness - 0.5f;
  props.saturationShift = colour.saturation - 0.5f;
  (void)ForwardToEngine(kMsgStickerProperties, 0, reinterpret_cast<uint64_t>(&props));
}

void CStickerManager::OnOpacityAnswer(const StickerPromptAnswer& answer) {
  // Answers to other prompts are ignored.
  if (answer.promptKey != kOpacityTitle) return;
  int32_t percent = 0;
  StickerProperties props;
  // The text is checked first, so an entry with no leading number leaves the opacity alone and the
  // layer isn't asked.
  if (!ReadPercent(answer.text, &percent) || menuLayer_ < 0 || menuSticker_ < 0 ||
      !ReadProperties(menuLayer_, menuSticker_, &props))
    return;
  // ReadPercent keeps the number within 0..100, so the opacity sent is within 0..1.
  props.opacity = float(percent) / 100.0f;
  (void)ForwardToEngine(kMsgStickerProperties, 0, reinterpret_cast<uint64_t>(&props));
}
