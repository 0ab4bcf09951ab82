// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ResultDisplays.h"

#include <QBoxLayout>

#include <QAction>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QTimer>
#include <QToolBar>
#include <QVariant>
#include <QWidget>
#include <array>
#include <cmath>

#include "data/DataAxs.h"
#include "data/ExerciseTraits.h"
#include "data/LanguageTexts.h"
#include "data/TextRoutines.h"
#include "exercises/ExerciseBase.h"
#include "kernel/HmtKernel_unit.h"
#include "theory/PaintBox.h"
#include "ui/SkinFallback.h"

namespace ResultDisplays {

// Runs the main window's result, metronome, pitch-tuner and progress displays, and shows or hides
// its tool windows and docks. The free functions in ResultDisplays are widget-free helpers: they
// pack a display's state into one int tag, compute geometry, and paint from a tag. TResultDisplays
// finds controls by object name under root_ and stores each paint box's tag on the box itself; its
// Set methods write a tag and request a repaint, and its Paint methods read the tag back.
// UpdateResultsWindow measures sample texts, lets LayoutResults decide which groups fit, and
// applies the result. It then reruns itself after each width change of the results window.
int MetronomeTag(int beat, int beatsInBar, int phase) {
  // Each part keeps only its low 8 bits; for example, beat 2 of a 4-beat bar with phase 1 packs to
  // 0x020401.
  return ((beat & 0xFF) << 16) | ((beatsInBar & 0xFF) << 8) | (phase & 0xFF);
}
int MetronomeBeat(int tag) { return (tag >> 16) & 0xFF; }
int MetronomeBeats(int tag) { return (tag >> 8) & 0xFF; }
int MetronomePhase(int tag) { return tag & 0xFF; }

// Deviation is offset by 100 so that negative readings stay non-negative in the upper bits; for
// example, deviation -20 with tone 60 packs as (80<<8)|60 and unpacks back to -20 and 60.
int PitchMeterTag(int deviation, int tone) { return ((deviation + 100) << 8) | (tone & 0xFF); }
int PitchMeterDeviation(int tag) { return (tag >> 8) - 100; }
int PitchMeterTone(int tag) { return tag & 0xFF; }

// Maps 0..100 onto the space between the 2-pixel end caps; for example, width 104 and value 50
// give 100*50/100+2 = 52.
int ProgressFillX(int width, int value) { return (width - 4) * value / 100 + 2; }

QPoint NeedleEnd(int deviation) {
  // 157/10000 radians per unit, so ±100 swings the 45-pixel needle about 1.57 rad either side of
  // upright from the pivot at (36,50).
  const double a = deviation * 157 / 10000.0;
  return {36 + int(std::lround(std::sin(a) * 45)), 50 - int(std::lround(std::cos(a) * 45))};
}

std::vector<TBeatBox> MetronomeBoxes(int width, int height, int beats, int beat) {
  std::vector<TBeatBox> boxes;
  if (beats <= 0) return boxes;
  // Fewer beats get wider side margins: 5 beats give m=7, 3 beats give m=13, and 2 or 1 beats give
  // m=16.
  const int m = 1 + (beats < 6 ? 6 : 0) + (beats < 4 ? 6 : 0) + (beats < 3 ? 3 : 0);
  // For example, width 100 with 4 beats gives m=7 and s=21, so box 1 spans x 8..27 and box 2 spans
  // x 29..48.
  const int s = (width - 2 * m) / beats;
  for (int i = 1; i <= beats; ++i) {
    const int x1 = (i - 1) * s + m - 1 + (s > 6 ? 2 : 0);
    const int x2 = i * s + m;
    // The current beat is lit, and beat 1 of the bar uses a lighter green; a beat of 0 lights no
    // box.
    QColor fill = beat == i ? (i == 1 ? QColor(0x75, 0xC7, 0x64) : QColor(0x4D, 0x85, 0x42)) : QColor(0xC0, 0xC0, 0xC0);
    boxes.push_back({QRect(QPoint(x1, height - 9), QPoint(x2 - 1, height - 1)), fill});
  }
  return boxes;
}

int PaintMetronome(QPainter& canvas, QSize size, int tag, bool stopPressed, const QImage lamps[3]) {
  int beat = MetronomeBeat(tag), beats = MetronomeBeats(tag);
  const int phase = MetronomePhase(tag);
  // While stop is pressed, the idle lamp shows and no boxes are drawn.
  if (stopPressed) beat = beats = 0;
  const int x = (size.width() - 60) / 2;
  int newTag = tag;
  if (beat > 0) {
    canvas.drawImage(x, 1, lamps[phase & 1]);
    // The returned tag keeps only the toggled phase, with beat and bar size set to zero. A later
    // repaint without a new beat therefore shows the idle lamp and no boxes.
    newTag = (phase + 1) & 1;
  } else {
    canvas.drawImage(x, 1, lamps[2]);
  }
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing);
  canvas.setPen(QColor(0x22, 0x22, 0x22));
  for (const TBeatBox& b : MetronomeBoxes(size.width(), size.height(), beats, beat)) {
    canvas.setBrush(b.Fill);
    canvas.drawRoundedRect(QRectF(b.Rect).adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
  }
  canvas.restore();
  return newTag;
}

void PaintPitchMeter(QPainter& canvas, int tag) {
  canvas.drawImage(0, 0, SkinFallback::Get("PitchMeter72x50", QSize(72, 50)));
  const int tone = PitchMeterTone(tag);
  const int d = PitchMeterDeviation(tag);
  // Tones below 36 show only the dial, with no reading and no needle.
  if (tone < 36) return;
  canvas.save();
  QFont f = canvas.font();
  f.setPointSize(9);
  canvas.setFont(f);
  canvas.setPen(Qt::black);
  const QFontMetrics fm(f);
  canvas.drawText(3, 50 - fm.height() - 3 + fm.ascent(), QString::number(d) + QLatin1Char('%'));
  canvas.setRenderHint(QPainter::Antialiasing);
  canvas.setPen(QPen(QColor(170, 20, 20), 1.5));
  canvas.drawLine(QPoint(36, 50), NeedleEnd(d));
  canvas.restore();
}

void PaintProgress(QPainter& canvas, QSize size, int tag) {
  const int w = size.width();
  const int x = ProgressFillX(w, tag);
  canvas.drawImage(0, 0, SkinFallback::Get("Progressbar_Left", QSize(2, 15)));
  canvas.drawImage(w - 2, 0, SkinFallback::Get("Progressbar_Right", QSize(2, 15)));
  // The whole inner width is filled first, then the part right of x is painted white, so the
  // colour remains only left of x. Values of 50 or more are green and values below are orange.
  const QImage fill = SkinFallback::Get(tag >= 50 ? "Progressbar_green" : "Progressbar_orange", QSize(1, 15));
  const QImage white = SkinFallback::Get("Progressbar_white", QSize(1, 15));
  if (w - 4 > 0) canvas.drawImage(QRect(2, 0, w - 4, 15), fill);
  if (w - 2 - x > 0) canvas.drawImage(QRect(x, 0, w - 2 - x, 15), white);
}

TResultsLayout LayoutResults(const TResultsLayoutInput& in, int windowHeight) {
  TResultsLayout out;
  // a is the width still free; the tutor head reserves 34 pixels, and each group costs its width
  // plus a 10-pixel gap.
  int a = in.Width - (in.TutorHead ? 34 : 0);
  const int c = in.CorrectWidth, s = in.ScoreWidth, t = in.LimitWidth, l = 200;
  a -= c + 10;
  out.Correct.Shown = true;
  out.Limits.Shown = in.ExerciseCurrent && in.LimitGroup;
  if (out.Limits.Shown) a -= t + 10;
  // Groups claim room in order: the correct counter always, then the limits when present, then the
  // 200-pixel lesson group, then the score only if it still fits.
  out.Lesson.Shown = in.TutorMode && a >= 200;
  if (out.Lesson.Shown) a -= 210;
  out.Score.Shown = s + 1 < a;
  if (out.Score.Shown) a -= s + 10;
  // Gives back one gap, then splits the rest evenly over the shown groups. For example, width 600
  // with c=100 and s=120, no limits and no lesson, leaves a=370, extra=185, and widths 285 and
  // 305.
  a += 10;
  int extra = 0;
  if (a >= 1) {
    const int groups = 1 + out.Lesson.Shown + out.Score.Shown + out.Limits.Shown;
    extra = a / groups;
  }
  out.Lesson.Width = l + (out.Lesson.Shown ? extra : 0);
  out.Correct.Width = c + extra;
  out.Score.Width = s + (out.Score.Shown ? extra : 0);
  out.Limits.Width = t + (out.Limits.Shown ? extra : 0);

  int x = in.TutorHead ? 34 : 0;
  size_t nextSeparator = 0;
  auto separator = [&](int at) {
    // Separators fill the slots in order, each 10 pixels left of the next group's x, which places
    // it in the gap; calls past the last slot are dropped.
    if (nextSeparator < out.Separators.size()) out.Separators[nextSeparator++] = {true, at - 10, 2};
  };
  if (out.Lesson.Shown) {
    out.Lesson.X = x;
    x += out.Lesson.Width + 10;
    separator(x);
  }
  out.Correct.X = x;
  x += out.Correct.Width + 10;
  if (out.Score.Shown) {
    separator(x);
    out.Score.X = x;
    x += out.Score.Width + 10;
  }
  out.ScoreLabelTop = out.Score.Shown ? 0 : windowHeight - 2;
  if (out.Limits.Shown) {
    separator(x);
    out.Limits.X = x;
    x += out.Limits.Width + 10;
  }
  return out;
}

}  // namespace ResultDisplays

