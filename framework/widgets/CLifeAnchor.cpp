#include "framework/widgets/CLifeAnchor.h"

CLifeAnchor::~CLifeAnchor() {
  for (CLifeToken* token = tokens_; token != nullptr; token = token->next_) {
    token->alive_ = false;
    token->anchor_ = nullptr;
  }
}

CLifeToken::CLifeToken(const CLifeAnchor* anchor) : anchor_(const_cast<CLifeAnchor*>(anchor)) {
  if (anchor_ == nullptr) return;
  next_ = anchor_->tokens_;
  anchor_->tokens_ = this;
}

CLifeToken::~CLifeToken() {
  if (anchor_ == nullptr) return;
  // Tokens nest like the loops that hold them, so this one is nearly always the first.
  for (CLifeToken** link = &anchor_->tokens_; *link != nullptr; link = &(*link)->next_) {
    if (*link == this) {
      *link = next_;
      return;
    }
  }
}
