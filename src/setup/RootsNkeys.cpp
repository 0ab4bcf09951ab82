// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/RootsNkeys.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <memory>

#include "data/DialogLayout.h"
#include "data/LanguageTexts.h"
#include "data/MessageBox.h"
#include "setup/ExSetupPages.h"
#include "setup/ToneRangeKeyboard.h"
#include "setup/TutorWindows.h"
#include "theory/NoteUtils.h"
#include "theory/PaintBox.h"
#include "theory/PictureRegistry.h"
#include "theory/ScreenGuitar.h"

namespace {

// Help context number that Button_HelpClick passes to the setup host.
constexpr int kRootsHelp = 10016;
// The dialog's fixed width; Panel1 and HostPanel take it too, and Cancel and OK are placed from
// its right edge.
constexpr int kDialogWidth = 374;

// The one dialog, made by EditRootsNKeys on first use and released by FreeRootsNkeysForm; because
// it is reused across runs, Prepare must set every control again.
std::unique_ptr<TRootsNkeysForm> g_form;

// Where the key buttons lie: a circle of fifths. {fifths, x, y} in GroupBox_Key.
struct tPlace {
  // K is a count of fifths from -6 to 5, and K + 6 indexes KeyButtons, RootButtons and the
  // object-name tables; for the root buttons K is read as fifths too, so the white row reads 0, 2,
  // 4, -1, 1, 3, 5.
  int K, X, Y;
};
// Each K from -6 to 5 appears exactly once in each table, so the two loops fill all twelve slots
// of both button arrays.
constexpr tPlace kKeyPlaces[12] = {
    {-2, 52, 40},  {-1, 98, 40},   {0, 144, 40},  {1, 190, 40},  {2, 236, 40},  {-3, 6, 95},
    {3, 282, 95},  {-4, 52, 150},  {-5, 98, 150}, {-6, 144, 150}, {5, 190, 150}, {4, 236, 150}};
// The root buttons: a one-octave keyboard (white row at y 105, black at 63).
constexpr tPlace kRootPlaces[12] = {
    {0, 9, 105},  {2, 51, 105},  {4, 93, 105},  {-1, 135, 105}, {1, 177, 105}, {3, 219, 105},
    {5, 261, 105}, {-5, 31, 63},  {-3, 73, 63},  {-6, 155, 63},  {-4, 197, 63}, {-2, 239, 63}};

// The translated text with this number, or the English text when there is none.
QString RootsText(int number, const char* english) { return LanguageTextOr(number, english); }

// Maps the Qt button to 0 for left, 1 for right and 2 for middle; the range functions act only on
// 0, so only the left button picks or drags a limit.
int ButtonOf(Qt::MouseButton b) { return b == Qt::RightButton ? 1 : b == Qt::MiddleButton ? 2 : 0; }

// True when at least one button of the set is down; the click handlers use it to keep one down.
bool AnyDown(const std::array<QToolButton*, 12>& buttons) {
  for (QToolButton* b : buttons)
    if (b->isChecked()) return true;
  return false;
}

}  // namespace