// ---------------------------------------------------------------------------

using namespace ResultDisplays;

int TResultDisplays::BoxTag(QWidget* box) {
  if (!box) return 0;
  // A TPaintBox keeps its own Tag field; any other widget stores a dynamic "Tag" property, which
  // reads as 0 while unset.
  if (auto* pb = dynamic_cast<TPaintBox*>(box)) return pb->Tag;
  return box->property("Tag").toInt();
}

void TResultDisplays::SetBoxTag(QWidget* box, int tag) {
  if (!box) return;
  if (auto* pb = dynamic_cast<TPaintBox*>(box))
    pb->Tag = tag;
  else
    box->setProperty("Tag", tag);
}

QWidget* TResultDisplays::Find(const QString& name) const {
  if (!root_ || name.isEmpty()) return nullptr;
  if (root_->objectName() == name) return root_;
  // Only the window's own controls: a dialog it owns (the tuning editor, a
  // tip) may have controls of the same names.
  const QWidget* own = root_->window();
  // findChildren searches nested children as well; the first match inside the same top-level
  // window is returned.
  for (QWidget* w : root_->findChildren<QWidget*>(name))
    if (w->window() == own) return w;
  return nullptr;
}

namespace {

// A widget placed on a tool bar is shown and hidden through its action there
// (the bar follows on its next layout pass).
QAction* ToolBarAction(QWidget* w) {
  if (auto* bar = qobject_cast<QToolBar*>(w->parentWidget()))
    for (QAction* a : bar->actions())
      if (bar->widgetForAction(a) == w) return a;
  return nullptr;
}

}  // namespace

