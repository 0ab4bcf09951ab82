// SPDX-License-Identifier: GPL-3.0-or-later
// A left click in the middle of a control, as the mouse gives it, for the
// program tests (they link Qt's test library; the shared support does not).
#pragma once

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "support/ProgramTestSupport.h"

namespace hmtest {

inline void ClickOn(QWidget* w) {
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
  ASSERT_TRUE(w->isEnabled()) << w->objectName().toStdString();
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
  Pump();
}

}  // namespace hmtest
