/*
 * Builds the colour frame's widgets and wires them to TColorFrameModel, which holds the binding,
 * the selections and the mappings; this code turns control events into model calls and repaints.
 * Setup and SetupDialog each bind the model first, then rebuild the per-row widgets: a name edit
 * for each design block in the upper panel and, for the main window only, up to kCheckSlots check
 * boxes beside the palette rows in the lower panel. Check boxes, the machine combo and the mode
 * radios go through the model and then through Refresh, which turns its TRefresh answer into a
 * name refresh and the DockRefresh signal. Each handler runs before the matching public signal, so
 * the owner's follow-up sees the updated model.
 */
#include "hoopdesk/colours/fcolorframe.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

#include "hoopdesk/colours/colorrows.h"
#include "hoopdesk/controls/bytelimit.h"
#include "hoopdesk/controls/draglabel.h"
#include "hoopdesk/controls/gestureguard.h"
#include "hoopdesk/controls/paintpanel.h"

namespace {

// Wraps a row panel in a vertical-only scroll area: the panel is resized to the box's width and
// its height is fixed by ColorPanelHeight, so only the vertical bar can ever be needed.
QScrollArea* MakeScrollBox(const char* name, QWidget* panel, QWidget* parent) {
  auto* box = new QScrollArea(parent);
  box->setObjectName(name);
  box->setWidget(panel);
  box->setWidgetResizable(true);  // as wide as the box; the rows fix the height
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return box;
}

}  // namespace

TFColorFrame::TFColorFrame(QWidget* parent) : QWidget(parent) {
  resize(279, 547);
  BuildControls();
}

TFColorFrame::~TFColorFrame() = default;

void TFColorFrame::BuildControls() {
  upPanel_ = new QWidget(this);
  upPanel_->setObjectName("UpPanel");
  colorModeRG_ = new QGroupBox(upPanel_);
  colorModeRG_->setObjectName("ColorModeRG");
  // The group's ids, 0 for Data Color and 1 for Thread Color, are what IsDataMode, RefreshNames
  // and PaintDst test; the frame starts in data mode.
  modeGroup_ = new QButtonGroup(this);
  auto* dataColor = new QRadioButton("Data Color", colorModeRG_);
  threadColor_ = new QRadioButton("Thread Color", colorModeRG_);
  modeGroup_->addButton(dataColor, 0);
  modeGroup_->addButton(threadColor_, 1);
  dataColor->setChecked(true);
  auto* modeRow = new QHBoxLayout(colorModeRG_);
  modeRow->setContentsMargins(6, 2, 6, 2);
  modeRow->addWidget(dataColor);
  modeRow->addWidget(threadColor_);

  // Given no parent here because setWidget in MakeScrollBox reparents it into the scroll area.
  panelDstColor_ = new TPaintPanel;
  panelDstColor_->setObjectName("PanelDstColor");
  panelDstColor_->SetBevelOuter(TPaintPanel::TBevel::bvNone);
  panelDstColor_->SetColor(Qt::white);
  upScrollBox_ = MakeScrollBox("UpScrollBox", panelDstColor_, upPanel_);
  auto* upColumn = new QVBoxLayout(upPanel_);
  upColumn->setContentsMargins(0, 0, 0, 0);
  upColumn->addWidget(colorModeRG_);
  upColumn->addWidget(upScrollBox_, 1);

  auto* downPanel = new QWidget(this);
  downPanel->setObjectName("DownPanel");
  panelDownTop_ = new QWidget(downPanel);
  panelDownTop_->setObjectName("PanelDownTop");
  panelDownTop_->setFixedHeight(32);
  auto* machineLbl = new QLabel("Select Machine", panelDownTop_);
  machineLbl->setObjectName("MachineLbl");
  machineCB_ = new QComboBox(panelDownTop_);
  machineCB_->setObjectName("MachineCB");
  auto* topRow = new QHBoxLayout(panelDownTop_);
  topRow->setContentsMargins(4, 0, 4, 0);
  topRow->addWidget(machineLbl);
  topRow->addWidget(machineCB_, 1);
  panelSrcColor_ = new TPaintPanel;
  panelSrcColor_->setObjectName("PanelSrcColor");
  panelSrcColor_->SetBevelOuter(TPaintPanel::TBevel::bvNone);
  panelSrcColor_->SetColor(Qt::white);
  // The palette panel is the one given a tab stop; its key presses reach SrcKeyDown to step the
  // palette selection.
  panelSrcColor_->SetTabStop(true);
  downScrollBox_ = MakeScrollBox("DownScrollBox", panelSrcColor_, downPanel);
  auto* downColumn = new QVBoxLayout(downPanel);
  downColumn->setContentsMargins(0, 0, 0, 0);
  downColumn->addWidget(panelDownTop_);
  downColumn->addWidget(downScrollBox_, 1);

  auto* splitterH = new QSplitter(Qt::Vertical, this);
  splitterH->setObjectName("SplitterH");
  splitterH->addWidget(upPanel_);
  splitterH->addWidget(downPanel);
  // 225 + 322 = 547, the frame's starting height, so the upper list starts with a little over two
  // fifths of it.
  splitterH->setSizes({225, 322});
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(splitterH);

  // In each lambda the frame's own handler runs before the signal, so a slot on ColorModeRGClick
  // or MachineCBChange already sees the new data mode or machine in the model.
  connect(modeGroup_, &QButtonGroup::idClicked, this, [this] {
    ColorModeRGClick_();
    emit ColorModeRGClick();
  });
  // currentIndexChanged also fires when the owner fills, empties or sets the combo in code, so
  // rebuilding the machine list rematches as well.
  connect(machineCB_, &QComboBox::currentIndexChanged, this, [this] {
    MachineCBChange_();
    emit MachineCBChange();
  });
  connect(panelDstColor_, &TPaintPanel::paint, this, [this] { PaintDst(); });
  connect(panelSrcColor_, &TPaintPanel::paint, this, [this] { PaintSrc(); });
  connect(panelDstColor_, &TPaintPanel::mouseDown, this,
          [this](Qt::MouseButton, Qt::KeyboardModifiers, QPoint at) {
            DstMouseDown(at);
            emit PanelDstColorMouseDown();
          });
  // Releasing on the design panel puts its scroll bar back where DstMouseDown saved it, so the
  // press leaves the list where it was.
  connect(panelDstColor_, &TPaintPanel::mouseUp, this,
          [this] { upScrollBox_->verticalScrollBar()->setValue(savedScroll_); });
  connect(panelSrcColor_, &TPaintPanel::mouseDown, this,
          [this](Qt::MouseButton, Qt::KeyboardModifiers, QPoint at) { SrcMouseDown(at); });
  // When the guard gives up on the gesture, the floating drag label is destroyed; SrcMouseUp then
  // finds drag_ null and drops nothing.
  dragGuard_ = std::make_unique<TGestureGuard>([this] { drag_.reset(); });
  connect(panelSrcColor_, &TPaintPanel::mouseMove, this,
          [this](Qt::MouseButtons buttons, Qt::KeyboardModifiers, QPoint at) {
            SrcMouseMove(buttons, at);
          });
  connect(panelSrcColor_, &TPaintPanel::mouseUp, this,
          [this](Qt::MouseButton, Qt::KeyboardModifiers, QPoint at) {
            SrcMouseUp(at);
            emit PanelSrcColorMouseUp();
          });
  connect(panelSrcColor_, &TPaintPanel::dblClick, this, [this] {
    SrcDblClick();
    emit PanelSrcColorDblClick();
  });
  connect(panelSrcColor_, &TPaintPanel::keyDown, this,
          [this](int key, Qt::KeyboardModifiers) { SrcKeyDown(key); });
}

