/*
 * Builds the Color Setting dialog: on the left the palette of a chosen machine, on the right the
 * editable list of stitch colours held by TColorSettingModel. Every button, mouse or key event on
 * the right list becomes a model call (press, drag, drop, step, add, delete, move, set label or
 * colour), after which the form repaints the affected panel and re-reads which buttons the model
 * allows. A drag starts on the right list and can end on a right row or on a left machine row. OK
 * saves the model's tables and closes the dialog as Accepted.
 */
#include "hoopdesk/colours/fcolorsetting.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "hoopdesk/colours/colordialoghook.h"
#include "hoopdesk/colours/colorrows.h"
#include "hoopdesk/colours/colorsettinghost.h"
#include "hoopdesk/colours/colorswatchimage.h"
#include "hoopdesk/colours/fcolorlabel.h"
#include "hoopdesk/colours/palettepaint.h"
#include "hoopdesk/controls/draglabel.h"
#include "hoopdesk/controls/paintpanel.h"
#include "shared/colorinfo.h"

namespace {

// The dialog's starting size; the constructor fixes the width and caps the height at these.
constexpr int kFormWidth = 496;
constexpr int kFormHeight = 587;
// Number of rows the machine panel's height is sized for.
constexpr int kMachineColors = 15;
constexpr TPaletteRowStyle kRowStyle{kButtonFaceBackground};

// Sets the Qt object name and hands back the same pointer with its own type, so a widget can be
// made, named and stored in one expression.
template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

// Fixes the panel's height to `rows` rows, paints it white and wraps it in a vertical-only scroll
// area as wide as the box.
QScrollArea* ScrollBox(const char* name, TPaintPanel* panel, int rows, QWidget* parent) {
  auto* box = Named(new QScrollArea(parent), name);
  panel->setFixedHeight(ColorPanelHeight(rows));
  panel->SetBevelOuter(TPaintPanel::TBevel::bvNone);
  panel->SetColor(Qt::white);
  box->setWidget(panel);
  box->setWidgetResizable(true);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return box;
}

}  // namespace

// An out-of-range machine index becomes -1: with 3 machines, 5 or -2 both give -1, and the combo
// then has no current item.
TFColorSetting::TFColorSetting(QWidget* owner, int machine, TColorInfo& system,
                               TColorSettingHost& host)
    : QDialog(owner),
      model_(system, host, machine >= 0 && machine < host.MachineCount() ? machine : -1) {
  setObjectName("FColorSetting");
  setWindowTitle("Color Setting");
  BuildForm();
  for (int m = 0; m < host.MachineCount(); ++m)
    MachineCB->addItem(QString::fromStdString(host.MachineAddress(m)));
  MachineCB->setCurrentIndex(model_.Machine());
  // Connected only after the combo is filled and its index set, so neither of those changes
  // reaches ChangeMachine.
  connect(MachineCB, &QComboBox::currentIndexChanged, this, &TFColorSetting::MachineCBChange);
  // The buttons start enabled or disabled by the model's initial selection and list.
  UpdateButtons();
  // The width stays; the height may shrink but not grow beyond the form's own.
  resize(kFormWidth, kFormHeight);
  setFixedWidth(kFormWidth);
  setMaximumHeight(kFormHeight);
}

TFColorSetting::~TFColorSetting() = default;

