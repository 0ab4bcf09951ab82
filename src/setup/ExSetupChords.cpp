// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/ExSetupChords.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "audio/Midi.h"
#include "data/DataAxs.h"
#include "data/DialogLayout.h"
#include "data/ExerciseTraits.h"
#include "data/LanguageTexts.h"
#include "setup/Akkprogset.h"
#include "setup/Chrdedit.h"
#include "setup/RootsNkeys.h"
#include "setup/ExSetupKeysTonic.h"
#include "setup/TutorWindows.h"
#include "theory/ChordUtils.h"
#include "theory/NoteUtils.h"
#include "theory/PictureRegistry.h"
#include "theory/ScreenGuitar.h"

namespace {

// Every row is this tall: the delegate's size hint, each item's size hint and the list's grid size
// all use it, so the rows and grid cells stay the same height.
constexpr int kRowHeight = 16;
// The check-box area of a row ends this many pixels from its left edge. Releases and double clicks
// left of it count as clicks on the box, and the row text starts 3 pixels past it.
constexpr int kTextIndent = 22;
// The list background, which is also set as the list palette's base colour. The other colours are
// the selected row's fill, the grey of separators and empty custom rows, and the green of filled
// custom rows.
const QColor kListColour(0xFC, 0xFA, 0xFE);
const QColor kSelectedColour(0x34, 0x70, 0xCC);
const QColor kGrey(0xC0, 0xC0, 0xC0);
const QColor kCustomColour(0x00, 0x80, 0x00);

// The preview sizes: the keyboard picture is 209 x 20 and the staff picture 195 x 42. kMicroItem
// is the side of each square glyph cut from the micro image list.
constexpr int kKeyboardW = 209, kKeyboardH = 20;
constexpr int kStaffW = 195, kStaffH = 42;
constexpr int kMicroItem = 9;
// x of the keyboard marks by pitch class counted from F (F, F sharp, G .. E).
constexpr int kKeyX[12] = {2, 7, 13, 18, 24, 29, 35, 46, 51, 57, 62, 68};

// Glyph indices 0..4 into the micro image list, as DrawItemStaff loads them. kLedger marks an
// entry that is drawn as a line from X to X2 at Y, not as an image.
enum { kGlyphDoubleSharp = 0, kGlyphSharp = 1, kGlyphNatural = 2, kGlyphFlat = 3, kGlyphHead = 4, kLedger = -1 };

// One row of the page's table. ItemCount is the number of list rows, FirstCustom the first 1-based
// row that counts as a custom slot, and Melodic makes PlayItem arpeggiate upwards instead of
// sounding the tones together.
struct tExerciseRow {
  int Exercise;
  tLibraryPart Part;
  int ItemCount;
  int FirstCustom;
  bool Melodic;
};
// The page's table: which part each item exercise lists, its rows and its
// first custom slot (255 = none listed).
constexpr tExerciseRow kExercises[] = {
    {1, lpChordTypes, 120, 28, false}, {2, lpIntervals, 37, 38, true},    {3, lpIntervals, 37, 38, true},
    {7, lpInversions, 120, 27, false}, {8, lpScales, 120, 32, true},      {10, lpProgressions, 120, 1, false},
    {12, lpIntervals, 49, 255, true}};

// A linear search of the table. An exercise that is not in it gives nullptr, and LoadPage and
// SavePage then leave everything unchanged.
const tExerciseRow* ExerciseRow(int exercise) {
  for (const tExerciseRow& r : kExercises)
    if (r.Exercise == exercise) return &r;
  return nullptr;
}

// The text an empty custom row shows. SavePage and EditWithChordEditor compare names with it, so a
// slot still showing it is treated as having no name.
QString EmptySlotText() { return TutorText(510, "(empty)"); }

// Only the first '&' goes: "&Edit..." becomes "Edit..." and "A&&B" becomes "A&B". The text serves
// both as a window title and as a row text.
QString WithoutFirstAmpersand(QString s) {
  const int i = s.indexOf(QLatin1Char('&'));
  if (i >= 0) s.remove(i, 1);
  return s;
}

// Returns a null image when the image list is missing or the lookup throws. DrawItemStaff skips
// null glyphs, so a missing picture leaves marks out instead of stopping the drawing.
QImage MicroGlyph(int index) {
  if (!Pictures::Exists(QStringLiteral("ImageList_Micro"))) return {};
  try {
    return Pictures::ListItem(QStringLiteral("ImageList_Micro"), index, QSize(kMicroItem, kMicroItem));
  } catch (const std::exception&) {
    return {};
  }
}

// The rows of the check list, drawn as the page wants them.
class TItemDelegate final : public QStyledItemDelegate {
 public:
  // The page is not owned. It is asked for each row's text colour, with the 1-based row number.
  TItemDelegate(TChordOps* page, QObject* parent) : QStyledItemDelegate(parent), page_(page) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Row numbers on the page are 1-based, while model rows are 0-based.
    const int n = index.row() + 1;
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    p->save();
    p->fillRect(r, selected ? kSelectedColour : kListColour);
    p->setPen(kGrey);
    // The grey separator under each row stops one pixel short of the row's right edge.
    p->drawLine(r.left(), r.bottom(), r.right() - 1, r.bottom());
    const auto* view = qobject_cast<const QListWidget*>(option.widget);
    // A vertical separator is drawn only where the row ends more than 20 pixels inside the
    // viewport. A row that reaches the viewport's right edge gets none.
    if (view && view->viewport()->width() - 20 > r.right()) p->drawLine(r.right(), r.top(), r.right(), r.bottom());
    // The check box.
    QStyleOptionViewItem check = option;
    initStyleOption(&check, index);
    QStyleOptionButton box;
    // The 13 x 13 box sits 4 pixels in from the left and is centred vertically: in a 16-pixel row
    // it starts (16 - 13) / 2 = 1 pixel down.
    box.rect = QRect(r.left() + 4, r.top() + (r.height() - 13) / 2, 13, 13);
    // Only on and off are drawn: any check state other than Checked shows as off.
    box.state = QStyle::State_Enabled | (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On
                                                                                                  : QStyle::State_Off);
    // Without a widget in the option, the application's style draws the box.
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, option.widget);
    // The text.
    p->setPen(page_->RowTextColour(n, selected));
    p->setFont(option.font);
    // The text starts kTextIndent + 3 = 25 pixels right of the row's left edge, clear of the box.
    const QRect text(r.left() + kTextIndent + 3, r.top(), r.width() - kTextIndent - 3, r.height());
    p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, index.data(Qt::DisplayRole).toString());
    p->restore();
  }
  // The width here does not matter for the layout: the list's grid size, set in FitToSize, decides
  // each cell.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(100, kRowHeight); }
  // Returning true tells the view the event is handled. Only a toggle or a double click in the box
  // area does that.
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    // A click in the check box area or Space toggles the tick.
    bool toggle = false;
    if (event->type() == QEvent::MouseButtonRelease) {
      auto* m = static_cast<QMouseEvent*>(event);
      // Only a left-button release inside the box area toggles. Releases over the text just select
      // the row, as the view does by default.
      toggle = m->button() == Qt::LeftButton && m->position().x() < option.rect.left() + kTextIndent;
    } else if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // Space or Select toggles the tick of the current row from the keyboard.
      toggle = key == Qt::Key_Space || key == Qt::Key_Select;
    } else if (event->type() == QEvent::MouseButtonDblClick) {
      // A double click never toggles. Inside the box area it is reported as handled, elsewhere it
      // is left to the view.
      auto* m = static_cast<QMouseEvent*>(event);
      return m->position().x() < option.rect.left() + kTextIndent;  // no edit on the box
    }
    if (!toggle) return false;
    const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // The tick flips, and the model's answer becomes the event's result.
    return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
  }

 private:
  TChordOps* page_;
};