bool TResultDisplays::Shown(const QString& name) const {
  QWidget* w = Find(name);
  if (!w) return false;
  // For a widget on a tool bar, the action's visibility decides whether it is shown.
  if (QAction* a = ToolBarAction(w)) return a->isVisible();
  return !w->isHidden();
}

void TResultDisplays::SetShown(const QString& name, bool on) {
  QWidget* w = Find(name);
  if (!w) return;
  if (QAction* a = ToolBarAction(w)) return a->setVisible(on);
  w->setVisible(on);
}

void TResultDisplays::SetToolWindowVisible(int index, bool show) {
  if (index < 0 || index > 15) return;
  QWidget* w = Find(ToolWindowTable[size_t(index)]);
  if (!w) return;
  // The window is shown only when it is both requested and allowed by the stored setting; with no
  // StoredVisible set, every window counts as allowed.
  const bool stored = StoredVisible ? StoredVisible(index) : true;
  SetShown(ToolWindowTable[size_t(index)], show && stored);
  // Docks are recomputed after every change so that each container shows only while one of its
  // windows does.
  LayoutDocks();
}

void TResultDisplays::LayoutDocks() {
  // Order matters: MainTools is decided before TopDock, and BottomTools before Bottomdock, because
  // each outer dock reads the inner one's visibility.
  SetShown("MainTools", Shown("ToolWin_Main") || Shown("ToolWin_Pitchtuner") || Shown("ToolWin_Metronome"));
  SetShown("TopDock", Shown("MainTools") || Shown("ToolWin_Tutor"));
  SetShown("Rightdock", Shown("Toolwin_Noteinput"));
  SetShown("ToolWin_BottomTools", Shown("ToolWin_Speed") || Shown("ToolWin_AnswerInput"));
  SetShown("Bottomdock", Shown("ToolWin_Results") || Shown("ToolWin_BottomTools"));
  QWidget* speed = Find("ToolWin_Speed");
  QWidget* answer = Find("ToolWin_AnswerInput");
  QWidget* strip = Find("ToolWin_BottomTools");
  if (!speed || !answer || !strip) return;
  const bool s = !speed->isHidden(), a = !answer->isHidden();
  if (auto* row = qobject_cast<QBoxLayout*>(strip->layout())) {
    // Laid out by the strip's own row: 16 pixels between the two windows
    // and after the last, and a hidden one takes no room.
    row->setSpacing(16);
    QMargins m = row->contentsMargins();
    m.setRight(16);
    row->setContentsMargins(m);
    strip->updateGeometry();
    return;
  }
  // Without a box layout the strip is packed by hand: the second window is placed 16 pixels after
  // the first, and the strip ends 16 pixels after the last shown window.
  if (s && a) {
    answer->move(speed->x() + speed->width() + 16, answer->y());
    strip->resize(answer->x() + answer->width() + 16, strip->height());
  } else if (s) {
    strip->resize(speed->x() + speed->width() + 16, strip->height());
  } else {
    answer->move(speed->x(), answer->y());
    strip->resize(answer->x() + answer->width() + 16, strip->height());
  }
}

