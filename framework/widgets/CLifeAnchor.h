#pragma once

// Lets a loop that ticks the application learn that an object it holds went away during a
// tick: a control, a pane or any object that is no widget (widgets have CWidgetWatch). The
// object keeps an anchor as a member; a token is a stack object on the anchor, and the
// anchor's destructor clears every token on it. Main thread only.
class CLifeToken;

class CLifeAnchor {
 public:
  CLifeAnchor() = default;
  ~CLifeAnchor();
  // A copy is another object: its tokens stay with the original.
  CLifeAnchor(const CLifeAnchor&) {}
  CLifeAnchor& operator=(const CLifeAnchor&) { return *this; }

 private:
  friend class CLifeToken;
  CLifeToken* tokens_ = nullptr;
};

class CLifeToken {
 public:
  // A null anchor gives a token that is alive for ever: there is nothing to lose.
  explicit CLifeToken(const CLifeAnchor* anchor);
  ~CLifeToken();
  CLifeToken(const CLifeToken&) = delete;
  CLifeToken& operator=(const CLifeToken&) = delete;

  bool Alive() const { return alive_; }

 private:
  friend class CLifeAnchor;
  CLifeAnchor* anchor_;
  bool alive_ = true;
  CLifeToken* next_ = nullptr;
};