void TFColorSetting::BuildForm() {
  auto* leftPanel = Named(new QWidget(this), "LeftPanel");
  auto* label1 = Named(new QLabel("Machine Color", leftPanel), "Label1");
  LeftPaintPanel = Named(new TPaintPanel, "LeftPaintPanel");
  LeftScrollBox = ScrollBox("LeftScrollBox", LeftPaintPanel, kMachineColors, leftPanel);
  MachineCB = Named(new QComboBox(leftPanel), "MachineCB");
  auto* left = new QVBoxLayout(leftPanel);
  left->addWidget(label1);
  left->addWidget(LeftScrollBox, 1);
  left->addWidget(MachineCB);

  auto* rightPanel = Named(new QWidget(this), "RightPanel");
  auto* label2 = Named(new QLabel("Stitch Color", rightPanel), "Label2");
  RightPaintPanel = Named(new TPaintPanel, "RightPaintPanel");
  RightPaintPanel->SetTabStop(true);
  RightScrollBox = ScrollBox("RightScrollBox", RightPaintPanel,
                             TColorSettingModel::kMaxSystemColors, rightPanel);
  AddBtn = Named(new QPushButton("&Add", rightPanel), "AddBtn");
  DelBtn = Named(new QPushButton("&Delete", rightPanel), "DelBtn");
  EditBtn = Named(new QPushButton("Edit &Label", rightPanel), "EditBtn");
  ColorBtn = Named(new QPushButton("&Edit Color", rightPanel), "ColorBtn");
  UpBtn = Named(new QToolButton(rightPanel), "UpBtn");
  UpBtn->setArrowType(Qt::UpArrow);
  DownBtn = Named(new QToolButton(rightPanel), "DownBtn");
  DownBtn->setArrowType(Qt::DownArrow);
  OKBtn = Named(new QPushButton("&OK", rightPanel), "OKBtn");
  OKBtn->setDefault(true);
  auto* arrows = new QHBoxLayout;
  arrows->addWidget(UpBtn);
  arrows->addWidget(DownBtn);
  arrows->addStretch();
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {AddBtn, DelBtn, EditBtn, ColorBtn}) buttons->addWidget(b);
  buttons->addLayout(arrows);
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  auto* list = new QHBoxLayout;
  list->addWidget(RightScrollBox, 1);
  list->addLayout(buttons);
  auto* right = new QVBoxLayout(rightPanel);
  right->addWidget(label2);
  right->addLayout(list, 1);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  // The machine side takes 4 parts of the width, the stitch side 5.
  layout->addWidget(leftPanel, 4);
  layout->addWidget(rightPanel, 5);

  // The machine panel is painted only when the model has a palette for the chosen machine, and
  // always with no selection (-1).
  connect(LeftPaintPanel, &TPaintPanel::paint, this, [this](TPaintPanel* panel) {
    if (const TColorInfo* palette = model_.MachinePalette())
      PaintPaletteRows(*panel->Canvas(), *palette, -1, panel->width(), kRowStyle);
  });
  connect(RightPaintPanel, &TPaintPanel::paint, this, [this](TPaintPanel* panel) {
    PaintPaletteRows(*panel->Canvas(), model_.System(), model_.SelEntry(), panel->width(),
                     kRowStyle);
  });
  connect(RightPaintPanel, &TPaintPanel::mouseDown, this,
          [this](Qt::MouseButton b, Qt::KeyboardModifiers, QPoint pos) {
            RightPaintPanelMouseDown(b, pos);
          });
  connect(RightPaintPanel, &TPaintPanel::mouseMove, this,
          [this](Qt::MouseButtons b, Qt::KeyboardModifiers, QPoint pos) {
            RightPaintPanelMouseMove(b, pos);
          });
  connect(RightPaintPanel, &TPaintPanel::mouseUp, this,
          [this](Qt::MouseButton b, Qt::KeyboardModifiers, QPoint pos) {
            RightPaintPanelMouseUp(b, pos);
          });
  connect(RightPaintPanel, &TPaintPanel::keyDown, this,
          [this](int key, Qt::KeyboardModifiers) { RightPaintPanelKeyDown(key); });
  // A double-click does what Edit Color does.
  connect(RightPaintPanel, &TPaintPanel::dblClick, this, &TFColorSetting::EditColorClick);
  connect(AddBtn, &QPushButton::clicked, this, &TFColorSetting::AddBtnClick);
  connect(DelBtn, &QPushButton::clicked, this, &TFColorSetting::DelBtnClick);
  connect(EditBtn, &QPushButton::clicked, this, &TFColorSetting::EditBtnClick);
  connect(ColorBtn, &QPushButton::clicked, this, &TFColorSetting::EditColorClick);
  connect(UpBtn, &QToolButton::clicked, this, &TFColorSetting::UpBtnClick);
  connect(DownBtn, &QToolButton::clicked, this, &TFColorSetting::DownBtnClick);
  connect(OKBtn, &QPushButton::clicked, this, &TFColorSetting::OKBtnClick);
}

// Enablement comes entirely from the model's Buttons(), so every action that can change the
// selection or the list calls this afterwards.
void TFColorSetting::UpdateButtons() {
  const TColorSettingModel::TButtons b = model_.Buttons();
  AddBtn->setEnabled(b.add);
  DelBtn->setEnabled(b.del);
  EditBtn->setEnabled(b.edit);
  ColorBtn->setEnabled(b.color);
  UpBtn->setEnabled(b.up);
  DownBtn->setEnabled(b.down);
}

// Repaint plus button refresh, used after changes to the right list or its selection.
void TFColorSetting::RepaintRight() {
  RightPaintPanel->update();
  UpdateButtons();
}

// With no selection nothing scrolls; otherwise the bar moves only as far as ScrollToShowRow needs
// to bring the selected row into the viewport.
void TFColorSetting::ScrollIntoView() {
  if (model_.SelEntry() < 0) return;
  QScrollBar* bar = RightScrollBox->verticalScrollBar();
  bar->setValue(
      ScrollToShowRow(model_.SelEntry(), bar->value(), RightScrollBox->viewport()->height()));
}

void TFColorSetting::RightPaintPanelMouseDown(Qt::MouseButton, QPoint pos) {
  // Any button selects; only the left one drags.
  if (model_.Press(ColorRowInPanel(pos.x(), pos.y(), RightPaintPanel->width()))) RepaintRight();
}