// The paint box of the preview.
class TPreviewBox final : public QWidget {
 public:
  // All painting goes to the given function; the page passes its PaintPreview.
  TPreviewBox(QWidget* parent, std::function<void(QPainter&)> paint) : QWidget(parent), paint_(std::move(paint)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paint_(p);
  }

 private:
  std::function<void(QPainter&)> paint_;
};

}  // namespace

// The page's pictures live in this static library, the micro glyphs in the
// exercises' one: make sure the linker keeps both.
static void InitItemPictures() {
  // Q_INIT_RESOURCE cannot be used inside a namespace, so this function stands outside the
  // anonymous one.
  Q_INIT_RESOURCE(items);
  Q_INIT_RESOURCE(rhythm);
}

// ---------------------------------------------------------------------------
// Previews

bool KeyboardMark(int tone, int& x, int& y) {
  // Only the 32 keys from 53 to 84 have a place on the picture. Any other pitch gets no mark and
  // the function returns false.
  if (tone < 53 || tone > 84) return false;
  // The pitch class counted from 53, which kKeyX takes as F.
  const int p = (tone - 53) % 12;
  // Each octave of the picture is 77 pixels wide. For example, tone 60 gives octave 0 and class 7,
  // so x = 35, and tone 65 gives octave 1 and class 0, so x = 77 + 2 = 79.
  x = 77 * ((tone - 53) / 12) + kKeyX[p];
  // Black keys are marked near the top of the picture (y 5), white keys lower down (y 13).
  y = IsBlackKey(tone) ? 5 : 13;
  return true;
}

// The keyboard image is drawn first, then a green dot of 6 x 6 pixels for each tone in range.
// Tones outside 53..84 are skipped without a mark.
void PaintKeyboardPreview(QPainter& p, const QImage& keyboard, const tBasicNote* tones, int count) {
  p.drawImage(0, 0, keyboard);
  p.save();
  // Antialiasing is off so the small dots are drawn without blended edges.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QColor(0x00, 0x80, 0x00));
  p.setBrush(QColor(0x00, 0xFF, 0x00));
  for (int i = 0; i < count; ++i) {
    int x = 0, y = 0;
    if (KeyboardMark(tones[i].Tone, x, y)) p.drawEllipse(QRect(x, y, 6, 6));
  }
  p.restore();
}

// Lays out a staff picture as a list of positioned glyphs: note heads, accidentals and ledger
// lines. A chord stacks all its heads at one x, while a scale steps to the right. DrawItemStaff
// only draws the result, so the layout can be checked without painting.
std::vector<tStaffGlyph> ItemStaffGlyphs(const tBasicNote* tones, int count, bool scale, int left, int top,
                                         int right) {
  std::vector<tStaffGlyph> out;
  const int refY = top + 12;
  // Chords start 10 pixels further right than scales, leaving room for accidental columns to the
  // left of the heads.
  int x = left + 25 + (scale ? 0 : 10);
  int spacing = 22;
  // A long scale is squeezed to fit. For example, with 150 pixels left and 8 tones, 176 > 150, so
  // the spacing becomes 150 / 9 = 16; it always stays between 12 and 22.
  if (scale && count * 22 > right - x) spacing = std::max(12, std::min(22, (right - x) / (count + 1)));

  // What was drawn for earlier tones. Column is the accidental's column (0 nearest the head), and
  // Shifted tells whether the head was moved right.
  struct tDrawn {
    bool Shown = false;
    int Tone = 0, Y = 0, Column = -1;  // -1: no accidental
    bool Shifted = false;
  };
  std::vector<tDrawn> drawn;
  // An accidental memory per written pitch, as within a bar. Only scales change it, so within a
  // chord it always stays clear.
  std::array<bool, 128> raised{}, lowered{};
  // Starts outside any pitch, so the first tone never counts as a repeat.
  int previousTone = -1000;

  for (int i = 0; i < count; ++i) {
    const int t = tones[i].Tone;
    const int s = tones[i].Spelling;
    // What the picture cannot show is left out: above its top C, tones
    // without a place on the staff, and spellings the glyphs do not have.
    if (t > 84 || t < 24 || s < -2 || s > 2) continue;
    // The tone plus its spelling selects a letter through the flat-spelling table. w then becomes
    // the natural pitch of that letter in w's octave, so a = t - w is the accidental in semitones:
    // 1 sharp, -1 flat, ±2 double.
    int w = t + s;
    const int letter = FlatSpelling[size_t(FloorMod(w, 12))].Letter;
    w = (w / 12) * 12 + LetterPitch[size_t(letter)];
    const int a = t - w;
    // Each letter step is 2 pixels and each octave 14 pixels. For example, with refY 12, octave 6
    // (w 72..83) and letter 0, y = (24 + 40) / 2 - 14 - 0 = 18.
    const int y = (2 * refY + 4 * (10 - 7 * (w / 12 - 6))) / 2 - 14 - 2 * letter;

    // Chord heads: a second (or the fourth of a suspended chord) goes right.
    int shift = 0;
    if (!scale && !drawn.empty()) {
      const tDrawn& prev = drawn.back();
      // A head is moved only when the previous one was not, so the heads of a cluster alternate
      // instead of all moving right.
      if (!prev.Shifted) {
        // Heads less than 4 pixels apart are on adjacent letters (2 pixels per letter) or on the
        // same letter.
        const bool second = std::abs(prev.Y - y) < 4;
        bool suspended = false;
        // A suspended fourth: this tone is 5 semitones above the first, there are more than two
        // tones, and the next tone is 2 semitones higher. For example, in 60, 65, 67 the 65 moves
        // right.
        if (!second && t - tones[0].Tone == 5 && count > 2 && i < count - 1) suspended = tones[i + 1].Tone - t == 2;
        if (second || suspended) shift = 5;
      }
    }

    // Ledger lines.
    if (w >= 80) {
      const int lines = (7 * ((w - 72) / 12) + letter - 3) / 2;
      // Each ledger line spans from x - 2 to x + 7, moved with its head.
      for (int k = 1; k <= lines; ++k) out.push_back({kLedger, x - 2 + shift, refY - 4 * k, x + 7 + shift});
    } else if (w <= 60) {
      // Ledger lines below the staff for written pitches up to 60, counted down from refY + 20.
      const int lines = (16 - letter - 7 * ((w - 36) / 12)) / 2;
      for (int k = 1; k <= lines; ++k) out.push_back({kLedger, x - 2 + shift, refY + 4 * (k + 4), x + 7 + shift});
    }
    // The head image is placed 2 pixels above the computed y.
    out.push_back({kGlyphHead, x + shift, y - 2, 0});

    // Which accidental, if any.
    int glyph = -100;  // none
    bool naturalFirst = false;
    // The written pitch clamped to 0..127 so it can index the memory arrays.
    const int wi = std::clamp(w, 0, 127);
    // Some accidental from an earlier scale tone is still in force on this written pitch.
    const bool remembered = raised[size_t(wi)] || lowered[size_t(wi)];
    // For a scale, a repeated sign is dropped and an opposite sign gets a natural before it. The
    // memory then holds the new sign.
    if (a == 1 || a == -1) {
      const bool sharp = a == 1;
      glyph = sharp ? kGlyphSharp : kGlyphFlat;
      if (scale) {
        if (sharp ? raised[size_t(wi)] : lowered[size_t(wi)]) glyph = -100;  // said already
        else if (sharp ? lowered[size_t(wi)] : raised[size_t(wi)]) naturalFirst = true;
        raised[size_t(wi)] = sharp;
        lowered[size_t(wi)] = !sharp;
      }
    } else if (a == 2 || a == -2) {
      // A double flat uses the flat glyph and has a second flat added beside it further down.
      // Double accidentals leave the memory untouched.
      glyph = a == 2 ? kGlyphDoubleSharp : kGlyphFlat;
    } else if (scale && remembered) {
      glyph = kGlyphNatural;
      raised[size_t(wi)] = lowered[size_t(wi)] = false;
    }
    // The same sound again needs no sign unless the memory says otherwise.
    if (!remembered && t == previousTone) {
      glyph = -100;
      naturalFirst = false;
    }

    tDrawn d;
    d.Shown = true;
    d.Tone = t;
    d.Y = y;
    d.Shifted = shift != 0;
    if (glyph != -100) {
      // In a chord, an accidental less than 12 pixels from the last earlier sign, whether on the
      // previous tone or the one before it, moves one column left, up to column 2. For example, a
      // previous column of 0 and a distance of 6 pixels give column 1, 5 pixels further left.
      int column = 0;
      if (!scale && !drawn.empty()) {
        const tDrawn& prev = drawn.back();
        if (prev.Column >= 0) {
          if (std::abs(prev.Y - y) < 12 && prev.Column < 2) column = prev.Column + 1;
        } else if (drawn.size() >= 2) {
          const tDrawn& before = drawn[drawn.size() - 2];
          if (before.Column >= 0 && std::abs(before.Y - y) < 12 && before.Column < 2) column = before.Column + 1;
        }
      }
      d.Column = column;
      const int cx = x - 5 * column;
      // The natural that cancels an opposite sign goes 11 pixels left of the column, before the
      // new sign.
      if (naturalFirst) out.push_back({kGlyphNatural, cx - 11, y - 6, 0});
      switch (glyph) {
        case kGlyphSharp: out.push_back({kGlyphSharp, cx - 6, y - 6, 0}); break;
        case kGlyphDoubleSharp: out.push_back({kGlyphDoubleSharp, cx - 6, y - 2, 0}); break;
        case kGlyphNatural: out.push_back({kGlyphNatural, cx - 6, y - 6, 0}); break;
        case kGlyphFlat:
          out.push_back({kGlyphFlat, cx - 5, y - 5, 0});
          // The second flat of a double flat sits 4 pixels left of the first.
          if (a == -2) out.push_back({kGlyphFlat, cx - 9, y - 5, 0});
          break;
        default: break;
      }
    }
    drawn.push_back(d);
    previousTone = t;
    // Only scales move on; every head of a chord shares one x.
    if (scale) x += spacing;
  }
  return out;
}