QWidget* TFColorFrame::PanelSrcColor() const { return panelSrcColor_; }
QWidget* TFColorFrame::PanelDstColor() const { return panelDstColor_; }

// Order matters: the model is bound first so the radio sync and the machine rematch act on the new
// design, and ChooseMachine inside MachineCBChange_ also clears the mappings. The rows are rebuilt
// last, from the bound design and the chosen machine's palette.
void TFColorFrame::Setup(TStitchItem* design) {
  model_.SetupMain(design);
  ColorModeRGClick_();
  MachineCBChange_();
  DestroyRows();
  BuildDesignRows(false);
  BuildPaletteRows(true);
  model_.TakeChanged();  // a fresh binding leaves the owner nothing to redraw
}

void TFColorFrame::SetupDialog(TStitchItem* design, TColorInfo* palette, TColorFrameMode mode) {
  model_.SetupDialog(design, palette, mode);
  // The dialog has no mode radios or machine choice; the radio is still set because RefreshNames
  // and PaintDst read the button group rather than the model.
  colorModeRG_->hide();
  panelDownTop_->hide();
  // setChecked emits no idClicked, so ColorModeRGClick_ does not run and the model keeps the false
  // data mode SetupDialog gave it; Recolour shows Data Color (block names), the needle modes
  // Thread Color (palette labels).
  modeGroup_->button(mode != TColorFrameMode::Recolour ? 1 : 0)->setChecked(true);
  DestroyRows();
  // Block names can be typed only in Recolour mode, and the dialog gets no check boxes.
  BuildDesignRows(mode == TColorFrameMode::Recolour);
  BuildPaletteRows(false);
  model_.TakeChanged();
}

bool TFColorFrame::TakeChanged() { return model_.TakeChanged(); }

// Read from the radio, not the model: in the dialog the two can differ, the model's data mode
// being false even with Data Color checked.
bool TFColorFrame::IsDataMode() const { return modeGroup_->checkedId() == 0; }

int TFColorFrame::GetMachineIndex() const { return machineCB_->currentIndex(); }

// Destroying the owning pointers deletes the widgets, which also takes them out of their panels;
// the check slots stay as nulls, which MachineCBChange_ skips.
void TFColorFrame::DestroyRows() {
  nameEdits_.clear();
  for (std::unique_ptr<QCheckBox>& check : checks_) check.reset();
}

