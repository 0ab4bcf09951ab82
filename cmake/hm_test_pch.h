// SPDX-License-Identifier: GPL-3.0-or-later
// Precompiled header of the test programs, compiled once (target
// hm_test_pch) and reused by every one: the library header plus GoogleTest,
// gmock, the Qt Widgets the tests drive and Qt Test.
#pragma once
#ifdef __cplusplus
#include "hm_pch.h"

#include <fstream>
#include <set>
#include <thread>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtTest/QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#endif
