/*
 * Shows the framework's message boxes through the active platform dialogs, converting caption and
 * text to UTF-8 and the user's answer back to the framework's answer codes.
 */
#include "framework/shell/AppMessageBox.h"

#include <string>

#include "framework/core/TextParts.h"
#include "framework/core/gCString.h"
#include "framework/shell/CWinWindow.h"
#include "platform/Dialogs.h"

namespace {

// Text the conversion cannot hold for want of memory shows as nothing: the box still comes up
// and answers.
std::string Utf8(std::u16string_view text) {
  // Goes through a gCString because that class does the UTF-8 conversion.
  gCString held;
  if (AppendText(held, text) != kStatusOk) return std::string();
  const gCByteString bytes = held.ToUtf8();
  // Copies by size and does not stop at a zero character.
  return std::string(bytes.CStr(), static_cast<size_t>(bytes.Size()));  // held in memory
}

}  // namespace

int32_t AppMessageBoxHost::ShowMessage(std::u16string_view caption, std::u16string_view text,
                                       gCMessageBoxKind kind) {
  plat::MessageRequest request;
  request.owner = MainWindowHandle();
  request.caption = Utf8(caption);
  request.text = Utf8(text);
  request.buttons =
      kind == gCMessageBoxKind::kYesNo ? plat::MessageButtons::YesNo : plat::MessageButtons::Ok;
  // Ok leaves the switch for the shared return below, which also covers a value outside the three
  // listed.
  switch (plat::ActiveDialogs().ShowMessage(request)) {
    case plat::MessageAnswer::Yes:
      return kMessageBoxAnswerYes;
    case plat::MessageAnswer::No:
      return kMessageBoxAnswerNo;
    case plat::MessageAnswer::Ok:
      break;
  }
  return kMessageBoxAnswerOk;
}

AppMessageBoxHost& TheAppMessageBoxHost() {
  static AppMessageBoxHost host;
  return host;
}
