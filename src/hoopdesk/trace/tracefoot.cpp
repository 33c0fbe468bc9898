/*
 * Builds the foot's labels and edits and lays them out with PlanFoot. rows_ holds the widgets in
 * row and group order; Rows turns them into sizes in the same order, and Place applies the
 * returned rectangles by walking rows_ again. The foot's height follows its width through
 * heightForWidth, and resizes, font changes and style changes place the widgets again. FitEdits
 * has to run before any plan is made, since each edit reports its fixed width.
 */
#include "hoopdesk/trace/tracefoot.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

namespace {

// The height the form gives the foot: two lines of counters.
constexpr int kFormHeight = 52;
// A line edit keeps this much room on either side of its text.
constexpr int kEditTextMargin = 2;

QLineEdit* MakeEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setReadOnly(true);
  edit->setFocusPolicy(Qt::NoFocus);
  // The text margins are zeroed here and kEditTextMargin is added in FitEdits instead, so the
  // width measured there is the width used.
  edit->setTextMargins(0, 0, 0, 0);
  return edit;
}

}  // namespace

TTraceFoot::TTraceFoot(QWidget* parent) : QWidget(parent) {
  setObjectName("PanelFoot");
  const auto label = [this](const char* text) -> QWidget* { return new QLabel(text, this); };
  stitchEdt_ = MakeEdit(this, "StitchEdt");
  needleEdt_ = MakeEdit(this, "NeedleEdt");
  memEdt_ = MakeEdit(this, "MemEdt");
  speedEdt_ = MakeEdit(this, "SpeedEdt");
  minEdt_ = MakeEdit(this, "MinEdt");
  secEdt_ = MakeEdit(this, "SecEdt");
  // The labels are made in the order they show, after the edits: none is above another anyway.
  rows_ = {
      {{label("ST:"), stitchEdt_},
       {label("NN:"), needleEdt_},
       {label("MR:"), memEdt_, label("stitches")}},
      {{label("RS:"), speedEdt_, label("/ min")},
       {label("RT:"), minEdt_, label("min."), secEdt_, label("sec.")}},
  };
  // Each edit has the width the form gives it and the longest text it must show.
  edits_ = {{stitchEdt_, 122, WidestStitchText()},
            {needleEdt_, 20, "88"},
            {memEdt_, 50, "888888"},
            {speedEdt_, 40, "8888"},
            {minEdt_, 35, WidestMinutesText()},
            {secEdt_, 20, "88"}};
  FitEdits();
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // With height-for-width set, the frame's layout asks for the foot's height at the width it gets.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void TTraceFoot::ShowCounters(const TTraceCounterTexts& texts) {
  stitchEdt_->setText(QString::fromStdString(texts.stitches));
  speedEdt_->setText(QString::fromStdString(texts.speed));
  needleEdt_->setText(QString::fromStdString(texts.needle));
  minEdt_->setText(QString::fromStdString(texts.minutes));
  secEdt_->setText(QString::fromStdString(texts.seconds));
}

void TTraceFoot::ShowMemory(const std::string& text) {
  memEdt_->setText(QString::fromStdString(text));
}

void TTraceFoot::Clear() {
  for (const TEditSpec& spec : edits_) spec.edit->clear();
}

void TTraceFoot::FitEdits() {
  for (const TEditSpec& spec : edits_) {
    QStyleOptionFrame option;
    // The option describes this edit's frame, so that sizeFromContents adds the style's frame and
    // padding to the text size.
    option.initFrom(spec.edit);
    option.lineWidth =
        spec.edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, spec.edit);
    const QSize text(
        spec.edit->fontMetrics().horizontalAdvance(QString::fromStdString(spec.longest)) +
            2 * kEditTextMargin,
        spec.edit->fontMetrics().height());
    const int needed =
        spec.edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, spec.edit).width();
    // An edit is never narrower than its form width: if the stitch text needs 130 pixels the edit
    // gets 130, and otherwise it keeps 122.
    spec.edit->setFixedWidth(std::max(spec.formWidth, needed));
  }
}

std::vector<TFootRow> TTraceFoot::Rows() const {
  std::vector<TFootRow> rows;
  for (const auto& widgetRow : rows_) {
    TFootRow& row = rows.emplace_back();
    for (const auto& widgetGroup : widgetRow) {
      TFootGroup& group = row.emplace_back();
      // An edit is given its fixed width with its hinted height, and a label is given its size
      // hint.
      for (const QWidget* w : widgetGroup)
        group.push_back(qobject_cast<const QLineEdit*>(w)
                            ? QSize(w->width(), w->sizeHint().height())
                            : w->sizeHint());
    }
  }
  return rows;
}

int TTraceFoot::heightForWidth(int width) const {
  // The foot is never lower than the two lines the form gives it.
  return std::max(kFormHeight, PlanFoot(Rows(), width).height);
}

QSize TTraceFoot::sizeHint() const {
  // Wide enough for each row on one line.
  int width = 0;
  for (const TFootRow& row : Rows()) {
    // Planning each row alone at unlimited width keeps it on one line; the rightmost edge of its
    // items, left margin included, gives the width, and marginX then adds the right margin.
    const TFootPlan one = PlanFoot({row}, QWIDGETSIZE_MAX);
    for (const QRect& item : one.items) width = std::max(width, item.right() + 1);
  }
  width += TFootSpacing{}.marginX;
  return {width, heightForWidth(width)};
}

// A minimum width of 0 lets the frame grow narrow, and the groups then wrap onto more lines.
QSize TTraceFoot::minimumSizeHint() const { return {0, kFormHeight}; }

void TTraceFoot::Place() {
  const TFootPlan plan = PlanFoot(Rows(), width());
  std::size_t i = 0;
  // plan.items follows the order in which Rows walked rows_, so i picks each widget's rectangle.
  for (const auto& widgetRow : rows_)
    for (const auto& widgetGroup : widgetRow)
      for (QWidget* w : widgetGroup) w->setGeometry(plan.items[i++]);
}

void TTraceFoot::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Place();
}

void TTraceFoot::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A new font or style changes the label hints and the width each edit needs; updateGeometry
  // tells the layout that the size hint has moved.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    FitEdits();
    updateGeometry();
    Place();
  }
}
