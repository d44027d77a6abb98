// The news pane's list: a coloured line widget for each news line, with a plain button on the
// line's text when it links or runs a command.
#include <vector>

#include "engine/backbone/uihost/CommandTable.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "net/CKV3NewsBundle.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/panels/news/CKV3News.h"
#include "ui/panels/news/NewsIds.h"
#include "ui/panels/news/NewsMarkup.h"

// The buttons go first because they sit on the lines' text widgets, which DeleteAllChildren
// destroys. The line widgets belong to the list widget, so lineWidgets_ is emptied without
// deleting them.
void CKV3News::ClearNews() {
  for (CKV2Button* button : linkButtons_) delete button;
  (void)linkButtons_.RemoveAll();
  (void)links_.RemoveAll();
  (void)lineWidgets_.RemoveAll();
  if (newsList_ != nullptr) (void)newsList_->DeleteAllChildren(0);
}

// Stacks the lines in order with a gap of one between them and none after the last. Three lines of
// height 30 go to 0, 31 and 62 and make the list 92 high. The scroll range is updated last, once
// that height is set.
void CKV3News::ArrangeLines() {
  int32_t y = 0;
  const int32_t count = lineWidgets_.Count();
  for (int32_t i = 0; i < count; ++i) {
    CWidget* line = lineWidgets_[i];
    (void)line->SetY(y, 0);
    y = line->GetPosition().y + line->GetHeight() + (i + 1 < count ? 1 : 0);
  }
  if (newsList_ != nullptr) (void)newsList_->SetHeight(y, 0);
  if (scrollBar_) scrollBar_->UpdateRange();
}

gCStatus CKV3News::BuildNewsList(const CKV3NewsBundle* bundle) {
  // Clearing comes before the null test, so a missing bundle empties the list too.
  ClearNews();
  if (bundle == nullptr) return kStatusBadParameter;
  const std::vector<NewsLine> lines = ParseNewsLines(bundle->newsText);
  CWidget* bar = FindWidget(news_ids::kScrollBar);
  if (lines.empty()) {
    if (newsViewport_ != nullptr) newsViewport_->SetVisible(0, 0);
    if (bar != nullptr) bar->SetVisible(0, 0);
    return kStatusOk;
  }
  if (newsViewport_ != nullptr) newsViewport_->SetVisible(1, 0);
  if (bar != nullptr) bar->SetVisible(1, 0);
  if (CWidget* tree = GetRootWidget()) {
    (void)Resize(tree->GetWidth(), news_ids::kNewsHeight, 0);
    // Grown downwards: the pane's foot must not end up below the screen.
    (void)KeepOnScreen(0);
  }
  if (newsList_ == nullptr) return kStatusOk;
  for (const NewsLine& news : lines) {
    CCoWidget* line = CCoWidget::Create(news_ids::kLine, nullptr, nullptr);
    if (line == nullptr) continue;
    if (newsList_->AddChild(line, 0) != kStatusOk) {
      delete line;
      continue;
    }
    // ArrangeLines places just the widgets in lineWidgets_, so a line that cannot be recorded
    // there is taken out again instead of staying unplaced.
    if (lineWidgets_.Add(line) != kStatusOk) {
      (void)newsList_->DeleteChild(line, 0);  // deletes it
      continue;
    }
    if (newsList_->GetWidth() > 0) (void)line->SetSize(newsList_->GetWidth(), line->GetHeight(), 0);
    (void)line->SetColour(news.backColour, 0);
    if (news.badge)
      if (CWidget* badge = line->FindChildById(news_ids::kLineBadge)) badge->SetVisible(1, 0);
    auto* text = dynamic_cast<CTxWidget*>(line->FindChildById(news_ids::kLineText));
    if (text == nullptr) continue;
    (void)text->SetWidth(line->GetWidth() - 20, 0);
    (void)text->SetColour(news.textColour, 0);
    (void)text->SetText(news.text, 1, 0);
    const int32_t height = text->GetTextRenderer().GetHeight(news.text, text->GetWidth());
    (void)text->SetHeight(height > 0 ? height : 0, 0);
    (void)line->SetHeight(text->GetHeight() + 20, 0);
    if (news.link.IsEmpty() && news.command.IsEmpty()) continue;
    auto* button = new CKV2Button();
    if (button != nullptr) {
      button->SetWidget(text);
      button->SetOwner(this);
      // The line buttons all share this id, so a click is told apart by the user data on the text
      // widget, set below.
      button->SetControlId(news_ids::kLineText);
      if (button->Attach(0) != kStatusOk || linkButtons_.Add(button) != kStatusOk) delete button;
    }
    // The count is read after the add, so the first stored link gets 1. Lines without a link take
    // no number, so this is not the line's index.
    if (!news.link.IsEmpty() && links_.Add(news.link) == kStatusOk)
      (void)text->SetUserData(0, static_cast<uint64_t>(links_.Count()));
    if (!news.command.IsEmpty()) {
      const uint32_t command = FindCommandByName(news.command);
      // A name that resolves outside the command range stores nothing, though the line keeps its
      // button.
      if (command >= news_ids::kFirstCommand && command <= news_ids::kLastCommand)
        (void)text->SetUserData(1, command);
    }
  }
  ArrangeLines();
  return kStatusOk;
}
