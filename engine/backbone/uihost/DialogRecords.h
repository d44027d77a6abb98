#pragma once
#include <cstdint>
#include <functional>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCString.h"

class gCCmdTarget;

// Keys of the custom items that commands attach to a dialog's parameter block so that the answer
// finds its way back when the dialog closes.
inline constexpr uint32_t kDialogKeyCommand = 0xB2DFA1EDu;  // the command that opened it
inline constexpr uint32_t kDialogKeyLayer = 0xB2DFA1E8u;    // a layer index

// One custom item; kept by value in the blocks' arrays and handed back with the answer.
struct CKV4DialogCustomData {
  uint32_t key = 0;
  // A command id is stored sign-extended.
  int64_t value = 0;
};

// The first item with the key, or null.
const CKV4DialogCustomData* FindCommandParam(const gCArray<CKV4DialogCustomData>& items,
                                             uint32_t key);
// Appends an item; kStatusNoMemory when the array cannot grow.
gCStatus AddCustomData(gCArray<CKV4DialogCustomData>* items, uint32_t key, int64_t value);

// Called when the user confirms a text prompt: non-zero accepts the text. To refuse with a
// reason it may set the notice's message text id and question id, both preset to -1.
using StringPromptValidator = std::function<uint32_t(gCCmdTarget* prompt, const gCString& text,
                                                     uint32_t* messageId, uint32_t* questionId)>;

// The open parameter of the one-line text prompt (pane 101000), shown by "CID_ShowStringPrompt".
class CKV3StringPromptSetup {
 public:
  // Numeric mode -1 allows any text, 0 integers only, any other value real numbers. A maximum
  // length below 1 is no limit.
  CKV3StringPromptSetup(uint32_t promptTextId, IPoint position, const gCString& defaultText,
                        int32_t numericMode, const gCString& promptText, int32_t maxLength);
  CKV3StringPromptSetup(const CKV3StringPromptSetup&) = delete;
  CKV3StringPromptSetup& operator=(const CKV3StringPromptSetup&) = delete;

  // Whether the validator takes the text (always without one); `messageId` and `questionId`
  // come back as the validator left them, -1 unless it set them.
  bool Accepts(gCCmdTarget* prompt, const gCString& text, uint32_t* messageId,
               uint32_t* questionId) const;

  // An application string shown above the entry field; -1 for none.
  uint32_t promptTextId = 0xFFFFFFFFu;
  // Where the prompt opens: callers store the pointer's position.
  IPoint position{};
  // The entry field's first text, all of it selected.
  gCString defaultText;
  int32_t numericMode = -1;
  // Shown instead of the prompt text id's text when not empty.
  gCString promptText;
  int32_t maxLength = -1;
  // Non-zero: the owner hears of a cancel too.
  uint32_t reportCancel = 0;
  gCArray<CKV4DialogCustomData> customItems;
  StringPromptValidator validator;
};

// The open parameter of the yes/no dialog (pane 124800), shown by "CID_ShowYesNoDialog". The
// first button answers 1, the second 0, the third 2.
struct CKV3YesNoDialogSetup {
  // The title's text id when the title text is empty, and the dialog's pane id while it is open;
  // -1 for none.
  uint32_t questionId = 0xFFFFFFFFu;
  gCString titleText;
  gCString questionText;
  // Text ids of the three buttons; -1 keeps a button's own caption, and the third button is
  // shown only with one.
  uint32_t buttonTextIds[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  // Non-zero hides the second button: a one-button notice.
  uint32_t oneButton = 0;
  // Hears the answer as 0xFF00112E when set; else the command's sender does.
  gCCmdTarget* owner = nullptr;
  gCArray<CKV4DialogCustomData> customItems;
};

// The open parameter of the Photoshop gradient import pane (151000): the file to import and a
// value the caller passes through to the pane's owner.
struct CKV4PSGradientImportSetup {
  gCFRef file;
  uint32_t value = 0;
};
