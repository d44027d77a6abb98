#pragma once
#include <memory>
#include <string>

#include "platform/Printing.h"

namespace plat {

// GtkPrintOperation with its dialog, transient for the owner: one page, the printable area
// only, measured in points. The settings and page set-up of a print that went ahead are kept
// for the next one. Null when GTK has no display.
std::unique_ptr<PrintSession> CreateGtkPrintSession();

// Test access: while a path is set, sessions write their page straight to that PDF file
// without showing the dialog. Empty goes back to the dialog.
void SetGtkPrintToFile(const std::string& pdfPath);

}  // namespace plat