void TResultDisplays::Menub_ViewSpeedbarsClick() {
  if (!root_) return;
  tHmtKernel* k = Kernel();
  const int e = k ? k->CurrentExercise() : 0;
  // With no kernel e is 0, so the result, speed and extra bars are disabled.
  const bool current = e >= 1 && e <= 12;
  // Actions are looked up under ActionRoot when it is set, otherwise under the window root.
  QObject* owner = ActionRoot ? ActionRoot : root_;
  auto action = [owner](const char* name) { return owner->findChild<QAction*>(name); };
  for (const char* name : {"Action_ViewToolb_Result", "Action_ViewToolb_Speed", "Action_ViewToolb_Extra"})
    if (QAction* a = action(name)) a->setEnabled(current);
  if (QAction* a = action("Action_ViewToolb_Notes")) a->setEnabled(ExTraits(e).WritesNotes);
  // The number with each action is the index passed to StoredVisible, and each check mirrors that
  // stored setting.
  const std::pair<const char*, int> checks[] = {{"Action_ViewToolb_Standard", 0}, {"Action_ViewToolb_Result", 4},
                                                {"Action_ViewToolb_Speed", 5},    {"Action_ViewToolb_Extra", 6},
                                                {"Action_ViewToolb_Notes", 7}};
  for (auto [name, index] : checks)
    if (QAction* a = action(name)) a->setChecked(StoredVisible ? StoredVisible(index) : true);
}

void TResultDisplays::SetMetronomeBeat(int beat, int beatsInBar) {
  QWidget* window = Find("ToolWin_Metronome");
  // A missing or hidden metronome window ignores the beat.
  if (!window || window->isHidden()) return;
  QWidget* box = Find("PaintBox_Metronome");
  // The low byte keeps the lamp phase left by the last paint, so the two lamps alternate from beat
  // to beat.
  SetBoxTag(box, (BoxTag(box) & 0xFF) | MetronomeTag(beat, beatsInBar, 0));
  window->update();
  if (box) box->update();
}

void TResultDisplays::SetPitchMeterReading(int deviation, int tone) {
  QWidget* window = Find("ToolWin_Pitchtuner");
  if (!window || window->isHidden()) return;
  QWidget* box = Find("PaintBox_PitchMeter");
  SetBoxTag(box, PitchMeterTag(deviation, tone));
  window->update();
  if (box) box->update();
}

