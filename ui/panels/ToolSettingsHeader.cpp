// The tool settings panel's header (the preset in use, or the tool) and the fill tool's gradient
// and pattern rows, which show what the engine holds rather than a property value.
#include <memory>

#include "engine/backbone/gradients/CGradientDef.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/TextureFillDef.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/NineSlice.h"
#include "framework/image/ops/Resample.h"
#include "framework/shell/AppResources.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV4GradientControl.h"
#include "ui/controls/CKV4PatternPicker.h"
#include "ui/data/CKV3PresetManager.h"
#include "ui/data/CKV3ToolPreset.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/CKV3ToolSettingsPane.h"
#include "ui/panels/ToolSettingsIds.h"

namespace {

namespace tsh = tool_settings_ids;

uint64_t HeaderArg(const void* p) { return reinterpret_cast<uint64_t>(p); }

// The gradient shape the fill tool draws, which the gradient row's preview follows.
constexpr uint32_t kFillGradientShape = 150151u;
// Compared with the tool's GetMode(): in any other mode the gradient row is left as it is.
constexpr uint32_t kFillModeGradient = 1;

// A fitted title sits on whole points: its baseline moves with the size.
int32_t TitleYForSize(int32_t points, int32_t keep) {
  // Smaller type gets a larger y: 16 points sits at 10, 13 points at 12, 9 points at 14. A size
  // outside 9 to 16 answers `keep`, so the caller passes the present y to leave the title in
  // place.
  switch (points) {
    case 9:
    case 10:
      return 14;
    case 11:
      return 13;
    case 12:
    case 13:
    case 14:
      return 12;
    case 15:
      return 11;
    case 16:
      return 10;
    default:
      return keep;
  }
}

// The icon's own image: the frame drawn again, then `picture` over it (scaled and blended) or,
// with `copy`, in its place.
void PaintHeaderIcon(CImWidget* icon, CImage* picture, bool copy) {
  // Drawing goes into the image the icon widget already has, so a null icon or one without an
  // image is skipped.
  CImage* target = icon != nullptr ? icon->GetImage() : nullptr;
  if (target == nullptr) return;
  if (CImage* frame = CImage::Get(tsh::kHeaderFrame, nullptr, nullptr))
    (void)ResampleImageNineSlice(target, frame, false);
  // A null picture is allowed and leaves the frame alone in the icon.
  if (picture != nullptr) {
    if (copy)
      (void)CopyImage(target, picture, true);
    else
      (void)BlendImageScaled(target, picture);
  }
  (void)icon->Refresh(0);
}

}  // namespace

