// SPDX-License-Identifier: GPL-3.0-or-later
// The rule of the skinned controls' property setters: a value is stored,
// and the control redrawn or rebuilt, only when it differs from the one
// it has.
#pragma once

#include <utility>

// Stores value in field; true when that changed the field.
template <typename T, typename V>
bool StoreIfNew(T& field, V&& value) {
  if (field == value) return false;
  field = std::forward<V>(value);
  return true;
}
