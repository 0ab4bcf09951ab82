// SPDX-License-Identifier: GPL-3.0-or-later
// A message-box implementation for tests: answers come from a script, every
// box shown is recorded, nothing blocks. Installs itself for its lifetime.
#pragma once

#include "data/MessageBox.h"
#include "data/NonCopyable.h"

#include <deque>
#include <vector>

struct TShownMessageBox {
  QString Title;
  QString Caption;
  QString Message;
  uint32_t Flags = 0;
  int Answer = 0;
};

class TScriptedMessageBoxes final : public IMessageBoxes, private TNonCopyable {
 public:
  TScriptedMessageBoxes() : previous_(CurrentMessageBoxes()) { SetMessageBoxes(this); }
  ~TScriptedMessageBoxes() override { SetMessageBoxes(previous_ == this ? nullptr : previous_); }

  // Answers given in order; when the script runs out the box's default
  // answer (DefaultMessageBoxAnswer) is used.
  void Script(std::initializer_list<int> answers) { answers_.insert(answers_.end(), answers); }

  int MessageBox(const QString& title, const QString& caption, const QString& message,
                 uint32_t flags) override {
    int answer = DefaultMessageBoxAnswer(flags);
    if (!answers_.empty()) {
      answer = answers_.front();
      answers_.pop_front();
    }
    Shown.push_back({title, caption, message, flags, answer});
    if (OnShow) OnShow(Shown.back());
    return answer;
  }

  std::vector<TShownMessageBox> Shown;
  // Called for every box after it is recorded (a test may change state here).
  void (*OnShow)(const TShownMessageBox&) = nullptr;

 private:
  IMessageBoxes* previous_;
  std::deque<int> answers_;
};