// The staff image is drawn when it exists, then every glyph whose image loaded. Ledger lines are
// drawn as black lines.
void DrawItemStaff(QPainter& p, const QRect& rect, const tBasicNote* tones, int count, bool scale) {
  if (Pictures::Exists(QStringLiteral("StaffPicture195x42")))
    p.drawImage(rect.topLeft(), Pictures::Get(QStringLiteral("StaffPicture195x42")));
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  std::array<QImage, 5> glyphs;
  // The five glyphs are loaded on each paint, in the order of the glyph indices.
  for (int i = 0; i < 5; ++i) glyphs[size_t(i)] = MicroGlyph(i);
  for (const tStaffGlyph& g : ItemStaffGlyphs(tones, count, scale, rect.left(), rect.top(), rect.right())) {
    if (g.Glyph == kLedger) {
      p.setPen(Qt::black);
      p.drawLine(g.X, g.Y, g.X2, g.Y);
    } else if (!glyphs[size_t(g.Glyph)].isNull()) {
      p.drawImage(g.X, g.Y, glyphs[size_t(g.Glyph)]);
    }
  }
  p.restore();
}

// ---------------------------------------------------------------------------
// Creation

TChordOps::TChordOps(QWidget* parent) : QWidget(parent), guitar_(std::make_unique<tMicroGuitar>()) {
  setObjectName(QStringLiteral("ChordOps"));
  // A function-local static, so the resources are registered on the first construction only.
  static const bool pictures = (InitItemPictures(), true);
  (void)pictures;
  // Every control sits on this panel. It can be moved into another widget, which is why FitToHost,
  // SetPreviewMode, the event filter and the destructor check its parent.
  HostPanel_ = new QWidget(this);
  HostPanel_->setObjectName(QStringLiteral("HostPanel"));

  GroupBox_Items = NamedControl<QGroupBox>("GroupBox_Items", TutorText(308, "Items to Practise"), HostPanel_);
  CheckListBox_Items = new QListWidget(GroupBox_Items);
  CheckListBox_Items->setObjectName(QStringLiteral("CheckListBox_Items"));
  // The delegate is parented to the list and goes with it.
  CheckListBox_Items->setItemDelegate(new TItemDelegate(this, CheckListBox_Items));
  // Top-to-bottom flow with wrapping makes the rows fill columns. FitToSize switches wrapping off
  // when there is one column.
  CheckListBox_Items->setFlow(QListView::TopToBottom);
  CheckListBox_Items->setWrapping(true);
  CheckListBox_Items->setResizeMode(QListView::Adjust);
  CheckListBox_Items->setUniformItemSizes(true);
  CheckListBox_Items->setSpacing(0);
  // Row texts cannot be edited in place. Double clicks reach the itemDoubleClicked handler
  // instead.
  CheckListBox_Items->setEditTriggers(QAbstractItemView::NoEditTriggers);
  CheckListBox_Items->setContextMenuPolicy(Qt::CustomContextMenu);
  QPalette pal = CheckListBox_Items->palette();
  pal.setColor(QPalette::Base, kListColour);
  CheckListBox_Items->setPalette(pal);
  // The viewport's resizes reach eventFilter, which redoes the layout.
  CheckListBox_Items->viewport()->installEventFilter(this);
  // A change of row refreshes the actions and the preview.
  connect(CheckListBox_Items, &QListWidget::currentRowChanged, this, [this] { CheckListBox_ItemsClick(); });
  // The preview stays beside its row while the list scrolls.
  for (QScrollBar* bar : {CheckListBox_Items->verticalScrollBar(), CheckListBox_Items->horizontalScrollBar()})
    connect(bar, &QScrollBar::valueChanged, this, [this] { PlacePreview(); });
  // A double click opens an editor only on a custom slot; the list row is turned into the page's
  // 1-based number.
  connect(CheckListBox_Items, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    const int n = CheckListBox_Items->row(item) + 1;
    if (IsCustomSlot(n)) EditItem(n);
  });

  // The preview: a white panel beside the selected row.
  PreviewPanel = new QWidget(CheckListBox_Items->viewport());
  PreviewPanel->setObjectName(QStringLiteral("PreviewPanel"));
  PreviewPanel->setAutoFillBackground(true);
  QPalette white = PreviewPanel->palette();
  white.setColor(QPalette::Window, Qt::white);
  PreviewPanel->setPalette(white);
  PreviewPanel->hide();
  // The box paints through PaintPreview and takes no mouse input itself.
  PreviewBox = new TPreviewBox(PreviewPanel, [this](QPainter& p) { PaintPreview(p); });
  PreviewBox->setObjectName(QStringLiteral("PreviewBox"));
  PreviewBox->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* fill = new QVBoxLayout(PreviewPanel);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(PreviewBox);

  // The right-hand column scrolls when the window is too low for all of it
  // (an 800 x 600 screen): every option stays reachable.
  ScrollBox_Options = new QScrollArea(HostPanel_);
  ScrollBox_Options->setObjectName(QStringLiteral("ScrollBox_Options"));
  ScrollBox_Options->setFrameShape(QFrame::NoFrame);
  ScrollBox_Options->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll area does not size its panel; FitToSize resizes Panel_Options to the height of its
  // content.
  ScrollBox_Options->setWidgetResizable(false);
  ScrollBox_Options->viewport()->setAutoFillBackground(false);
  Panel_Options = new QWidget;
  Panel_Options->setObjectName(QStringLiteral("Panel_Options"));
  Panel_Options->setAutoFillBackground(false);
  ScrollBox_Options->setWidget(Panel_Options);
  QWidget* column = Panel_Options;

  // Play style.
  GroupBox_Playing = NamedControl<QGroupBox>("GroupBox_Playing", TutorText(340, "Play Style"), column);
  GroupBox_Playing->setToolTip(TutorText(360, "How the question is played"));
  auto* playing = new QVBoxLayout(GroupBox_Playing);
  Checkbox_Play_Simultan =
      NamedControl<QCheckBox>("Checkbox_Play_Simultan", TutorText(345, "Harmonic"), GroupBox_Playing);
  Checkbox_Play_MeloUp =
      NamedControl<QCheckBox>("Checkbox_Play_MeloUp", TutorText(350, "Melodic, Ascending"), GroupBox_Playing);
  Checkbox_Play_MeloDown =
      NamedControl<QCheckBox>("Checkbox_Play_MeloDown", TutorText(355, "Melodic, Descending"), GroupBox_Playing);
  for (QCheckBox* c : {Checkbox_Play_Simultan, Checkbox_Play_MeloUp, Checkbox_Play_MeloDown}) playing->addWidget(c);

  // Keys and root movement.
  Keys = MakeKeyMovementGroup(column);
  Keys.Connect(
      this, [this] { RadioButton_AdvancedRootClick(); }, [this] { Button_AdvancedEditClick(); });

  // Options.
  GroupBox_Options = NamedControl<QGroupBox>("GroupBox_Options", TutorText(63, "Options"), column);
  auto* options = new QGridLayout(GroupBox_Options);
  Tonic = MakeTonicControls(GroupBox_Options, "CheckBox_PlayTonic");
  int row = 0;
  options->addWidget(Tonic.Play, row++, 0, 1, 2);
  for (QRadioButton* r : {Tonic.RootTones, Tonic.RootChord, Tonic.Cadence}) options->addWidget(r, row++, 0, 1, 2);
  // Two captions for the same box; LoadPage shows the interval one for exercise 3 and the chord
  // one otherwise.
  DeepRootCaption10 = TutorText(2100, "Add a low root to every chord");
  DeepRootCaption3 = TutorText(760, "Add a low root to the intervals");
  CheckBox_AddDeepRoot = NamedControl<QCheckBox>("CheckBox_AddDeepRoot", DeepRootCaption10, GroupBox_Options);
  CheckBox_Remove5th =
      NamedControl<QCheckBox>("CheckBox_Remove5th", TutorText(2102, "Leave out the fifth"), GroupBox_Options);
  options->addWidget(CheckBox_AddDeepRoot, row++, 0, 1, 2);
  options->addWidget(CheckBox_Remove5th, row++, 0, 1, 2);
  Label3 = new QLabel(TutorText(361, "Voicing") + QLatin1Char(':'), GroupBox_Options);
  Label3->setObjectName(QStringLiteral("Label3"));
  ComboBox_Inversions = new QComboBox(GroupBox_Options);
  ComboBox_Inversions->setObjectName(QStringLiteral("ComboBox_Inversions"));
  Label3->setBuddy(ComboBox_Inversions);
  options->addWidget(Label3, row++, 0, 1, 2);
  options->addWidget(ComboBox_Inversions, row++, 0, 1, 2);
  connect(Tonic.Play, &QCheckBox::clicked, this, [this] { CheckBox_PlayTonicClick(); });

  // Kept hidden; FitToSize counts its 24 pixels only when it is shown.
  Button_Permissions = new QPushButton(column);
  Button_Permissions->setObjectName(QStringLiteral("Button_Permissions"));
  Button_Permissions->hide();

  // Actions and the popup menu.
  auto makeAction = [this](const char* name, const QString& text) {
    auto* a = new QAction(text, this);
    a->setObjectName(QLatin1String(name));
    a->setEnabled(false);
    return a;
  };
  Action_Chord_Play = makeAction("Action_Chord_Play", TutorText(314, "Play"));
  Action_Chord_New = makeAction("Action_Chord_New", TutorText(521, "New Custom Chord or Progression"));
  Action_Chord_Edit = makeAction("Action_Chord_Edit", TutorText(315, "Edit") + QStringLiteral("..."));
  Action_Chord_Delete = makeAction("Action_Chord_Delete", TutorText(316, "Delete"));
  connect(Action_Chord_Play, &QAction::triggered, this, [this] { Action_Chord_PlayExecute(); });
  connect(Action_Chord_New, &QAction::triggered, this, [this] { Action_Chord_NewExecute(); });
  connect(Action_Chord_Edit, &QAction::triggered, this, [this] { Action_Chord_EditExecute(); });
  connect(Action_Chord_Delete, &QAction::triggered, this, [this] { Action_Chord_DeleteExecute(); });
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  PopupMenu1->addActions({Action_Chord_Play, Action_Chord_New, Action_Chord_Edit, Action_Chord_Delete});
  // A right click on a row selects it first, so the menu acts on that row. A click on empty space
  // keeps the current selection.
  connect(CheckListBox_Items, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (QListWidgetItem* item = CheckListBox_Items->itemAt(at)) CheckListBox_Items->setCurrentItem(item);
    PopupMenu1->popup(CheckListBox_Items->viewport()->mapToGlobal(at));
  });

  // With empty captions, EditWithChordEditor leaves the editor's own labels as they are.
  NameCaption.clear();
  StructureCaption.clear();
  resize(781, 569);
  // The first layout uses 796 x 545. That is the narrowest width FitToSize still treats as wide,
  // so the panel gets its full 800 pixels.
  FitToSize(796, 545);
}

