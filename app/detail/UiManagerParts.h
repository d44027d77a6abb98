#pragma once
// What the UI manager's pane, notification and prompt code share: message parameters, the
// application's texts, whether a pane is shown, and the ids all three send.
#include <cstdint>

#include "framework/core/gCString.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/panes/CKV3Pane.h"

namespace uim {

// The engine's answer to whether the painting has unsaved changes (b: u32*).
inline constexpr uint32_t kMsgModifiedFlag = 0xFF00000Eu;
// "CID_ShowYesNoDialog", run with a CKV3YesNoDialogSetup.
inline constexpr uint32_t kScriptShowYesNo = 0xB2DFA19Du;

template <class T>
uint64_t Ptr(T* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}
template <class T>
T* Param(uint64_t v) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(v));
}

// The application's own string table, as the error box reads it.
inline gCString AppText(uint32_t id) {
  gCString text;
  if (CAppBase* app = GetApp()) app->GetString(text, id, 0);
  return text;
}

// A pane counts as shown while its transform widget is visible, unless that is only its close
// still fading or moving out.
inline bool IsShownPane(const CKV3UIBaseObject* object) {
  const auto* pane = dynamic_cast<const CKV3Pane*>(object);
  return pane != nullptr && pane->GetTransformWidget() != nullptr &&
         pane->GetTransformWidget()->IsVisible() != 0 && !pane->IsClosing();
}

}  // namespace uim
