#pragma once
#include <cstdint>
#include <memory>

#include "framework/core/gCStatus.h"

class CKV2Control;
class CKV3CanvasPane;
class CKV3ControlPane;
class CProxyCanvas;
class CWidget;

// How both paper panes make and use their parts.

// A slider of the pane on `widget` (none: nothing), labelled with string `text` (0: the id's),
// that reports while dragged and commits once at the release; a number without units when it
// is no percentage.
void AddPaperSlider(CKV3ControlPane* pane, CWidget* widget, float low, float high, uint32_t percent,
                    uint32_t text, uint32_t bipolar);
// A scale slider's shown value over 100 for the position it reports.
float ShownScale(CKV2Control* slider, float position);
// A preview canvas of the given size, set up as a painting of its own; its own error or 24.
gCStatus MakePaperPreviewCanvas(std::unique_ptr<CProxyCanvas>& out, int32_t width, int32_t height);
// The canvas paper pane as a modal chooser owned by `owner`, made the first time; a pane that
// cannot be made is dropped.
void OpenPaperPresetPane(CKV3ControlPane* owner, std::unique_ptr<CKV3CanvasPane>& pane);
