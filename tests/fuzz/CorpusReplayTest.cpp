// SPDX-License-Identifier: GPL-3.0-or-later
// Every fuzz target over its seed corpus, under the ordinary compiler: the
// corpus runs on every commit, and an input that once broke a reader stays
// here as a regression test.
#include "FuzzTargets.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
class CorpusReplay : public ::testing::TestWithParam<hmfuzz::TFuzzTarget> {};

TEST_P(CorpusReplay, EverySeedIsReadWithoutFault) {
  const hmfuzz::TFuzzTarget& target = GetParam();
  const QDir dir(hmtest::SourceDir() + "/tests/fuzz/corpus/" + target.Name);
  ASSERT_TRUE(dir.exists()) << dir.path().toStdString();
  const QStringList seeds = dir.entryList(QDir::Files, QDir::Name);
  ASSERT_GE(seeds.size(), 2) << "each target keeps a small seed corpus";
  for (const QString& seed : seeds) {
    SCOPED_TRACE(seed.toStdString());
    QFile f(dir.filePath(seed));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    target.Run(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(Readers, CorpusReplay, ::testing::ValuesIn(hmfuzz::kFuzzTargets),
                         [](const auto& info) { return std::string(info.param.Name); });
}  // namespace
