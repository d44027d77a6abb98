#pragma once
#include <cstdint>

// The news pane's widgets, texts and messages.
namespace news_ids {

inline constexpr uint32_t kPane = 128100u;
inline constexpr uint32_t kCloseButton = 128102u;
inline constexpr uint32_t kWebButton = 128103u;
inline constexpr uint32_t kCheckingGroup = 128110u;
inline constexpr uint32_t kBusyIndicator = 128114u;
inline constexpr uint32_t kResultGroup = 128130u;
inline constexpr uint32_t kVersionLine = 128136u;
inline constexpr uint32_t kStatusLine = 128137u;
inline constexpr uint32_t kDownloadButton = 128138u;
inline constexpr uint32_t kViewport = 128140u;
inline constexpr uint32_t kNewsList = 128141u;
inline constexpr uint32_t kScrollBar = 128142u;
inline constexpr uint32_t kLine = 128150u;
inline constexpr uint32_t kLineBadge = 128151u;
inline constexpr uint32_t kLineText = 128153u;

inline constexpr uint32_t kCloseCaption = 3000000586u;
inline constexpr uint32_t kWebCaption = 128103u;
inline constexpr uint32_t kVersionLead = 128136u;
inline constexpr uint32_t kBuildVersion = 100u;
inline constexpr uint32_t kWebAddress = 3000000006u;
inline constexpr uint32_t kDownloadAddress = 3000000010u;
inline constexpr uint32_t kWebFailed = 3000000260u;
inline constexpr uint32_t kLinkFailed = 3000000266u;
inline constexpr uint32_t kNewerPrefix = 3000000730u;
inline constexpr uint32_t kUpToDate = 3000000731u;
inline constexpr uint32_t kNoLatestVersion = 3000000732u;
inline constexpr uint32_t kDownloadCaption = 3000000733u;
inline constexpr uint32_t kResultFailed = 3000000734u;
inline constexpr uint32_t kNoResult = 3000000735u;

inline constexpr uint32_t kMsgStartCheck = 0xFF001154u;
inline constexpr uint32_t kMsgCancelCheck = 0xFF001155u;
inline constexpr uint32_t kMsgResult = 0xFF001156u;
inline constexpr uint32_t kMsgServerText = 0xFF001157u;

// The program commands a news line or a close result may run.
inline constexpr uint32_t kFirstCommand = 0xB2DFA041u;
inline constexpr uint32_t kLastCommand = 0xB2DFA16Fu;

// What a server may make the interface build: a news text is up to 1 MiB, and a widget with a
// laid-out text for each of a million lines, or a text image of one megabyte line, would stall
// the interface thread. The rest is dropped.
inline constexpr int32_t kMostLines = 500;
inline constexpr int64_t kMostLineText = 4000;

// The busy indicator's step.
inline constexpr uint32_t kBusyStepMs = 250u;
// The height the pane takes once it shows news.
inline constexpr int32_t kNewsHeight = 480;

}  // namespace news_ids
