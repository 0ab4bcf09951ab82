// SPDX-License-Identifier: GPL-3.0-or-later
// TFormProductSuite: the editions window. It sets the three editions side
// by side (box picture, name, what each is for) with a note. On Linux there
// is one build that holds everything, so there is nothing to buy, register,
// unlock or download here: the download links stay hidden, and the link to
// the comparison of the editions shows only when a web address for it is
// set (language text 5563 or the settings store), adjusted to the French
// or Spanish part of that site for those interface languages.
#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

class TFormProductSuite final : public QDialog {
 public:
  explicit TFormProductSuite(QWidget* parent = nullptr);

  QLabel *ImageLite = nullptr, *ImageStudio = nullptr, *ImageCmp = nullptr;
  QLabel* LabelTitle = nullptr;
  QLabel *LabelLiteTitle = nullptr, *LabelStudioTitle = nullptr, *LabelCmpTitle = nullptr;
  QLabel *LabelLiteInfo = nullptr, *LabelStudioInfo = nullptr, *LabelCmpInfo = nullptr;
  QLabel *LabelLiteDownload = nullptr, *LabelStudioDownload = nullptr, *LabelCmpDownload = nullptr;
  QLabel* Label1 = nullptr;  // comparison link; its address in the tool tip
  QLabel* Label2 = nullptr;  // note
  QPushButton* ButtonClose = nullptr;

  // Opens the clicked link's address (http/https only).
  void DownloadClick(QLabel* link);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// The box picture of an edition (0 entry, 1 professional, 2 school), drawn.
QImage EditionBoxPicture(int edition);

// Shows a new editions window modally and frees it. Tests replace the modal
// run (the window is filled and shown when it is called).
extern std::function<void(TFormProductSuite&)> ProductSuiteRunner;
void ShowProductSuite(QWidget* parent = nullptr);