// A preset passed in wins. Without one, and with `lookUp` set, the current item of the tool's
// preset collection is loaded, provided the tool allows presets. If that gives nothing either, the
// header shows the tool's picture and the text for no preset. The title is fitted last, since its
// width depends on the text chosen.
void CKV3ToolSettingsPane::UpdateHeader(CKV3ToolPreset* preset, uint32_t redraw, uint32_t lookUp) {
  if (header_ == nullptr) return;
  auto* title = dynamic_cast<CTxWidget*>(header_->FindChildById(tsh::kHeaderTitle));
  auto* icon = dynamic_cast<CImWidget*>(header_->FindChildById(tsh::kHeaderIcon));
  // The engine writes the tool through the pointer's address. It stays null when there is no
  // answer, and the code below copes with that.
  CToolBase* tool = nullptr;
  (void)ForwardToEngineNoFlag(tsh::kMsgCurrentTool, HeaderArg(this), HeaderArg(&tool));
  const uint32_t toolCommand = tool != nullptr ? ToolIdToCommand(tool->GetToolId()) : kNoCommand;
  // Owns a preset loaded here until the function returns; `preset` merely borrows it, so `own`
  // must outlive every use below.
  std::unique_ptr<CKV3ToolPreset> own;
  if (lookUp != 0 && preset == nullptr && tool != nullptr && tool->AllowsPresets() != 0) {
    CKV3PresetManager* presets = GetUiDataManagers().GetPresets();
    CKV3ResourceCollection* collection =
        presets != nullptr ? presets->GetToolCollection(toolCommand, 1) : nullptr;
    if (collection != nullptr && !collection->GetCurrentItemPath().IsEmpty()) {
      const gCFPath path(collection->GetCurrentItemPath());
      own = CKV3ToolPreset::CreateFromFile(&path);
      preset = own.get();
    }
  }
  // Each update starts again from 16 points at y 10. The fitting loop can only shrink, so without
  // this a short name after a long one would stay small.
  if (title != nullptr) {
    (void)title->SetPointSize(16.0f, 1, 0);
    (void)title->SetY(10, 0);
  }
  if (preset == nullptr) {
    if (title != nullptr) {
      gCString text;
      GetAppString(&text, tsh::kNoPresetText, 0);
      (void)title->SetText(text, 1, 0);
    }
    // The command's value serves as an image id; kNoCommand and 0 both mean there is no picture.
    const uint32_t image = toolCommand != kNoCommand ? GetCommandValue(toolCommand) : kNoCommand;
    CImage* picture =
        image != kNoCommand && image != 0 ? CImage::Get(image, nullptr, nullptr) : nullptr;
    if (icon != nullptr && picture != nullptr) PaintHeaderIcon(icon, picture, false);
  } else {
    // A preset loaded here is read in from its file before its name and icon are used; one from
    // the caller is taken as it stands.
    if (own != nullptr) (void)own->Read(own->GetFilePath(), 1);
    if (title != nullptr) (void)title->SetText(preset->GetPresetName(), 1, 0);
    if (icon != nullptr) {
      auto* picture = const_cast<CImage*>(preset->GetIcon());
      if (picture != nullptr) {
        PaintHeaderIcon(icon, picture, true);
      } else {
        // A preset without an icon borrows the picture of its own tool, or of the current tool
        // when it names none.
        const uint32_t command =
            preset->GetTool() != kNoPresetTool ? preset->GetTool() : toolCommand;
        const uint32_t image = command != kNoCommand ? GetCommandValue(command) : kNoCommand;
        PaintHeaderIcon(
            icon,
            image != kNoCommand && image != 0 ? CImage::Get(image, nullptr, nullptr) : nullptr,
            false);
      }
    }
  }
  if (title != nullptr) {
    // The title may use the header's width less 60: a header 260 wide leaves room for 200.
    const int32_t room = header_->GetWidth() - 60;
    // Shrinks by one point at a time until the text fits or 9 points is reached. From 16 that
    // takes at most seven steps, so the count of ten is just a second stop.
    for (int32_t step = 0; step < 10; ++step) {
      if (title->GetWidth() <= room || title->GetPointSize() <= 9.0f) break;
      (void)title->SetPointSize(title->GetPointSize() - 1.0f, 1, 0);
    }
    // Rounds to the nearest whole point, so a size held as 11.99 looks up 12 rather than 11.
    const auto points = static_cast<int32_t>(title->GetPointSize() + 0.5f);
    (void)title->SetY(TitleYForSize(points, title->GetPosition().y), 0);
  }
  if (redraw != 0) header_->Update();
}

// Looks for the gradient and pattern rows among the property controls and fills each from what the
// engine holds now. Rows of other kinds, and both of these while another tool is current, are
// passed over.
void CKV3ToolSettingsPane::RefreshFillControls(uint32_t redraw) {
  if (open == 0) return;
  for (int32_t i = 0; i < PropertyControls().Count(); ++i) {
    CKV2Control* control = PropertyControls().GetAtChecked(i);
    if (control == nullptr) continue;
    const uint32_t id = control->GetControlId();
    if (id != tsh::kFillGradient && id != tsh::kFillPattern) continue;
    CToolBase* tool = nullptr;
    (void)ForwardToEngineNoFlag(tsh::kMsgCurrentTool, HeaderArg(this), HeaderArg(&tool));
    if (tool == nullptr || tool->GetToolId() != tsh::kFillTool) continue;
    if (id == tsh::kFillGradient) {
      auto* gradient = dynamic_cast<CKV4GradientControl*>(control);
      // The preview is fed only while the tool fills with a gradient.
      if (gradient == nullptr || tool->GetMode() != kFillModeGradient) continue;
      CGradientDef* current = nullptr;
      (void)ForwardToEngineNoFlag(tsh::kMsgCurrentGradient, HeaderArg(this), HeaderArg(&current));
      if (current != nullptr)
        (void)gradient->ShowGradient(current,
                                     static_cast<uint32_t>(tool->GetProperty(kFillGradientShape)));
      continue;
    }
    auto* picker = dynamic_cast<CKV4PatternPicker*>(control);
    TextureFillDef* texture = nullptr;
    (void)ForwardToEngineNoFlag(tsh::kMsgFillPattern, HeaderArg(this), HeaderArg(&texture));
    // Without a texture, or with one that has no image, the picker keeps what it showed.
    auto* image = texture != nullptr ? dynamic_cast<CImage*>(texture->image.get()) : nullptr;
    if (picker == nullptr || image == nullptr) continue;
    (void)picker->SetCaptionFitted(texture->name);
    (void)picker->SetCaption(image, 0);
  }
  // One redraw of the whole tree covers both rows.
  if (redraw != 0)
    if (CWidget* root = GetRootWidget()) root->Update();
}
