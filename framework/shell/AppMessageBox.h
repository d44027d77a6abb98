#pragma once
#include "framework/core/gCMessageBox.h"

// Message boxes through the platform's dialogs (a GTK message dialog; the headless dialogs'
// scripted answers without a screen), owned by the main window, or by none without one. The
// program installs it at start-up.
class AppMessageBoxHost final : public gCMessageBoxHost {
 public:
  int32_t ShowMessage(std::u16string_view caption, std::u16string_view text,
                      gCMessageBoxKind kind) override;
};

// The program's one host.
AppMessageBoxHost& TheAppMessageBoxHost();
