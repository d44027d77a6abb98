#pragma once
#include <cstdint>
#include <memory>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CImWidget;
class CKV3ScrollBar;
class gCCmdTarget;
class CImage;
class CTxWidget;
class CWidget;

// What the installer and the installed-packages list share: labels that take their text's
// height, frames of mark images, rows that own their buttons, and the highlight colour.

// Sets the text of a text widget (nothing for any other widget).
void SetPackageLabel(CWidget* widget, const gCString& text);
// Sets the text and gives the label the height its text needs at its width.
void FitPackageLabel(CTxWidget* label, const gCString& text);
// Shows frame `frame` of an image widget that has frames.
void ShowPackageFrame(CWidget* widget, int32_t frame);
// Puts a copy of `source` at the widget's size into the widget; false (nothing changed) when
// there is no source or no memory.
bool ShowPackagePreview(CImWidget* widget, CImage* source);
// The information box from `y` (the name, or text 3000000530 when it has none; "by" and the
// byline, or the unknown maker) and below it the description box, hidden without a
// description. The y below the last box shown.
// The widgets of those boxes: the installer's, unless a pane has its own.
struct PackageTextIds {
  uint32_t infoBox = 129015;
  uint32_t nameLabel = 129016;
  uint32_t bylineLabel = 129017;
  uint32_t descriptionBox = 129020;
  uint32_t descriptionLabel = 129021;
};
int32_t LayOutPackageTexts(CWidget* content, const gCString& name, const gCString& byline,
                           const gCString& description, int32_t y,
                           const PackageTextIds& ids = PackageTextIds());
// Deletes a row's buttons (its attachments) and then the row.
void DeletePackageRow(CWidget* row);
// Every row of a list content, deleted.
void ClearPackageRows(CWidget* content);
// Moves a list frame to `top` and lets it and its view take the rest of their parent's height;
// with `bottom` 0 or more, down to that line of the parent instead.
void StretchPackageList(CWidget* frame, CWidget* view, int32_t top, int32_t bottom = -1);
// The tint as a highlight: light grey 0xFFD0D0D0 for a tint whose saturation is below 0.2 or
// whose lightness is below 0.5 or above 0.95.
uint32_t PackageHighlightColour(uint32_t tint);
// The list of a package pane: its view and content inside `frame`, and the scroll bar `barId`
// over them when the frame has one. 24 (nothing kept) when the view or content is missing or
// the bar cannot be attached.
gCStatus MakePackageList(gCCmdTarget* owner, CWidget* frame, uint32_t viewId, uint32_t contentId,
                         uint32_t barId, CWidget** view, CWidget** content,
                         std::unique_ptr<CKV3ScrollBar>* bar);
