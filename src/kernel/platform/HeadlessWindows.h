// SPDX-License-Identifier: GPL-3.0-or-later
// Windows that exist only as the states of their controls: what is checked,
// enabled, visible and captioned, and which timers run. The kernel works
// with them as with the real windows (a control checked by the kernel reads
// back checked), but nothing is shown and no action has a handler. Used
// where the program runs without a screen.
#pragma once

#include <map>
#include <set>
#include <string>

#include "kernel/NullKernelWindows.h"

class THeadlessWindows : public TNullKernelWindows {
 public:
  void SetEnabled(tControlId id, bool on) override { enabled_[id] = on; }
  void SetVisible(tControlId id, bool on) override { visible_[id] = on; }
  void SetChecked(tControlId id, bool on) override { checked_[id] = on; }
  // A control whose state was never set reads as off (the interface's rule
  // for a miss).
  bool Checked(tControlId id) const override { return Find(checked_, id); }
  bool Enabled(tControlId id) const override { return Find(enabled_, id); }
  bool Visible(tControlId id) const { return Find(visible_, id); }
  void SetCaption(tControlId id, const std::string& text) override { captions_[id] = text; }
  std::string Caption(tControlId id) const override {
    const auto it = captions_.find(id);
    return it == captions_.end() ? std::string() : it->second;
  }
  void StartTimer(tControlId id) override { timers_.insert(id); }
  void StopTimer(tControlId id) override { timers_.erase(id); }
  bool TimerRunning(tControlId id) const override { return timers_.count(id) != 0; }
  void SetMainCaption(const std::string& text) override { mainCaption_ = text; }
  const std::string& MainCaption() const { return mainCaption_; }

 private:
  static bool Find(const std::map<tControlId, bool>& m, tControlId id) {
    const auto it = m.find(id);
    return it != m.end() && it->second;
  }
  std::map<tControlId, bool> enabled_, visible_, checked_;
  std::map<tControlId, std::string> captions_;
  std::set<tControlId> timers_;
  std::string mainCaption_;
};