// Controls get fixed places here; the picture's size and the dialog's height depend on the preview
// kind and are set later by SizePicture from Prepare.
TRootsNkeysForm::TRootsNkeysForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("RootsNkeysForm"));
  setWindowTitle(RootsText(1730, "Keys and Root Movement"));
  InitSetupPictures();
  QFont small = font();
  // QFont reports -1 when its size is in pixels, so the font is made smaller only when a point
  // size of more than 1 is known.
  if (small.pointSizeF() > 1) small.setPointSizeF(small.pointSizeF() - 1);

  HostPanel = new QWidget(this);
  HostPanel->setObjectName(QStringLiteral("HostPanel"));
  GroupBox_Key = PlacedControl<QGroupBox>("GroupBox_Key", {20, 8, 332, 245}, RootsText(1750, "Key"), HostPanel);
  RadioButton_ChooseKey = PlacedControl<QRadioButton>("RadioButton_ChooseKey", {10, 18, 150, 20},
                                                      RootsText(1752, "Choose keys"), GroupBox_Key);
  // No text yet: Prepare labels it with root tones or bass tones for the exercise.
  RadioButton_ChooseTone = PlacedControl<QRadioButton>("RadioButton_ChooseTone", {166, 18, 160, 20}, GroupBox_Key);
  // Both radio buttons call one handler, which reads only RadioButton_ChooseTone's state, so
  // either click leads to the same update.
  connect(RadioButton_ChooseKey, &QRadioButton::clicked, this, [this] { RadioButton_ChooseKeyClick(); });
  connect(RadioButton_ChooseTone, &QRadioButton::clicked, this, [this] { RadioButton_ChooseKeyClick(); });

  // Indexed by K + 6, not by place order, so each control keeps its stored form name whatever its
  // position on the circle.
  static const char* const kKeyButtonNames[12] = {"SpeedButton16", "SpeedButton12", "SpeedButton11", "SpeedButton10",
                                                  "SpeedButton9",  "SpeedButton8",  "SpeedButton15", "SpeedButton5",
                                                  "SpeedButton6",  "SpeedButton7",  "SpeedButton13", "SpeedButton14"};
  static const char* const kRootButtonNames[12] = {"SpeedButton22", "SpeedButton20", "SpeedButton23", "SpeedButton21",
                                                   "SpeedButton24", "SpeedButton4",  "SpeedButton1",  "SpeedButton17",
                                                   "SpeedButton2",  "SpeedButton18", "SpeedButton3",  "SpeedButton19"};
  for (const tPlace& p : kKeyPlaces) {
    auto* b = new QToolButton(GroupBox_Key);
    b->setObjectName(QString::fromLatin1(kKeyButtonNames[p.K + 6]));
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFont(small);
    // The key signature picture is chosen by K + 6, e.g. K = -2 loads KeySig_4.
    b->setIcon(QIcon(QPixmap::fromImage(Pictures::Get(QStringLiteral("KeySig_%1").arg(p.K + 6)))));
    b->setIconSize(QSize(37, 26));
    // The text is KeyName of K with 0 and with 1, joined by a slash.
    b->setText(KeyName(p.K, 0) + "/" + KeyName(p.K, 1));
    b->setGeometry(p.X, p.Y, 41, 50);
    // Every key button calls the same handler, which looks at the whole set; unchecking the last
    // one down checks the K = 0 button again.
    connect(b, &QToolButton::clicked, this, [this] { SpeedButton15Click(); });
    KeyButtons[size_t(p.K + 6)] = b;
  }
  for (const tPlace& p : kRootPlaces) {
    auto* b = new QToolButton(GroupBox_Key);
    b->setObjectName(QString::fromLatin1(kRootButtonNames[p.K + 6]));
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setText(KeyName(p.K, 0));
    b->setGeometry(p.X, p.Y, 41, 41);
    // As with the keys: the shared handler keeps at least one root button down.
    connect(b, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    RootButtons[size_t(p.K + 6)] = b;
  }
  Label2 = PlacedControl<QLabel>("Label2", {10, 212, 120, 22}, RootsText(1755, "Key change") + ":", GroupBox_Key);
  ComboBox_KeySelection = PlacedControl<QComboBox>("ComboBox_KeySelection", {136, 210, 186, 24}, GroupBox_Key);
  ComboBox_KeySelection->addItems(
      {RootsText(1770, "Random"), RootsText(1771, "Cyclic, clockwise"), RootsText(1772, "Cyclic, counter-clockwise")});
  Label2->setBuddy(ComboBox_KeySelection);

  GroupBox_ChordRoot =
      PlacedControl<QGroupBox>("GroupBox_ChordRoot", {20, 260, 332, 152}, RootsText(1757, "Chord Root"), HostPanel);
  Label_PosInKey = PlacedControl<QLabel>("Label_PosInKey", {10, 22, 130, 22},
                                         RootsText(1761, "Position in the key") + ":", GroupBox_ChordRoot);
  ComboBox4 = PlacedControl<QComboBox>("ComboBox4", {146, 20, 176, 24}, GroupBox_ChordRoot);
  ComboBox4->addItems({RootsText(1775, "All tones"), RootsText(1776, "Scale tones"),
                       RootsText(1777, "Steps I, IV and V"), RootsText(1778, "Diatonic interval"),
                       RootsText(1779, "Root of the key")});
  Label_PosInKey->setBuddy(ComboBox4);
  Label_UpLowLimit = PlacedControl<QLabel>("Label_UpLowLimit", {10, 52, 312, 22},
                                           RootsText(1758, "Lowest and highest root") + ":", GroupBox_ChordRoot);
  PaintBox1 = new TPaintBox(GroupBox_ChordRoot);
  PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
  PaintBox1->setAttribute(Qt::WA_OpaquePaintEvent, true);
  // Mouse tracking makes OnMouseMove fire with no button held, so the pointer shape can change
  // while hovering over a limit's mark.
  PaintBox1->setMouseTracking(true);
  PaintBox1->setToolTip(RootsText(1760, "Drag the marks to set the lowest and highest root"));
  // The picture is drawn from the shared RangeMarks by the painter for PreviewKind, on a white
  // ground since the box paints opaquely.
  PaintBox1->OnPaint = [this](TPaintBox& box, QPainter& canvas) {
    canvas.fillRect(box.rect(), Qt::white);
    if (PreviewKind == 1)
      PaintRangePiano(canvas, box.width());
    else if (PreviewKind == 2)
      PaintRangeGuitar(canvas);
    else
      PaintRangeStaff(canvas);
  };
  // The range functions change the shared RangeMarks and RangeDragMark; the box is repainted after
  // every press.
  PaintBox1->OnMouseDown = [this](TPaintBox& box, QMouseEvent& e) {
    const QPoint at = e.position().toPoint();
    RangeMouseDown(ButtonOf(e.button()), at.x(), at.y(), PreviewKind);
    // While a limit is dragged on the staff the pointer is hidden; the
    // pitch follows the pointer's height within the picture.
    if (RangeDragMark != 0 && PreviewKind != 1 && PreviewKind != 2) box.setCursor(Qt::BlankCursor);
    box.update();
  };
  PaintBox1->OnMouseUp = [](TPaintBox& box, QMouseEvent& e) {
    // RangeMouseUp reports whether a drag was running before the release, which is when the hidden
    // or sizing pointer needs to become the arrow again.
    if (RangeMouseUp(ButtonOf(e.button()))) box.setCursor(Qt::ArrowCursor);
    box.update();
  };
  PaintBox1->OnMouseMove = [this](TPaintBox& box, QMouseEvent& e) {
    const QPoint at = e.position().toPoint();
    // RangeMouseMove both drags the limit and tells which pointer shape fits the spot.
    switch (RangeMouseMove(at.x(), at.y(), PreviewKind)) {
      case rpHidden: box.setCursor(Qt::BlankCursor); break;
      case rpHorizontal: box.setCursor(Qt::SizeHorCursor); break;
      case rpFourWay: box.setCursor(Qt::SizeAllCursor); break;
      case rpVertical: box.setCursor(Qt::SizeVerCursor); break;
      default: box.setCursor(Qt::ArrowCursor); break;
    }
  };

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Button_Ok = NamedControl<QPushButton>("Button_Ok", RootsText(90, "OK"), Panel1);
  Button_Ok->setDefault(true);
  Button_Cancel = NamedControl<QPushButton>("Button_Cancel", RootsText(93, "Cancel"), Panel1);
  Button_Help = NamedControl<QPushButton>("Button_Help", RootsText(80, "Help"), Panel1);
  // Help at the left edge, then Cancel and OK at the right (the platform's order).
  Panel1->setGeometry(0, 0, kDialogWidth, 40);
  Button_Help->setGeometry(20, 6, 80, 28);
  // With width 374, Cancel sits at x 166 and ends at 256, OK starts at 264: an 8-pixel gap and a
  // 20-pixel right margin.
  Button_Cancel->setGeometry(kDialogWidth - 20 - 2 * 90 - 8, 6, 90, 28);
  Button_Ok->setGeometry(kDialogWidth - 20 - 90, 6, 90, 28);
  connect(Button_Ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(Button_Help, &QPushButton::clicked, this, [this] { Button_HelpClick(); });
  setTabOrder(RadioButton_ChooseKey, RadioButton_ChooseTone);

  // RangeMicroGuitar is shared with the tone-range functions; this dialog makes it if none exists
  // and deletes it in its destructor.
  if (!RangeMicroGuitar) RangeMicroGuitar = new tMicroGuitar();
  // The small-picture flag would shift the fretboard's tones by whole octaves.
  RangeMicroGuitar->Small = false;
  RangeMicroGuitar->Transposition = 0;
  // Laid out to the piano picture's width, the width SizePicture gives the fretboard picture.
  RangeMicroGuitar->Layout(0, kRangePianoWidth, 20);
  setFixedWidth(kDialogWidth);
}

TRootsNkeysForm::~TRootsNkeysForm() {
  // RangePaintBox is cleared only while it still points at this box, so the range functions stop
  // repainting a deleted widget.
  if (RangePaintBox == PaintBox1) RangePaintBox = nullptr;
  delete RangeMicroGuitar;
  RangeMicroGuitar = nullptr;
}

void TRootsNkeysForm::Prepare(const tRootsNkeySettings& S, int Kind, int Ex, bool KeysAllowed, bool RootsAllowed,
                              bool PositionOk) {
  // The shared state must be set before SetToneRange, which clamps with MinRangeSpan and with
  // bounds read from the laid-out fretboard.
  RangePaintBox = PaintBox1;
  PreviewKind = Kind;
  ExNo = Ex;
  PositionAllowed = PositionOk;
  // The two limits must stay at least this many semitones apart: 5 for melodic dictation, 11
  // otherwise.
  MinRangeSpan = Ex == ex9MeloDict ? 5 : 11;
  // Starts with no limit being dragged, whatever the last run left.
  RangeDragMark = 0;
  // The fretboard follows the current tuning, which may have changed since.
  RangeMicroGuitar->Small = false;
  RangeMicroGuitar->Transposition = 0;
  RangeMicroGuitar->Layout(0, kRangePianoWidth, 20);
  SetToneRange(S.LowestTone, S.HighestTone, Kind);

  // Key and root buttons take the same stored bit for each k; a set that is not allowed is
  // disabled and left all up.
  for (int k = -6; k <= 5; ++k) {
    const bool on = S.Keys[k + 6] != 0;
    QToolButton* key = KeyButtons[size_t(k + 6)];
    key->setEnabled(KeysAllowed);
    key->setChecked(KeysAllowed && on);
    QToolButton* root = RootButtons[size_t(k + 6)];
    root->setEnabled(RootsAllowed);
    root->setChecked(RootsAllowed && on);
  }
  RadioButton_ChooseKey->setEnabled(KeysAllowed);
  RadioButton_ChooseTone->setEnabled(RootsAllowed);
  RadioButton_ChooseTone->setText(Ex == ex7ChordInv ? RootsText(1754, "Choose bass tones")
                                                    : RootsText(1753, "Choose root tones"));
  ComboBox_KeySelection->setEnabled(KeysAllowed || RootsAllowed);
  ComboBox4->setEnabled(PositionAllowed);
  if (S.ChooseRootTone)
    RadioButton_ChooseTone->setChecked(true);
  else
    RadioButton_ChooseKey->setChecked(true);
  // Applies the checked radio button: shows one button set and enables ComboBox4 only when
  // choosing keys with positions allowed, which may reset it to crRootOfKey before the stored
  // index below is set.
  RadioButton_ChooseKeyClick();
  // A damaged byte selects nothing; Store then keeps the stored value.
  ComboBox_KeySelection->setCurrentIndex(S.KeyCycle < ComboBox_KeySelection->count() ? int(S.KeyCycle) : -1);
  ComboBox4->setCurrentIndex(S.RootPosition < ComboBox4->count() ? int(S.RootPosition) : -1);
  // Done last because the sizes depend on PreviewKind and on the fretboard's height.
  SizePicture();
}

// The picture's height decides the rest: the root group is that height plus 117, HostPanel ends 17
// below it, and Panel1 follows; e.g. for a picture 100 high, HostPanel is 260 + 217 + 17 = 494
// high.
void TRootsNkeysForm::SizePicture() {
  int h;
  if (PreviewKind == 1) {
    PaintBox1->setGeometry(10, 78, kRangePianoWidth, kRangePianoHeight);
    h = kRangePianoHeight;
  } else if (PreviewKind == 2) {
    h = RangeMicroGuitar->Height;
    PaintBox1->setGeometry(10, 78, kRangePianoWidth, h);
  } else {
    PaintBox1->setGeometry(10, 77, kRangeStaffWidth, kRangeStaffHeight);
    h = kRangeStaffHeight;
  }
  GroupBox_ChordRoot->resize(GroupBox_ChordRoot->width(), h + 117);
  const int hostHeight = GroupBox_ChordRoot->y() + GroupBox_ChordRoot->height() + 17;
  HostPanel->setGeometry(0, 0, kDialogWidth, hostHeight);
  Panel1->move(0, hostHeight);
  // The dialog is 4 pixels taller than both panels together, and its height is fixed again for
  // each preview kind.
  setFixedHeight(hostHeight + Panel1->height() + 4);
  PaintBox1->update();
}

void TRootsNkeysForm::Store(tRootsNkeySettings& S) const {
  // Only the visible button set is written back, so the hidden set's choices are dropped on OK.
  const bool keys = RadioButton_ChooseKey->isChecked();
  for (int k = -6; k <= 5; ++k)
    S.Keys[k + 6] = (keys ? KeyButtons : RootButtons)[size_t(k + 6)]->isChecked() ? 1 : 0;
  // An index of -1 (nothing selected) leaves the stored byte as it was.
  if (ComboBox_KeySelection->currentIndex() >= 0) S.KeyCycle = tKeySignCycleV5(ComboBox_KeySelection->currentIndex());
  if (ComboBox4->currentIndex() >= 0) S.RootPosition = tChordRootOptions(ComboBox4->currentIndex());
  S.ChooseRootTone = RadioButton_ChooseTone->isChecked() ? 1 : 0;
  // The limits come from the shared RangeMarks the picture edited, not from a control.
  S.LowestTone = uint8_t(RangeMarks[0].Note.Tone);
  S.HighestTone = uint8_t(RangeMarks[1].Note.Tone);
}

void TRootsNkeysForm::SpeedButton15Click() {
  // Index 6 is K = 0, the button checked when the last one is released.
  if (!AnyDown(KeyButtons)) KeyButtons[6]->setChecked(true);
}

void TRootsNkeysForm::SpeedButton1Click() {
  if (!AnyDown(RootButtons)) RootButtons[6]->setChecked(true);
}

void TRootsNkeysForm::RadioButton_ChooseKeyClick() {
  const bool roots = RadioButton_ChooseTone->isChecked();
  for (QToolButton* b : KeyButtons) b->setVisible(!roots);
  for (QToolButton* b : RootButtons) b->setVisible(roots);
  // Root positions in a key apply only when keys are chosen; whenever the box is disabled it shows
  // crRootOfKey.
  ComboBox4->setEnabled(!roots && PositionAllowed);
  if (!ComboBox4->isEnabled()) ComboBox4->setCurrentIndex(crRootOfKey);
}

void TRootsNkeysForm::Button_HelpClick() { ExSetupHost().ShowHelpContext(kRootsHelp); }

TRootsNkeysForm* RootsNkeysForm() { return g_form.get(); }

void FreeRootsNkeysForm() { g_form.reset(); }

bool EditRootsNKeys(tRootsNkeySettings& Settings, int PreviewKind, int ExNo, bool KeysAllowed, bool RootsAllowed,
                    bool PositionAllowed) {
  // The dialog is made once, under a wait cursor that is restored on both paths; on an exception
  // the error is shown, the form stays null and the next call tries again.
  if (!g_form) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
      g_form = std::make_unique<TRootsNkeysForm>();
      QApplication::restoreOverrideCursor();
    } catch (const std::exception& e) {
      QApplication::restoreOverrideCursor();
      g_form.reset();
      ShowErrorBox(QStringLiteral("error initializing Keys and roots form"), QString::fromUtf8(e.what()));
      return false;
    }
  }
  TRootsNkeysForm& f = *g_form;
  f.Prepare(Settings, PreviewKind, ExNo, KeysAllowed, RootsAllowed, PositionAllowed);
  // On Cancel the settings are left unchanged; both paths clear RangeDragMark so a drag open at
  // closing does not carry into the next run.
  if (RunTutorWindow(f) != QDialog::Accepted) {
    RangeDragMark = 0;
    return false;
  }
  RangeDragMark = 0;
  f.Store(Settings);
  return true;
}
