/*
 * Finds and appends the keyed items that travel with a dialog, and runs a text prompt's optional
 * validator over an entered text.
 */
#include "engine/backbone/uihost/DialogRecords.h"

const CKV4DialogCustomData* FindCommandParam(const gCArray<CKV4DialogCustomData>& items,
                                             uint32_t key) {
  for (const CKV4DialogCustomData& item : items)
    if (item.key == key) return &item;
  return nullptr;
}

// Keys are not checked for duplicates: a second item with the same key is stored, but
// FindCommandParam keeps returning the first.
gCStatus AddCustomData(gCArray<CKV4DialogCustomData>* items, uint32_t key, int64_t value) {
  if (items == nullptr) return kStatusBadParameter;
  return items->Add(CKV4DialogCustomData{key, value}) == kStatusOk ? kStatusOk : kStatusNoMemory;
}

CKV3StringPromptSetup::CKV3StringPromptSetup(uint32_t textId, IPoint where,
                                             const gCString& initialText, int32_t numeric,
                                             const gCString& text, int32_t maximum)
    : promptTextId(textId),
      position(where),
      defaultText(initialText),
      numericMode(numeric),
      promptText(text),
      maxLength(maximum) {}

bool CKV3StringPromptSetup::Accepts(gCCmdTarget* prompt, const gCString& text, uint32_t* messageId,
                                    uint32_t* questionId) const {
  // Locals give the validator valid places to write even when the caller passes null for either
  // id.
  uint32_t message = 0xFFFFFFFFu;
  uint32_t question = 0xFFFFFFFFu;
  // The empty test must come first, since calling an empty std::function throws.
  const bool accepted = !validator || validator(prompt, text, &message, &question) != 0;
  if (messageId != nullptr) *messageId = message;
  if (questionId != nullptr) *questionId = question;
  return accepted;
}