// While a drag is live the label follows the cursor and shows a drop as possible over any existing
// right row or any row within the machine palette's count; before that, each left-button move asks
// the model to begin a drag on the row under the cursor.
void TFColorSetting::RightPaintPanelMouseMove(Qt::MouseButtons buttons, QPoint pos) {
  if (!(buttons & Qt::LeftButton)) return;
  const QPoint global = RightPaintPanel->mapToGlobal(pos);
  if (drag_ != nullptr) {
    drag_->Follow(global);
    // No machine palette means zero machine rows, so no drop is shown on the left.
    const int machineRows = model_.MachinePalette() ? model_.MachinePalette()->GetCount() : 0;
    const int right = RowUnder(RightScrollBox, RightPaintPanel, pos);
    const int left = RowUnder(LeftScrollBox, LeftPaintPanel, pos);
    drag_->SetCanDrop((right >= 0 && right < model_.System().GetCount()) ||
                      (left >= 0 && left < machineRows));
    return;
  }
  const bool entry = model_.BeginDrag(ColorRowInPanel(pos.x(), pos.y(), RightPaintPanel->width()));
  // Repainted even when no drag starts, so whatever BeginDrag did to the selection shows.
  RepaintRight();
  if (!entry) return;
  const QImage swatch =
      ColorSwatchImage(model_.System().GetColor(model_.SelEntry()), kButtonFaceBackground);
  drag_ = std::make_unique<TDragLabel>(this, QPixmap::fromImage(swatch), "DragImage",
                                       Qt::DragMoveCursor);
  drag_->Follow(global);
  drag_->SetCanDrop(true);  // it starts over its own entry
}

// Takes a point in right-panel coordinates, maps it to the screen and rejects it unless it lies in
// `box`'s visible viewport, so rows scrolled out of view never count; otherwise returns the row
// under it in `panel`.
int TFColorSetting::RowUnder(QScrollArea* box, TPaintPanel* panel, QPoint rightPos) const {
  const QPoint global = RightPaintPanel->mapToGlobal(rightPos);
  if (!box->viewport()->rect().contains(box->viewport()->mapFromGlobal(global))) return -1;
  const QPoint p = panel->mapFromGlobal(global);
  return ColorRowInPanel(p.x(), p.y(), panel->width());
}

void TFColorSetting::RightPaintPanelMouseUp(Qt::MouseButton button, QPoint pos) {
  // Only a left release that ends a live drag does anything; the label is destroyed before the
  // drop is tried.
  if (button != Qt::LeftButton || drag_ == nullptr) return;
  drag_.reset();
  if (model_.SelEntry() < 0) return;
  // The stitch list wins: a machine row is tried only when the point is not over a right row.
  if (const int r = RowUnder(RightScrollBox, RightPaintPanel, pos); r >= 0) {
    if (model_.DropOnSystem(r)) RepaintRight();
  } else if (const int j = RowUnder(LeftScrollBox, LeftPaintPanel, pos); j >= 0) {
    if (model_.DropOnMachine(j)) LeftPaintPanel->update();
  }
}

void TFColorSetting::RightPaintPanelKeyDown(int key) {
  const int delta = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
  // Up and Down step the selection by one; other keys, or a step the model refuses, change
  // nothing.
  if (delta == 0 || !model_.Step(delta)) return;
  ScrollIntoView();
  RepaintRight();
}

void TFColorSetting::MachineCBChange(int index) {
  // The model switches to the new machine's palette; only the left panel shows it.
  model_.ChangeMachine(index);
  LeftPaintPanel->update();
}

void TFColorSetting::EditColorClick() {
  const int sel = model_.SelEntry();
  // Returns on no selection or an index past the list before the colour is read.
  if (sel < 0 || sel >= model_.System().GetCount()) return;
  // RunColorDialog yields a colour only when confirmed; a cancel leaves the entry as it was.
  if (std::optional<COLORREF> chosen = RunColorDialog(this, model_.System().GetColor(sel))) {
    model_.SetColor(*chosen);
    RightPaintPanel->update();
  }
}

void TFColorSetting::AddBtnClick() {
  model_.Add();
  ScrollIntoView();
  RepaintRight();
}

void TFColorSetting::DelBtnClick() {
  model_.Delete();
  RepaintRight();
}

void TFColorSetting::EditBtnClick() {
  const int sel = model_.SelEntry();
  if (sel < 0 || sel >= model_.System().GetCount()) return;
  // The label dialog opens on the current label; a cancel changes nothing.
  TFColorLabel dialog(this, QString::fromStdString(model_.System().GetLabel(sel)));
  if (dialog.exec() != QDialog::Accepted) return;
  model_.SetLabel(dialog.Label().toStdString());
  RepaintRight();
}

void TFColorSetting::UpBtnClick() {
  model_.Up();
  ScrollIntoView();
  RepaintRight();
}

void TFColorSetting::DownBtnClick() {
  model_.Down();
  ScrollIntoView();
  RepaintRight();
}

void TFColorSetting::OKBtnClick() {
  // The tables are saved before accept() ends the modal loop.
  model_.SaveTables();
  accept();
}
