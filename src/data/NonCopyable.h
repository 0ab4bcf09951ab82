// SPDX-License-Identifier: GPL-3.0-or-later
// A base for objects that own something only one of them may own (a stream,
// a thread, a port, a layer's state): derive privately and the class can be
// neither copied nor assigned.
#pragma once

class TNonCopyable {
 public:
  TNonCopyable(const TNonCopyable&) = delete;
  TNonCopyable& operator=(const TNonCopyable&) = delete;

 protected:
  TNonCopyable() = default;
  ~TNonCopyable() = default;
};
