/*
 * Shows the message box a dictionary raises when a key is added without a key function.
 */
#include "framework/core/gCDictionary.h"

#include "framework/core/gCMessageBox.h"

namespace gcdictionary_internal {

void ReportMissingKeyFunction() {
  ShowMessageBox(u"gCDictionary::AddKey() called without a valid key return function set",
                 u"Message");
}

}  // namespace gcdictionary_internal
