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

#include "kernel/KernelWindows.h"

class THeadlessWindows : public IKernelWindows {
 public:
  void SetEnabled(const std::string& name, bool on) override { enabled_[name] = on; }
  void SetVisible(const std::string& name, bool on) override { visible_[name] = on; }
  void SetChecked(const std::string& name, bool on) override { checked_[name] = on; }
  bool Checked(const std::string& name) const override { return Find(checked_, name, false); }
  bool Enabled(const std::string& name) const override { return Find(enabled_, name, true); }
  bool Visible(const std::string& name) const { return Find(visible_, name, true); }
  void SetCaption(const std::string& name, const std::string& text) override { captions_[name] = text; }
  std::string Caption(const std::string& name) const override {
    const auto it = captions_.find(name);
    return it == captions_.end() ? std::string() : it->second;
  }
  void StartTimer(const std::string& name) override { timers_.insert(name); }
  void StopTimer(const std::string& name) override { timers_.erase(name); }
  bool TimerRunning(const std::string& name) const override { return timers_.count(name) != 0; }
  void SetMainCaption(const std::string& text) override { mainCaption_ = text; }
  const std::string& MainCaption() const { return mainCaption_; }

 private:
  static bool Find(const std::map<std::string, bool>& m, const std::string& name, bool otherwise) {
    const auto it = m.find(name);
    return it == m.end() ? otherwise : it->second;
  }
  std::map<std::string, bool> enabled_, visible_, checked_;
  std::map<std::string, std::string> captions_;
  std::set<std::string> timers_;
  std::string mainCaption_;
};
