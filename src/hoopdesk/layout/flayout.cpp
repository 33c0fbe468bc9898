/*
 * Builds the layout window: a drawing canvas over a file-name row, plus a popup menu. The canvas
 * passes resizes and mouse events to this window through its callbacks, and a resize refits
 * designs_ and repaints. Loading, deleting and reordering designs bump edits_, may rebuild merged_
 * when there are several designs, update the colour frame and repaint. PaintLayout renders
 * designs_ into a bitmap, makes it the canvas picture and copies the selection rectangle, so the
 * canvas draws only what it was last given.
 */
#include "hoopdesk/layout/flayout.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <filesystem>

#include "hoopdesk/controls/bitmapimage.h"
#include "hoopdesk/controls/bytelimit.h"
#include "hoopdesk/controls/filenametext.h"
#include "hoopdesk/controls/gestureguard.h"
#include "hoopdesk/layout/dragoutline.h"
#include "pelsrvapi/messageids.h"
#include "platform/bitmap.h"
#include "shared/util.h"

namespace {

// Limit on the title in UTF-8 bytes, for typed text and for a title taken from a loaded file.
constexpr int kFileTitleLength = 31;

}  // namespace

// The drawing panel: shows the picture PaintLayout made, the selection frame and a border.
class TFLayout::Canvas : public QWidget {
 public:
  explicit Canvas(QWidget* parent) : QWidget(parent) {}
  // The last picture from PaintLayout, drawn unscaled at the top-left.
  QImage picture;
  // Selection frame in canvas coordinates; a null rect draws no frame.
  QRect selection;
  std::function<void()> onResize;
  std::function<void(Qt::MouseButton, QPoint)> onPress, onRelease;
  std::function<void(Qt::MouseButtons, QPoint)> onMove;

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (onResize) onResize();
  }
  // The press, move and release callbacks are called without a check, so they must be set before
  // the canvas gets mouse input.
  void mousePressEvent(QMouseEvent* e) override { onPress(e->button(), e->position().toPoint()); }
  void mouseMoveEvent(QMouseEvent* e) override { onMove(e->buttons(), e->position().toPoint()); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    onRelease(e->button(), e->position().toPoint());
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, picture);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    // drawRect outlines one pixel past the right and bottom edges, so both rects shrink by one to
    // stay inside the widget.
    if (!selection.isNull()) p.drawRect(selection.adjusted(0, 0, -1, -1));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
};

TFLayout::TFLayout(const TColorInfo& systemPalette, QWidget* parent)
    : TFDockForm(parent), systemPalette_(systemPalette) {
  setObjectName("FLayout");
  setWindowTitle("Layout");
  resize(579, 505);

  drawPanel_ = new Canvas(this);
  drawPanel_->setObjectName("DrawPanel");
  // Each resize refits the designs to the new canvas size before repainting.
  drawPanel_->onResize = [this] {
    designs_.FitToArea(drawPanel_->width(), drawPanel_->height());
    PaintLayout(true, false);
  };
  drawPanel_->onPress = [this](Qt::MouseButton b, QPoint at) { DrawPanelMouseDown(b, at); };
  dragGuard_ = std::make_unique<TGestureGuard>([this] { AbandonDrag(); });
  drawPanel_->onMove = [this](Qt::MouseButtons b, QPoint at) { DrawPanelMouseMove(b, at); };
  drawPanel_->onRelease = [this](Qt::MouseButton b, QPoint at) { DrawPanelMouseUp(b, at); };

  auto* panel1 = new QWidget(this);
  panel1->setObjectName("Panel1");
  panel1->setFixedHeight(35);
  auto* label1 = new QLabel("File Name", panel1);
  label1->setObjectName("Label1");
  fileNameEdit_ = new QLineEdit(panel1);
  fileNameEdit_->setObjectName("FileNameEdit");
  fileNameEdit_->setFixedWidth(140);
  LimitEditToUtf8Bytes(fileNameEdit_, kFileTitleLength);
  fileNameEdit_->setAttribute(Qt::WA_InputMethodEnabled, false);
  auto* row = new QHBoxLayout(panel1);
  row->setContentsMargins(8, 4, 8, 4);
  row->addWidget(label1);
  row->addWidget(fileNameEdit_);
  row->addStretch();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(drawPanel_, 1);
  column->addWidget(panel1);

  popupMenu_ = MakePopupMenu();
  popupMenu_->addSeparator()->setObjectName("N1");
  menuDel_ = popupMenu_->addAction("&Delete");
  menuDel_->setObjectName("MenuDel");
  menuDelAll_ = popupMenu_->addAction("Delete &All");
  menuDelAll_->setObjectName("MenuDelAll");
  connect(menuDel_, &QAction::triggered, this, [this] {
    if (onMenuDel) onMenuDel(0);
  });
  connect(menuDelAll_, &QAction::triggered, this, [this] {
    if (onMenuDel) onMenuDel(1);
  });
  connect(drawPanel_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    PopupMenuPopup();
    popupMenu_->exec(drawPanel_->mapToGlobal(at));
  });
  // This policy makes the canvas emit customContextMenuRequested, which the connection above turns
  // into the popup.
  drawPanel_->setContextMenuPolicy(Qt::CustomContextMenu);
}