void TResultDisplays::SetProgressValue(int value) {
  QWidget* box = Find("PaintBox_Progress");
  if (!box) return;
  SetBoxTag(box, value);
  QString hint = LanguageText(242);
  // Uses language text 242 filled with the value when present, otherwise a plain "N%".
  box->setToolTip(hint.isEmpty() ? QString::number(value) + QStringLiteral("%") : FormatChecked(hint, {value}));
  box->update();
}

void TResultDisplays::PaintMetronome(QPainter& canvas) {
  QWidget* box = Find("PaintBox_Metronome");
  if (!box) return;
  // The three lamp pictures (first lit, second lit, none lit), drawn once.
  static const std::array<QImage, 3> lamps = [] {
    std::array<QImage, 3> images;
    for (int i = 0; i < 3; ++i) {
      images[size_t(i)] = QImage(60, 18, QImage::Format_ARGB32_Premultiplied);
      images[size_t(i)].fill(Qt::transparent);
      QPainter p(&images[size_t(i)]);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(QColor(60, 60, 60), 1));
      for (int k = 0; k < 2; ++k) {
        // Image 0 lights the left lamp, image 1 the right lamp, and image 2 neither;
        // PaintMetronome picks between the first two by the phase bit.
        const bool lit = i < 2 && k == i;
        p.setBrush(lit ? QColor(250, 210, 60) : QColor(110, 110, 110));
        p.drawEllipse(QRectF(12 + k * 22, 2, 14, 14));
      }
    }
    return images;
  }();
  // The tag returned by painting is written back, which is how the phase toggles between paints.
  SetBoxTag(box, ResultDisplays::PaintMetronome(canvas, box->size(), BoxTag(box), StopPressed, lamps.data()));
}

void TResultDisplays::PaintPitchMeter(QPainter& canvas) { ResultDisplays::PaintPitchMeter(canvas, BoxTag(Find("PaintBox_PitchMeter"))); }

void TResultDisplays::PaintProgress(QPainter& canvas) {
  QWidget* box = Find("PaintBox_Progress");
  if (box) ResultDisplays::PaintProgress(canvas, box->size(), BoxTag(box));
}

namespace {

// Calls OnWidth once the events of a width change are done (the results
// window's own layout has then given its fields their places).
class TWidthWatcher final : public QObject {
 public:
  TWidthWatcher(QWidget* watched, std::function<void()> onWidth) : QObject(watched), onWidth_(std::move(onWidth)) {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* e) override {
    // Only width changes matter, and pending_ folds several resizes from one pass of the event
    // loop into a single call.
    if (e->type() != QEvent::Resize || pending_) return false;
    auto* r = static_cast<QResizeEvent*>(e);
    if (r->size().width() == r->oldSize().width()) return false;
    pending_ = true;
    // The zero-delay timer runs after the current events, once layouts have placed the fields. Its
    // context is the watcher, so the call is dropped if the watcher goes with its window.
    QTimer::singleShot(0, this, [this] {
      pending_ = false;
      onWidth_();
    });
    // Returning false lets the window still receive the resize.
    return false;
  }

 private:
  std::function<void()> onWidth_;
  bool pending_ = false;
};

}  // namespace

// The watcher's callback holds only a weak pointer to alive_, so a callback firing after
// destruction does nothing.
TResultDisplays::~TResultDisplays() { *alive_ = false; }