// Once the panel has been moved into another widget, this page no longer deletes it as a child, so
// it is deleted here. While it is still a child, Qt deletes it.
TChordOps::~TChordOps() {
  // The panel may still sit in the set-up window; it goes with the page.
  if (HostPanel_ && HostPanel_->parentWidget() != this) delete HostPanel_;
}

QWidget* TChordOps::FirstControl() { return CheckListBox_Items; }

void TChordOps::BindWindowActions(const tExSetupWindowActions& w) {
  // The popup menu begins with the window's select, deselect and
  // show-tones entries.
  if (w.SelectAll && w.DeselectAll && w.ShowToneDef) {
    QAction* first = PopupMenu1->actions().value(0);
    PopupMenu1->insertActions(first, {w.SelectAll, w.DeselectAll, w.ShowToneDef});
    PopupMenu1->insertSeparator(first);
  }
  // The Chords menu's entries run the page's actions and follow their state.
  windowActions_ = {w.New, w.Play, w.Edit, w.Delete};
  const std::array<QAction*, 4> own = {Action_Chord_New, Action_Chord_Play, Action_Chord_Edit, Action_Chord_Delete};
  for (size_t k = 0; k < 4; ++k) {
    QAction* windowAction = windowActions_[k];
    QAction* ownAction = own[k];
    if (!windowAction) continue;
    // A window entry triggers the page's action only while that action is enabled. The
    // connection's context is the page action, so it ends when that action is destroyed.
    connect(windowAction, &QAction::triggered, ownAction, [ownAction] {
      if (ownAction->isEnabled()) ownAction->trigger();
    });
    // The window entry starts with the page action's current state; later changes come from
    // UpdateItemActions.
    windowAction->setEnabled(ownAction->isEnabled());
  }
}

// ---------------------------------------------------------------------------
// Loading and saving

