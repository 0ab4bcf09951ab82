// SPDX-License-Identifier: GPL-3.0-or-later
// The results module: Init makes one results window and hands it to the
// kernel; Deinit takes it back before freeing it (the kernel never keeps a
// freed window) and frees the dialogs made meanwhile; both may run twice.
#include <QPointer>

#include <gtest/gtest.h>

#include "kernel/KernelModule.h"
#include "kernel/KernelResults.h"
#include "results/DelResult.h"
#include "results/ResultsModule.h"
#include "results/ResultsTestSupport.h"
#include "results/UserPropertiesForm.h"
#include "results/UserRslt.h"

namespace {

TEST(ResultsModule, InitHandsOneWindowToTheKernelAndDeinitTakesItBackWithTheDialogs) {
  hmresults::FreshStoreWithUser("results-module");
  TResultsModule& module = ResultsModule();
  ASSERT_EQ(ResultsWindow(), nullptr);

  TUserResult& window = module.Init();
  EXPECT_EQ(ResultsWindow(), &window);
  EXPECT_EQ(&module.Init(), &window) << "a second Init keeps the window";
  EXPECT_EQ(&window.ResultColumns(), &module.Columns) << "the window hands out the module's table";

  module.UserProperties.reset(new TUserProperties);
  module.DeleteDialog.reset(new TDeleteDialog);
  QPointer<QObject> properties = module.UserProperties.get(), deletion = module.DeleteDialog.get();
  QPointer<QObject> results = &window;
  module.Columns[rcLevel].Width = 222;

  module.Deinit();
  EXPECT_EQ(ResultsWindow(), nullptr);
  EXPECT_EQ(module.ResultsWindow(), nullptr);
  EXPECT_TRUE(results.isNull());
  EXPECT_TRUE(properties.isNull());
  EXPECT_TRUE(deletion.isNull());
  EXPECT_EQ(module.Columns[rcLevel].Width, 222) << "the table is kept for the run";
  module.Deinit();  // harmless

  // Another window (a window the module did not make) is left with the kernel.
  TUserResult other;
  KernelModule().AttachResultsWindow(&other);
  module.Deinit();
  EXPECT_EQ(ResultsWindow(), &other);
  KernelModule().DetachResultsWindow(&other);
  module.Columns = InitialResultColumns();
}

}  // namespace