void TResultDisplays::UpdateResultsWindow() {
  QWidget* win = Find("ToolWin_Results");
  if (!win) return;
  // What fits depends on the width the window gets: a narrower or wider
  // main window lays the fields out again.
  if (!widthWatcher_)
    widthWatcher_ = new TWidthWatcher(win, [this, alive = std::weak_ptr<bool>(alive_)] {
      if (auto a = alive.lock(); a && *a) UpdateResultsWindow();
    });
  tHmtKernel* k = Kernel();
  const int e = k ? k->CurrentExercise() : 0;
  // Only exercises 1 to 12 are fetched from the kernel; otherwise ex is null and the limits group
  // is left out.
  TExerciseBaseClass* ex = k && e >= 1 && e <= 12 ? k->Exercise(e) : nullptr;
  auto label = [this](const char* name) { return qobject_cast<QLabel*>(Find(name)); };
  auto width = [&](const char* name, const QString& text) {
    QLabel* l = label(name);
    // Widths are measured in the label's own font, or in the window's font if the label is
    // missing.
    return QFontMetrics(l ? l->font() : win->font()).horizontalAdvance(text);
  };
  auto fmt = [](int number, std::initializer_list<TFormatArg> args, const QString& fallback) {
    const QString f = LanguageText(number);
    return f.isEmpty() ? fallback : FormatChecked(f, args);
  };

  TResultsLayoutInput in;
  in.Width = win->width();
  in.TutorHead = ProgramSettingsRec.TutorModeOn != 0;
  in.ExerciseCurrent = ex != nullptr;
  in.TutorMode = k && k->TutorMode();
  // Each group is sized from a sample text filled with sample numbers.
  in.CorrectWidth = width("Label_CorrectTotal", fmt(220, {88, 888}, "88 / 888"));
  const bool item = ExTraits(e).ScoresCorrectAnswers;
  in.ScoreWidth = item ? width("Label_Score", fmt(241, {100}, "Score: 100%"))
                       : width("Label_Score", fmt(243, {88, 100}, "Score: 88 of 100"));
  if (ex) {
    // PlayLimit is capped at 3 before it indexes RepeatCountTexts.
    const int limit = std::min<int>(ex->PlayLimit, 3);
    const QString repeat = QString::fromStdString(k->RepeatCountTexts[size_t(limit)]);
    in.LimitWidth = std::max(width("Label_TimeInfo1", fmt(840, {repeat}, "Play: " + repeat)),
                             width("Label_TimeInfo2", fmt(420, {88}, "Time: 88 s")));
    const bool playLimitExercise = ExTraits(e).LimitsQuestionPlays;
    // The limits group appears when a time limit is on, or when the exercise limits question plays
    // and a play limit is set.
    in.LimitGroup = ex->TimeLimitOn || (playLimitExercise && ex->PlayLimit > 0);
  }
  const TResultsLayout out = LayoutResults(in, win->height());

  SetShown("PaintBox_TutorHead", in.TutorHead);
  for (const char* b : {"Bevel1", "Bevel2", "Bevel3"}) SetShown(b, false);
  // The groups stand in the bar's own row layout, in the order the layout
  // above gives them; each keeps at least its share of the width and grows
  // to its whole text (a position set here would last only until the row
  // is laid out again, and a field narrower than its text is cut).
  auto place = [&](const char* name, int width) {
    // Negative widths become 0.
    if (QWidget* wd = Find(name)) wd->setMinimumWidth(std::max(width, 0));
  };
  SetShown("Label_LessonInfo1", out.Lesson.Shown);
  SetShown("Label_LessonInfo2", out.Lesson.Shown);
  if (out.Lesson.Shown) {
    place("Label_LessonInfo1", out.Lesson.Width);
    place("Label_LessonInfo2", out.Lesson.Width);
  }
  place("Label_CorrectTotal", in.CorrectWidth);
  // The score bar under the counter, as wide as the counter's room.
  if (QWidget* bar = Find("PaintBox_Progress")) bar->setFixedWidth(std::max(in.CorrectWidth - 5, 60));
  SetShown("Bevel3", out.Lesson.Shown);
  // Without room of its own the score is not shown (the row has no place
  // below the window to put it).
  SetShown("Label_Score", out.Score.Shown);
  SetShown("Bevel4", out.Score.Shown);
  if (out.Score.Shown) place("Label_Score", in.ScoreWidth);
  for (const char* name : {"Label_TimeInfo1", "Label_TimeInfo2", "Bevel8"}) SetShown(name, out.Limits.Shown);
  if (out.Limits.Shown) {
    place("Label_TimeInfo1", in.LimitWidth);
    place("Label_TimeInfo2", in.LimitWidth);
  }
  const char* bevels[3] = {"Bevel1", "Bevel2", "Bevel3"};
  // Each bevel filled by LayoutResults is shown again at its computed x and keeps its y.
  for (size_t i = 0; i < 3; ++i)
    if (out.Separators[i].Shown) {
      SetShown(bevels[i], true);
      if (QWidget* b = Find(bevels[i])) b->move(out.Separators[i].X, b->y());
    }
}