void TChordOps::LoadPage(int exercise, int previewKind, bool tutorEdit, const tChordExSetupV5& r,
                         const TToneDataV5& library) {
  const tExerciseRow* row = ExerciseRow(exercise);
  // An exercise not in the table loads nothing and leaves the page as it was.
  if (!row) return;
  ExNo = exercise;
  TutorEdit = tutorEdit;
  PreviewKind = uint8_t(previewKind);

  // The copy of the library part.
  TToneDataV5& lib = const_cast<TToneDataV5&>(library);  // read only: the accessors are not const
  // Names may be null for a part without names; WorkNames then stay empty.
  const tBasicChord* defs = lib.Defs(row->Part);
  const uint8_t* counts = lib.Counts(row->Part);
  const tString51* names = lib.Names(row->Part);
  // The work copies are cleared first, so rows the part does not fill stay empty.
  WorkItems.fill({});
  WorkNumSel.fill(0);
  WorkNames.fill({});
  // Exercise 12 lists 49 rows built from 25 definitions. Rows 1..25 take definitions 1..25, and
  // rows 26..49 take definitions 2..25 again: row 26 gets index 1. No names are copied, because
  // UpdateRow names these rows from the interval names.
  if (exercise == ex12IntvSing) {
    for (int n = 1; n <= 25; ++n) {
      WorkItems[size_t(n - 1)] = defs[n - 1];
      WorkNumSel[size_t(n - 1)] = counts[n - 1];
    }
    for (int n = 26; n <= 49; ++n) {
      WorkItems[size_t(n - 1)] = defs[n - 25];
      WorkNumSel[size_t(n - 1)] = counts[n - 25];
    }
  } else {
    for (int n = 1; n <= 120; ++n) {
      WorkItems[size_t(n - 1)] = defs[n - 1];
      WorkNumSel[size_t(n - 1)] = counts[n - 1];
      if (names) WorkNames[size_t(n - 1)] = names[n - 1];
    }
  }
  // The chord types are copied whole; progression editing and playing use this copy, so unsaved
  // edits are heard.
  WorkChordTypes = library.ChordTypes;
  for (int k = 1; k <= 37; ++k) IntervalNames[size_t(k - 1)] = library.Intervals.Names[k - 1];
  // Cleared on load and set only by editing or deleting an item; SavePage writes the library back
  // only when it is set.
  LibraryChanged = false;

  const tExerciseTraits& traits = ExTraits(exercise);
  Checkbox_Play_Simultan->setEnabled(traits.PlaysSimultaneous);
  Checkbox_Play_MeloUp->setEnabled(traits.SetupPlaysMelodic);
  Checkbox_Play_MeloDown->setEnabled(traits.SetupPlaysMelodic);
  Tonic.Play->setEnabled(traits.PlaysTonic);
  CheckBox_AddDeepRoot->setEnabled(traits.AddsDeepRoot);
  CheckBox_Remove5th->setEnabled(exercise == ex10ChordProg);
  ComboBox_Inversions->setEnabled(traits.ChoosesVoicing);
  // The label is enabled exactly when the combo box is.
  Label3->setEnabled(ComboBox_Inversions->isEnabled());

  ItemCount = row->ItemCount;
  FirstCustomItem = row->FirstCustom;
  PlayMelodic = row->Melodic;

  // Common fields.
  Checkbox_Play_Simultan->setChecked(r.PlayStyle[0] != 0);
  Checkbox_Play_MeloUp->setChecked(r.PlayStyle[1] != 0);
  Checkbox_Play_MeloDown->setChecked(r.PlayStyle[2] != 0);
  // Permissions are kept as loaded and written back unchanged by SavePage.
  WorkPermissions = r.Permissions;
  Tonic.Load(r.TonicOptions);
  WorkRootsNKeys = r.RootsNkeys;
  Keys.Load(r.RangeAndRoot);
  CheckBox_AddDeepRoot->setText(exercise == ex3IntvComp ? DeepRootCaption3 : DeepRootCaption10);
  // The rows must exist before they can be ticked. r.Items is 0-based for rows 1..ItemCount.
  RebuildList();
  for (int n = 1; n <= ItemCount; ++n) SetRowChecked(n, r.Items[n - 1] != 0);

  // The exercise's own fields.
  ComboBox_Inversions->clear();
  if (exercise == ex1ChordID) {
    ComboBox_Inversions->addItems(
        {TutorText(366, "Root position"), TutorText(367, "Closed voicing"), TutorText(368, "Open voicing")});
    ComboBox_Inversions->setCurrentIndex(std::min<int>(r.ChordVoicing, 2));
  } else if (exercise == ex10ChordProg) {
    ComboBox_Inversions->addItems({TutorText(362, "All chords in root position"),
                                   TutorText(363, "Last chord in root position"), TutorText(364, "Random inversions")});
    ComboBox_Inversions->setCurrentIndex(std::min<int>(r.ProgVoicing, 2));
  }
  if (exercise == ex3IntvComp) CheckBox_AddDeepRoot->setChecked(r.ExtraOption != 0);
  if (exercise == ex10ChordProg) {
    CheckBox_AddDeepRoot->setChecked(r.AddBassRoot != 0);
    CheckBox_Remove5th->setChecked(r.Remove5thInDom7 != 0);
  }
  if (exercise == ex12IntvSing)
    for (QCheckBox* c : {Checkbox_Play_Simultan, Checkbox_Play_MeloUp, Checkbox_Play_MeloDown}) c->setChecked(false);

  // Disabled options are unticked, so SavePage never stores one the exercise cannot use.
  for (QCheckBox* c : {CheckBox_AddDeepRoot, Tonic.Play, Checkbox_Play_Simultan, Checkbox_Play_MeloUp,
                       Checkbox_Play_MeloDown, CheckBox_Remove5th})
    if (!c->isEnabled()) c->setChecked(false);
  // The dependent controls are brought up to date with the loaded values.
  CheckBox_PlayTonicClick();
  RadioButton_AdvancedRootClick();

  // The first ticked row is selected (none ticked: the first row).
  int first = 1;
  for (int n = 1; n <= ItemCount; ++n)
    if (RowChecked(n)) {
      first = n;
      break;
    }
  SelectRow(first);
  // Called directly so the actions and the preview refresh even if selecting did not change the
  // current row and no signal fired.
  CheckListBox_ItemsClick();
}

bool TChordOps::SavePage(int exercise, tChordExSetupV5& r, TToneDataV5& library) {
  const tExerciseRow* row = ExerciseRow(exercise);
  // Saving an exercise other than the loaded one writes nothing and reports no change.
  if (!row || exercise != ExNo) return false;
  // Taken before anything else, and returned at the end: whether this page changed the library.
  const bool changed = LibraryChanged;

  // Never an exercise without an item: empty rows go, and with nothing
  // ticked the first row that has an item is ticked.
  int ticked = 0;
  // Every empty row loses its tick.
  for (int n = 1; n <= ItemCount; ++n) {
    if (IsEmptyItem(n)) SetRowChecked(n, false);
    if (RowChecked(n)) ++ticked;
  }
  // With nothing ticked, the first row with an item is ticked. If every row is empty, row 1 is
  // ticked anyway.
  if (ticked == 0) {
    int first = 1;
    for (int n = 1; n <= ItemCount; ++n)
      if (!IsEmptyItem(n)) {
        first = n;
        break;
      }
    SetRowChecked(first, true);
  }

  // Common fields.
  for (int n = 1; n <= ItemCount; ++n) r.Items[n - 1] = RowChecked(n) ? 1 : 0;
  r.PlayStyle[0] = Checkbox_Play_Simultan->isChecked();
  r.PlayStyle[1] = Checkbox_Play_MeloUp->isChecked();
  r.PlayStyle[2] = Checkbox_Play_MeloDown->isChecked();
  r.Permissions = WorkPermissions;  // carried as loaded
  r.RangeAndRoot = Keys.Stored();
  r.RootsNkeys = WorkRootsNKeys;
  r.TonicOptions = Tonic.Stored();

  switch (exercise) {
    // currentIndex is -1 for an empty combo box, so the value is kept at 0 or above.
    case ex1ChordID: r.ChordVoicing = tChordVoicingV5(std::max(0, ComboBox_Inversions->currentIndex())); break;
    case ex3IntvComp: r.ExtraOption = CheckBox_AddDeepRoot->isChecked(); break;
    // Exercise 8 never stores the harmonic play style.
    case ex8ScaleID: r.PlayStyle[0] = 0; break;
    case ex10ChordProg:
      r.ProgVoicing = tChordProgVoicingV5(std::max(0, ComboBox_Inversions->currentIndex()));
      r.AddBassRoot = CheckBox_AddDeepRoot->isChecked();
      r.Remove5thInDom7 = CheckBox_Remove5th->isChecked();
      break;
    default: break;
  }

  // The library part, only when edited here (exercise 12 lists copies and
  // never writes back).
  if (LibraryChanged && exercise != ex12IntvSing) {
    tBasicChord* defs = library.Defs(row->Part);
    uint8_t* counts = library.Counts(row->Part);
    if (tString51* names = library.Names(row->Part)) {
      // Names are written only for custom rows, from FirstCustomItem (at least 1) up to ItemCount
      // and no further than 120; built-in names stay. A slot without tones, or still named by the
      // placeholder, is stored with an empty name.
      for (int n = std::max(1, FirstCustomItem); n <= ItemCount && n <= 120; ++n) {
        tString51 name = WorkNames[size_t(n - 1)];
        if (WorkNumSel[size_t(n - 1)] == 0 || QString::fromStdString(name.Str()) == EmptySlotText()) name.Assign("");
        names[n - 1] = name;
      }
    }
    // All 120 definitions and counts are written, the built-in ones as they were loaded.
    for (int n = 1; n <= 120; ++n) {
      defs[n - 1] = WorkItems[size_t(n - 1)];
      counts[n - 1] = WorkNumSel[size_t(n - 1)];
    }
  }
  return changed;
}