// One line edit per block, placed by BlockNameRect over the painted rows, limited to kNameBytes
// UTF-8 bytes and tagged with its index; the panel's fixed height is what lets the scroll box
// scroll.
void TFColorFrame::BuildDesignRows(bool editable) {
  const TStitchItem* design = model_.Design();
  const int blocks = design != nullptr ? design->GetColorCount() : 0;
  panelDstColor_->setFixedHeight(ColorPanelHeight(blocks));
  for (int i = 0; i < blocks; ++i) {
    auto edit = std::make_unique<QLineEdit>(panelDstColor_);
    edit->setObjectName(QString("NameEdit%1").arg(i));
    edit->setGeometry(BlockNameRect(i));
    LimitEditToUtf8Bytes(edit.get(), kNameBytes);
    edit->setProperty("Tag", i);
    edit->setEnabled(editable);
    // textEdited fires only for typing, not for the setText calls in RefreshNames, so a refresh
    // never writes names back into the design.
    if (editable)
      connect(edit.get(), &QLineEdit::textEdited, this,
              [this, i](const QString& text) { model_.SetBlockName(i, text.toStdString()); });
    edit->show();
    nameEdits_.push_back(std::move(edit));
  }
  RefreshNames();
}

// The panel's height follows the palette's entry count even without check boxes, so every entry
// row can be scrolled to.
void TFColorFrame::BuildPaletteRows(bool withChecks) {
  const TColorInfo* palette = Palette();
  const int entries = palette != nullptr ? palette->GetCount() : 0;
  panelSrcColor_->setFixedHeight(ColorPanelHeight(entries));
  if (!withChecks) return;
  // Only the first kCheckSlots entries get a box: a 20-entry palette has boxes on rows 0 to 14 and
  // none on rows 15 to 19.
  for (int j = 0; j < std::min(entries, kCheckSlots); ++j) {
    auto check = std::make_unique<QCheckBox>(panelSrcColor_);
    check->setObjectName(QString("Check%1").arg(j));
    check->setGeometry(EntryCheckRect(j));
    check->setChecked(palette->GetFlag(j));
    connect(check.get(), &QCheckBox::clicked, this, [this, j](bool on) { CheckClick(j, on); });
    check->show();
    checks_[static_cast<std::size_t>(j)] = std::move(check);
  }
}

void TFColorFrame::RefreshNames() {
  if (model_.Design() != nullptr) {
    // The radio button decides, not the data mode: the dialog's needle mode shows labels.
    const bool labels = modeGroup_->checkedId() != 0;
    for (int i = 0; i < static_cast<int>(nameEdits_.size()); ++i)
      nameEdits_[static_cast<std::size_t>(i)]->setText(
          QString::fromStdString(model_.BlockText(i, labels)));
  }
  // The panel repaints even with no design, so a binding to null erases the old rows.
  panelDstColor_->update();
}

// names asks for the edits' texts again, layout for the owner's layout view through DockRefresh;
// with both false nothing happens.
void TFColorFrame::Refresh(const TColorFrameModel::TRefresh& refresh) {
  if (refresh.names) RefreshNames();
  if (refresh.layout) emit DockRefresh();
}

void TFColorFrame::ColorModeRGClick_() {
  // The model's data mode follows the radio here, so drops and check boxes change the layout only
  // when Thread Color is picked.
  model_.SetDataMode(modeGroup_->checkedId() == 0);
  RefreshNames();
}

void TFColorFrame::MachineCBChange_() {
  // With no machine chosen (the list emptied) the frame shows no palette.
  const std::optional<TColorFrameModel::TRefresh> refresh =
      model_.ChooseMachine(machineCB_->currentIndex());
  // Without a machinePalette function the model does nothing and returns no refresh, so the check
  // boxes and the panel are left as they were.
  if (!refresh) return;
  if (const TColorInfo* palette = Palette()) {
    // The check boxes already built are set from the new palette's flags; a slot whose box was
    // never built stays null and is skipped.
    for (int j = 0; j < kCheckSlots && j < palette->GetCount(); ++j) {
      if (checks_[static_cast<std::size_t>(j)] != nullptr)
        checks_[static_cast<std::size_t>(j)]->setChecked(palette->GetFlag(j));
    }
  }
  panelSrcColor_->update();
  // This TRefresh comes from Rematch, which asks for names only and never for layout, so the one
  // DockRefresh for a machine change is the one emitted below.
  Refresh(*refresh);
  // The change is the machine's, taken here: left set, it would make the owner redraw again
  // after the next press or release that changed nothing.
  if (model_.TakeChanged() && !IsDataMode()) emit DockRefresh();
}

// The model sets flag j, reruns the match and asks for a layout redraw only outside data mode;
// e.g. unchecking entry 3 with Thread Color checked refreshes the labels and emits DockRefresh.
void TFColorFrame::CheckClick(int j, bool checked) { Refresh(model_.Check(j, checked)); }