TFLayout::~TFLayout() = default;

QWidget* TFLayout::DrawPanel() const { return drawPanel_; }

int TFLayout::LoadFile(std::string& path, int x, int y) {
  const int index = designs_.AddFile(path, systemPalette_, x, y);
  // A negative index means the read failed; the box names the path and nothing else changes.
  if (index < 0) {
    ShowMessageBox(true, kMsgReadFailed, path);
    return -1;
  }
  ++edits_;
  // Only a design added at an index above 0 rebuilds merged_; CurrentDesign shows a single design
  // as itself.
  if (index > 0) RebuildMerged();
  UpdateColorFrame();
  designs_.FitToArea(drawPanel_->width(), drawPanel_->height());
  PaintLayout(true, false);
  // A design read has a plain four-byte extension: only those lead to a reader.
  path = std::filesystem::path(path).filename().string();
  // Drops the last four bytes, the dot and a three-letter extension. For example, "rose.abc"
  // becomes "rose", and a name shorter than four bytes becomes empty.
  path.resize(path.size() >= 4 ? path.size() - 4 : 0);
  // The title is set only while the edit is empty. It is cut to the byte limit, and bytes that are
  // not UTF-8 show as U+FFFD.
  if (fileNameEdit_->text().isEmpty())
    fileNameEdit_->setText(CutToUtf8Bytes(FileNameText(path), kFileTitleLength));
  return index;
}

int TFLayout::DeleteDesign(int i) {
  ++edits_;
  int position = -1;
  if (i < 0) {
    designs_.Clear();
    fileNameEdit_->clear();
  } else {
    // The display position is read before Delete removes the design.
    position = designs_.FindOrder(i);
    designs_.Delete(i);
    // The title goes only if the deleted design had a position and FindOrder(0) then finds
    // nothing.
    if (position >= 0 && designs_.FindOrder(0) < 0) fileNameEdit_->clear();
  }
  // With one design or none left, merged_ is emptied, and CurrentDesign returns a lone design
  // directly.
  if (designs_.GetCount() > 1) {
    RebuildMerged();
  } else {
    merged_.clear();
  }
  UpdateColorFrame();
  PaintLayout(true, true);
  return position;
}

void TFLayout::MoveDesignOrder(int from, int to) {
  ++edits_;
  designs_.MoveOrder(from, to);
  if (designs_.GetCount() > 1) {
    RebuildMerged();
    UpdateColorFrame();
  }
  PaintLayout(true, false);
}

TStitchItem& TFLayout::CurrentDesign() {
  // With exactly one design, that item is returned; with none or several, merged_ is returned,
  // which is empty when none are left.
  if (designs_.GetCount() == 1) return *designs_.GetItem(0);
  return merged_;
}

void TFLayout::DrawDesignThumbnail(int i, platform::Bitmap& bitmap) {
  designs_.DrawItem(i, bitmap, nullptr);
}

void TFLayout::UpdateColorFrame() {
  if (onUpdateColorFrame) onUpdateColorFrame(CurrentDesign());
}

void TFLayout::SetDataColors(bool dataColors) {
  dataColors_ = dataColors;
  PaintLayout(true, false);
}

void TFLayout::PaintLayout(bool full, bool refit) {
  const int w = drawPanel_->width();
  const int h = drawPanel_->height();
  // A canvas with no area yet is not painted.
  if (w <= 0 || h <= 0) return;
  platform::Bitmap target(w, h);
  if (full) {
    if (refit) designs_.Refit(w, h);
    // The machine palette is used only when data colours are off and the callback is set;
    // otherwise DrawLayout gets nullptr.
    const TColorInfo* palette = dataColors_ || !machinePalette ? nullptr : machinePalette();
    designs_.DrawLayout(CurrentDesign(), target.GetCanvas(), BackColor(), 0, 0, w, h, palette);
  } else {
    // Without full, designs_ paints its buffer as it is, with no refit and no palette.
    designs_.PaintBuffer(target.GetCanvas());
  }
  drawPanel_->picture = ToQImage(target);
  TRect r;
  // r's right and bottom are taken as inclusive corners.
  drawPanel_->selection = designs_.GetSelectedRect(r)
                              ? QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom))
                              : QRect();
  drawPanel_->update();
}

void TFLayout::SetBackColor(std::uint32_t colour) {
  SetBackColorValue(colour);
  PaintLayout(true, false);
}

bool TFLayout::IsDrawPanel(int x, int y) const { return drawPanel_->rect().contains(x, y); }

void TFLayout::RebuildMerged() {
  merged_.clear();
  designs_.MergeItems(merged_);
}

void TFLayout::PopupMenuPopup() {
  CheckBackColorItem();
  // Delete needs a selected design; Delete All needs at least one design.
  menuDel_->setEnabled(designs_.GetSelected() >= 0);
  menuDelAll_->setEnabled(designs_.GetCount() > 0);
}
