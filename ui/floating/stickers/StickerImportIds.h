#pragma once
#include <cstdint>

// The sticker importer's widget ids (four characters read big-endian), texts, messages and the
// places of its widgets on its 660 x 380 panel.
namespace sticker_import_ids {

inline constexpr uint32_t kMsgOpen = 0xFF0010EDu;
inline constexpr uint32_t kMsgEnter = 0xF0000003u;
inline constexpr uint32_t kMsgSheetsChanged = 0xFF0010F4u;

inline constexpr uint32_t kPanel = 0x73746B49u;      // "stkI"
inline constexpr uint32_t kPreview = 0x73697070u;    // "sipp"
inline constexpr uint32_t kGridFrame = 0x73696777u;  // "sigw"
inline constexpr uint32_t kRowField = 0x73697870u;   // "sixp" + row
inline constexpr uint32_t kRowText = 0x73697074u;    // "sipt" + row
inline constexpr uint32_t kRowButton = 0x73697062u;  // "sipb" + row
inline constexpr uint32_t kEditX = 0x73696764u;      // "sigd"
inline constexpr uint32_t kEditY = 0x73696765u;      // "sige"
inline constexpr uint32_t kOk = 0x73694F4Bu;         // "siOK"
inline constexpr uint32_t kCancel = 0x73694E4Fu;     // "siNO"
inline constexpr uint32_t kLoadSheet = 0x73694C53u;  // "siLS"
// The names the panel and the preview are found by.
inline constexpr char16_t kPanelName[] = u"Sticker Importer";
inline constexpr char16_t kPreviewName[] = u"Preview";

inline constexpr uint32_t kTitleText = 3000000490u;
inline constexpr uint32_t kFirstGroupText = 3000000500u;
inline constexpr uint32_t kSecondGroupText = 3000000501u;
inline constexpr uint32_t kRowButtonText = 3000000502u;  // + row mod 4
inline constexpr uint32_t kLoadSheetText = 3000000506u;
inline constexpr uint32_t kColumnsText = 3000000507u;
inline constexpr uint32_t kRowsText = 3000000508u;
inline constexpr uint32_t kOkText = 3000000015u;
inline constexpr uint32_t kCancelText = 3000000014u;
inline constexpr uint32_t kSheetPatternText = 219u;
// The sticker library menu's entry that sends the open message: the importer is no command.
inline constexpr uint32_t kMenuEntryText = 3000000509u;

inline constexpr uint32_t kSheetLocation = 0xFF004105u;
inline constexpr uint32_t kImageLocation = 0xFF00410Cu;

inline constexpr int32_t kPanelWidth = 660;
inline constexpr int32_t kPanelHeight = 380;
inline constexpr int32_t kPreviewLeft = 22;
inline constexpr int32_t kPreviewTop = 40;
inline constexpr int32_t kPreviewSide = 300;
inline constexpr int32_t kGridMargin = 22;
inline constexpr int32_t kRowLeft = 342;
inline constexpr int32_t kRowWidth = 216;
inline constexpr int32_t kRowHeight = 20;
inline constexpr int32_t kRowButtonWidth = 70;
inline constexpr int32_t kRowTops[8] = {62, 84, 106, 128, 188, 210, 232, 254};
inline constexpr int32_t kMaxCount = 30;
inline constexpr int32_t kMaxSheetCount = 50;

inline constexpr uint32_t kGlowOn = 180;
inline constexpr uint32_t kGridLineColour = 0xFFC0C0C8u;
inline constexpr uint32_t kGridLineOpacity = 210;
inline constexpr float kGridLineSoftness = 8.0f;

}  // namespace sticker_import_ids