void TChordOps::LoadPage(int exercise, const tExerciseSetupV5& setup, const TToneDataV5& library, int instrument) {
  // When the setup has no chord part for this exercise, nothing loads. The instrument becomes the
  // preview kind, and the tutor-edit flag is false.
  if (const tChordExSetupV5* r = setup.ChordSetup(exercise)) LoadPage(exercise, instrument, false, *r, library);
}

bool TChordOps::SavePage(int exercise, tExerciseSetupV5& setup, TToneDataV5& library) {
  if (tChordExSetupV5* r = setup.ChordSetup(exercise)) return SavePage(exercise, *r, library);
  return false;
}

// ---------------------------------------------------------------------------
// The list

void TChordOps::RebuildList() {
  // Signals are blocked so that clearing and refilling fire no row changes while the list is
  // incomplete.
  CheckListBox_Items->blockSignals(true);
  CheckListBox_Items->clear();
  for (int n = 1; n <= ItemCount; ++n) {
    // The item is appended to the list, so row n - 1 exists when UpdateRow(n) runs.
    auto* item = new QListWidgetItem(CheckListBox_Items);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    item->setSizeHint(QSize(100, kRowHeight));
    UpdateRow(n);
  }
  CheckListBox_Items->blockSignals(false);
  // The layout is redone only when the panel sits in another widget; with nullptr, FitToHost does
  // nothing.
  FitToHost(HostPanel_->parentWidget() == this ? nullptr : HostPanel_->parentWidget());
}

void TChordOps::UpdateRow(int n) {
  QListWidgetItem* item = CheckListBox_Items->item(n - 1);
  if (!item) return;
  const size_t i = size_t(n - 1);
  QString text;
  // A progression row shows its chords as text, or nothing when it has no steps.
  if (ExNo == ex10ChordProg)
    text = WorkNumSel[i] ? ProgressionText(WorkItems[i], WorkNumSel[i]) : QString();
  else if (ExNo == ex12IntvSing)  // named by the interval item name of the row's own number
    text = IntervalItemName(n, [this](int k) {
      return k >= 1 && k <= 37 ? QString::fromStdString(IntervalNames[size_t(k - 1)].Str()) : QString();
    });
  else
    text = QString::fromStdString(WorkNames[i].Str());
  text = WithoutFirstAmpersand(text);
  // Only custom rows show the placeholder, and only when they have no tones and no text.
  if (n >= FirstCustomItem && WorkNumSel[i] == 0 && text.isEmpty()) text = EmptySlotText();
  item->setText(text);
}

QString TChordOps::RowText(int n) const {
  const QListWidgetItem* item = CheckListBox_Items->item(n - 1);
  return item ? item->text() : QString();
}

bool TChordOps::RowChecked(int n) const {
  const QListWidgetItem* item = CheckListBox_Items->item(n - 1);
  return item && item->checkState() == Qt::Checked;
}

void TChordOps::SetRowChecked(int n, bool on) {
  if (QListWidgetItem* item = CheckListBox_Items->item(n - 1)) item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TChordOps::SelectRow(int n) {
  if (n >= 1 && n <= CheckListBox_Items->count()) {
    // The row is also scrolled into view, so the preview can be placed beside it.
    CheckListBox_Items->setCurrentRow(n - 1);
    CheckListBox_Items->scrollToItem(CheckListBox_Items->item(n - 1));
  } else {
    // A number outside the list clears the current row, and SelectedItem then gives 0.
    CheckListBox_Items->setCurrentRow(-1);
  }
}

int TChordOps::SelectedItem() const {
  const int row = CheckListBox_Items->currentRow();
  // 0 means no row; otherwise the 1-based row number.
  return row >= 0 && row < CheckListBox_Items->count() ? row + 1 : 0;
}

QColor TChordOps::RowTextColour(int n, bool selected) const {
  if (selected) return Qt::white;
  // Built-in rows are black. Custom rows are grey when empty and green otherwise.
  if (n < FirstCustomItem) return Qt::black;
  return IsEmptyItem(n) ? kGrey : kCustomColour;
}

void TChordOps::CheckAllItems(bool on) {
  for (int n = 1; n <= ItemCount; ++n) SetRowChecked(n, on);
}

// ---------------------------------------------------------------------------
// Layout

int TChordOps::ListColumns() const {
  // One column while definitions show in the list or for progressions. Otherwise there are two
  // columns when the panel is narrower than 800 pixels, and three from 800 up.
  if (PreviewInList || ExNo == ex10ChordProg) return 1;
  return HostPanel_->width() < 800 ? 2 : 3;
}

void TChordOps::FitToHost(QWidget* host) {
  if (!host) return;
  // Only the widget the panel actually sits in may size it.
  if (HostPanel_->parentWidget() != host) return;
  FitToSize(host->width(), host->height());
}

void TChordOps::FitToSize(int w, int h) {
  const bool narrow = w < 796;
  // A narrow host gets a panel 4 pixels wider than itself. From 796 up, the panel keeps 800 pixels
  // and is centred: for a width of 1000 it starts at (1000 - 800) / 2 = 100.
  const int width = narrow ? w + 4 : 800;
  int top = 2, height = h - 4;
  // Low hosts push the panel up and make it taller. Under 455 pixels it starts 10 pixels above and
  // is 20 taller; when narrow or under 500, it starts 4 above and is 8 taller. For example, 480
  // high and wide gives top -4 and height 488.
  if (h < 455) {
    top = -10;
    height = h + 20;
  } else if (narrow || h < 500) {
    top = -4;
    height = h + 8;
  }
  // The panel is never lower than 120 pixels.
  HostPanel_->setGeometry((w - width) / 2, top, width, std::max(height, 120));
  const int panelH = HostPanel_->height();

  // The list group fills the left side, leaving 286 pixels on the right for the options column.
  GroupBox_Items->setGeometry(6, 14, width - 286, panelH - 30);
  CheckListBox_Items->setGeometry(4, 22, width - 293 - 4, panelH - 55 - 8);

  // The options column starts 268 pixels from the panel's right edge and is 262 pixels wide.
  const int right = width - 268;
  const int columnTop = 14, columnHeight = std::max(40, panelH - 16 - columnTop);
  int content = 0;
  // The content height is each group's preferred height plus a 6-pixel gap.
  for (QGroupBox* g : {GroupBox_Playing, Keys.Group, GroupBox_Options}) content += g->sizeHint().height() + 6;
  if (!Button_Permissions->isHidden()) content += 24;
  // When the content is taller than the column, the column scrolls and the groups narrow by the
  // scroll bar's width plus 2.
  const bool scrolls = content > columnHeight;
  const int groupW = 262 - (scrolls ? ScrollBox_Options->verticalScrollBar()->sizeHint().width() + 2 : 0);
  int y = 0;
  for (QGroupBox* g : {GroupBox_Playing, Keys.Group, GroupBox_Options}) {
    const int gh = g->sizeHint().height();
    g->setGeometry(0, y, groupW, gh);
    y += gh + 6;
  }
  Button_Permissions->setGeometry(0, y, 120, 24);
  // The scroll area does not size its panel itself, so the panel gets the content height, at least
  // 1.
  Panel_Options->resize(groupW, std::max(content, 1));
  ScrollBox_Options->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  // A scrolling column takes the full column height; otherwise the area is exactly as tall as its
  // content.
  ScrollBox_Options->setGeometry(right, columnTop, 262, scrolls ? columnHeight : content);

  // Rows fill the columns top to bottom.
  const int columns = PreviewInList || ExNo == ex10ChordProg ? 1 : (narrow ? 2 : 3);
  const int viewW = CheckListBox_Items->viewport()->width();
  // The viewport is shared among the columns: 480 pixels over 3 columns give 160 each. A column is
  // never narrower than 60.
  const int colW = columns == 1 ? std::max(60, viewW) : std::max(60, viewW / columns);
  CheckListBox_Items->setGridSize(QSize(colW, kRowHeight));
  // With one column, wrapping is off so the rows stay in a single column.
  CheckListBox_Items->setWrapping(columns > 1);
  PlacePreview();
}

// ---------------------------------------------------------------------------
// Preview

void TChordOps::SetPreviewKind(int instrument) {
  PreviewKind = uint8_t(instrument);
  PlacePreview();
  PreviewBox->update();
}

void TChordOps::SetPreviewMode(bool showDefinitions) {
  if (showDefinitions != PreviewInList) {
    PreviewInList = showDefinitions;
    // The list is repainted only when the mode changes, but the layout is always redone, because
    // the column count depends on the mode.
    CheckListBox_Items->viewport()->update();
  }
  if (QWidget* host = HostPanel_->parentWidget(); host && host != this)
    FitToSize(host->width(), host->height());
  else
    FitToSize(HostPanel_->width() < 800 ? HostPanel_->width() - 4 : 800, HostPanel_->height());
  PlacePreview();
}

void TChordOps::PlacePreview() {
  const int n = SelectedItem();
  // No preview without list mode, for progressions, or when no row is selected.
  if (!PreviewInList || ExNo == ex10ChordProg || n == 0) {
    PreviewPanel->hide();
    return;
  }
  const QRect r = CheckListBox_Items->visualItemRect(CheckListBox_Items->item(n - 1));
  // Each preview is 209 pixels wide: the keyboard is 20 high, the fretboard as high as its layout
  // plus 2, and the staff 42.
  int pw = kKeyboardW, ph = kKeyboardH;
  if (PreviewKind == 2) {
    guitar_->Layout(0, kKeyboardW, 12);
    ph = guitar_->Height + 2;
  } else if (PreviewKind != 1) {
    ph = kStaffH;
  }
  // The panel sits kTextIndent + 150 - 1 = 171 pixels right of the row's left edge and one pixel
  // above the row.
  PreviewPanel->setGeometry(r.left() + kTextIndent + 150 - 1, r.top() - 1, pw, ph);
  PreviewPanel->show();
  PreviewPanel->raise();
  PreviewBox->update();
}

void TChordOps::PaintPreview(QPainter& p) {
  const int n = SelectedItem();
  if (n == 0) return;
  const size_t i = size_t(n - 1);
  std::array<tBasicNote, 12> tones = WorkItems[i];
  // At most 12 tones are drawn, whatever the stored count.
  const int count = std::min<int>(WorkNumSel[i], 12);
  if (PreviewKind == 1) {
    // When the keyboard picture is missing, an image of the same size stands in, so the marks
    // still land in place.
    const QImage keyboard = Pictures::Exists(QStringLiteral("ChordOps.Image1"))
                                ? Pictures::Get(QStringLiteral("ChordOps.Image1"))
                                : QImage(kKeyboardW, kKeyboardH, QImage::Format_RGB32);
    PaintKeyboardPreview(p, keyboard, tones.data(), count);
  } else if (PreviewKind == 2) {
    guitar_->Layout(0, kKeyboardW, 12);
    guitar_->AssignChordStrings(tones.data(), count);  // on the copy: the library keeps its bytes
    guitar_->Draw(p, tones.data(), count, 0, 0);
  } else {
    // The scale layout is used only for exercise 8; every other exercise is drawn as a chord.
    DrawItemStaff(p, QRect(0, 0, kStaffW, kStaffH), tones.data(), count, ExNo == ex8ScaleID);
  }
}

bool TChordOps::eventFilter(QObject* watched, QEvent* event) {
  if (watched == CheckListBox_Items->viewport() && event->type() == QEvent::Resize) {
    // The layout is queued until the resize has been handled, and only when the panel sits in
    // another widget. The event itself always goes on to the base class.
    QMetaObject::invokeMethod(this, [this] {
      if (QWidget* host = HostPanel_->parentWidget(); host && host != this) FitToSize(host->width(), host->height());
    }, Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Handlers

void TChordOps::UpdateItemActions() {
  const int n = SelectedItem();
  const bool custom = IsCustomSlot(n);
  // Progressions always have their editor; the other exercises ask ChordEditorReady.
  const bool editable = ExNo == ex10ChordProg || ChordEditorReady();
  const bool hasCustom = ExTraits(ExNo).MakesCustomItems;
  // Play is offered for any selected row. PlayItem stays silent when the row has no tones.
  Action_Chord_Play->setEnabled(n != 0);
  Action_Chord_Edit->setEnabled(custom && editable);
  Action_Chord_Delete->setEnabled(custom);
  Action_Chord_New->setEnabled(hasCustom && editable);
  const std::array<QAction*, 4> own = {Action_Chord_New, Action_Chord_Play, Action_Chord_Edit, Action_Chord_Delete};
  for (size_t k = 0; k < 4; ++k)
    if (windowActions_[k]) windowActions_[k]->setEnabled(own[k]->isEnabled());
}

void TChordOps::CheckListBox_ItemsClick() {
  UpdateItemActions();
  PlacePreview();
}

void TChordOps::CheckBox_PlayTonicClick() { Tonic.Update(); }

void TChordOps::RadioButton_AdvancedRootClick() { Keys.Update(RootsNKeysDialogReady()); }

void TChordOps::Button_AdvancedEditClick() {
  if (Keys.Advanced->isChecked()) EditRootsNKeys();
}

void TChordOps::Action_Chord_PlayExecute() {
  if (const int n = SelectedItem()) PlayItem(n);
}

void TChordOps::Action_Chord_NewExecute() {
  // Guards calls from the window's entry as well. The first empty custom slot is opened; with
  // none, nothing happens.
  if (!Action_Chord_New->isEnabled()) return;
  for (int n = FirstCustomItem; n <= ItemCount; ++n)
    if (IsEmptyItem(n)) {
      SelectRow(n);
      EditItem(n);
      return;
    }
}

void TChordOps::Action_Chord_EditExecute() {
  const int n = SelectedItem();
  if (IsCustomSlot(n)) EditItem(n);
}

void TChordOps::Action_Chord_DeleteExecute() {
  const int n = SelectedItem();
  if (!IsCustomSlot(n)) return;
  // The item is deleted only when ShowTip returns true, with tip 4 during tutor editing and tip 3
  // otherwise.
  if (ExSetupHost().ShowTip(TutorEdit ? 4 : 3, true, true)) DeleteItem(n);
}

void TChordOps::DeleteItem(int n) {
  if (!IsCustomSlot(n)) return;
  // Only the count is cleared; the tones and name stay in the work copies. SavePage then stores
  // the slot with an empty name.
  WorkNumSel[size_t(n - 1)] = 0;
  if (QListWidgetItem* item = CheckListBox_Items->item(n - 1)) item->setText(EmptySlotText());
  // An empty slot is never asked: its tick goes with its item, as saving would drop it anyway.
  SetRowChecked(n, false);
  LibraryChanged = true;
  CheckListBox_Items->viewport()->update();
  UpdateItemActions();
}

void TChordOps::EditItem(int n) {
  if (!IsCustomSlot(n)) return;
  // The editors are made on first use.
  CreateItemEditors();
  const size_t i = size_t(n - 1);
  if (ExNo == ex10ChordProg) {
    // The progression editor's steps are 1-based, while the item's tones are 0-based.
    TAkkProgEdit& e = *progEdit_;
    e.setWindowTitle(WithoutFirstAmpersand(Action_Chord_Edit->text()));
    e.ChordTypes = &WorkChordTypes;
    // The editor sounds a guitar when the answer instrument is the guitar.
    e.GuitarSound = ProgramSettingsRec.AnswerInstrument == aiGuitar;
    // A damaged count cannot reach past the editor's eight rows.
    e.StepCount = std::min<int>(WorkNumSel[i], kMaxVoicingSteps);
    for (int k = 1; k <= e.StepCount; ++k) e.Steps[size_t(k)].Note = WorkItems[i][size_t(k - 1)];
    e.LoadSteps();
    e.TrackBar1Change();
    if (RunTutorWindow(e) == QDialog::Accepted) {
      e.ReadSteps();
      // The count is clamped again after the editor. Only the first count tones are overwritten,
      // and the count hides any later ones.
      const int count = std::clamp(e.StepCount, 0, kMaxVoicingSteps);
      WorkNumSel[i] = uint8_t(count);
      for (int k = 1; k <= count; ++k) WorkItems[i][size_t(k - 1)] = e.Steps[size_t(k)].Note;
      UpdateRow(n);
      LibraryChanged = true;
    }
  } else if (EditWithChordEditor(n)) {
    const QString name = QString::fromStdString(WorkNames[i].Str());
    if (QListWidgetItem* item = CheckListBox_Items->item(n - 1))
      item->setText(WorkNumSel[i] > 0 || !name.isEmpty() ? WithoutFirstAmpersand(name) : EmptySlotText());
    LibraryChanged = true;
  }
  CheckListBox_Items->viewport()->update();
  UpdateItemActions();
  PlacePreview();
  // MIDI routing stops after either editor, as Execute leaves that to its caller.
  StopMidiInput();
}

void TChordOps::PlayItem(int n) {
  // Nothing plays without MIDI output, for a row outside the list, or for an empty row.
  if (n < 1 || n > ItemCount || !MidiOut()) return;
  const size_t i = size_t(n - 1);
  const int count = std::min<int>(WorkNumSel[i], 12);
  if (count == 0) return;
  // The guitar sound is used when the preview shows the fretboard.
  const bool guitar = PreviewKind == 2;
  if (ExNo == ex10ChordProg) {
    // BuildVoicing refuses more steps than it can voice: then nothing plays.
    std::vector<tNoteEx> steps(static_cast<size_t>(count));
    for (size_t j = 0; j < steps.size(); ++j) {
      tNoteEx& s = steps[j];
      s.Note.Tone = WorkItems[i][j].Tone;
      s.Note.ChordType = WorkItems[i][j].ChordType;
      s.Note.Spelling = WorkItems[i][j].Spelling;
      // Each step's letter comes from the flat-spelling table of its written pitch class. All
      // steps get weight 3.
      s.Letter = int8_t(FlatSpelling[size_t(FloorMod(s.Note.Tone + s.Note.Spelling, 12))].Letter);
      s.Step = s.Letter;
      s.Weight = 3;
    }
    // Enough room for the largest progression: every step at its most tones, plus one per step.
    // start holds the boundaries, so step j's tones run from start[j] to start[j + 1] - 1.
    std::vector<tNoteEx> tones(size_t(kMaxVoicingSteps * kMaxStepTones + kMaxVoicingSteps));
    std::vector<int32_t> start(steps.size() + 1);
    // A temporary library holding only the page's chord types, so edited types are voiced.
    TToneDataV5 lib{};
    lib.ChordTypes = WorkChordTypes;
    try {
      // A count out of range or an unknown chord type: nothing plays.
      BuildVoicing(steps, int(steps.size()), 0, 0, 0, std::max(0, ComboBox_Inversions->currentIndex()),
                   CheckBox_AddDeepRoot->isChecked(), false, ChordTypeTableOf(lib), tones, start);
    } catch (const std::exception&) {
      return;
    }
    for (tNoteEx& t : tones) t.Weight = 3;
    // Anything still sounding is stopped before the new tones are queued.
    MidiOut()->Stop();
    for (size_t j = 0; j < steps.size(); ++j)
      if (start[j + 1] > start[j]) MidiOut()->QueueTones(tones, start[j], start[j + 1] - 1, Simul, guitar);
    MidiOut()->Play();
    return;
  }
  std::vector<tNoteEx> tones(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) {
    tones[size_t(k)].Note = WorkItems[i][size_t(k)];
    tones[size_t(k)].Weight = 3;
  }
  MidiOut()->Stop();
  // Any other item plays as a single chord, or ascending for the melodic exercises.
  MidiOut()->QueueTones(tones, 0, count - 1, PlayMelodic ? ArpUp : Simul, guitar);
  MidiOut()->Play();
}

void TChordOps::CreateItemEditors() {
  // Built once per page, with a wait cursor meanwhile. The global CreateItemEditors makes
  // ChordEdit, and both editors take the page's font.
  if (itemEditorsCreated_) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  progEdit_ = std::make_unique<TAkkProgEdit>();
  progEdit_->setFont(font());
  ::CreateItemEditors();
  if (ChordEdit) ChordEdit->setFont(font());
  itemEditorsCreated_ = true;
  QApplication::restoreOverrideCursor();
}

// --- the chord editor and the keys dialog

bool TChordOps::ChordEditorReady() { return true; }
bool TChordOps::RootsNKeysDialogReady() { return true; }

bool TChordOps::EditWithChordEditor(int n) {
  // Needs the shared editor and a row within the library.
  if (!ChordEdit || n < 1 || n > kLibraryItems) return false;
  const size_t i = size_t(n - 1);
  TChordEdit& e = *ChordEdit;
  e.setWindowTitle(WithoutFirstAmpersand(Action_Chord_Edit->text()));
  // The labels change only when captions were set; the constructor leaves them empty.
  if (!NameCaption.isEmpty()) e.Label1->setText(NameCaption + ":");
  if (!StructureCaption.isEmpty()) e.Label2->setText(StructureCaption + ":");
  // The fretboard shows the tones where the page's small one does.
  guitar_->Layout(0, kKeyboardW, 12);
  e.Guitar.Transposition = guitar_->Transposition;
  e.Guitar.FretsSetting = guitar_->FretsShown;
  // The name comes from the row text; the placeholder becomes empty, and the name is cut to 50
  // characters as Execute cuts it.
  QString name = RowText(n);
  if (name == EmptySlotText()) name.clear();
  name = name.left(50);
  // Execute works on these copies, so the work copies change only on OK.
  tBasicChord definition = WorkItems[i];
  uint8_t count = WorkNumSel[i];
  if (!e.Execute(definition, count, name, ExNo, PreviewKind, PlayMelodic)) return false;
  WorkItems[i] = definition;
  WorkNumSel[i] = count;
  WorkNames[i] = name.toStdString();
  return true;
}

void TChordOps::EditRootsNKeys() {
  // For exercise 3, the last three arguments are all false. For exercise 8 only the last one is
  // false, and for every other exercise all three are true.
  const bool interval3 = ExNo == ex3IntvComp;
  ::EditRootsNKeys(WorkRootsNKeys, PreviewKind, ExNo, !interval3, !interval3, !interval3 && ExNo != ex8ScaleID);
}
