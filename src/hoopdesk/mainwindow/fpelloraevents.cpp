// TFPellora: the bindings of the form's events, the Send tab's geometry and drags, the Order
// list and the window placement.
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "hoopdesk/browser/designbrowser.h"
#include "hoopdesk/colours/fcolorframe.h"
#include "hoopdesk/controls/anibutton.h"
#include "hoopdesk/controls/bitmapimage.h"
#include "hoopdesk/controls/draglabel.h"
#include "hoopdesk/controls/dropdownbutton.h"
#include "hoopdesk/controls/gestureguard.h"
#include "hoopdesk/controls/liftbutton.h"
#include "hoopdesk/dialogs/fabout.h"
#include "hoopdesk/dialogs/frecent.h"
#include "hoopdesk/layout/flayout.h"
#include "hoopdesk/mainwindow/fpellora.h"
#include "hoopdesk/mainwindow/orderlist.h"
#include "hoopdesk/panels/sendtablayout.h"
#include "hoopdesk/settings/settingchecks.h"
#include "hoopdesk/trace/ftrace.h"
#include "platform/bitmap.h"

namespace {

// Side in pixels of the square bitmap that a dragged queued design is drawn into for the drag
// label, so every label is 64 by 64.
constexpr int kDragImage = 64;
// The showCmd value that StorePlacement writes for a maximized window and that ApplyPlacement
// reads back to maximize it; StorePlacement writes 1 otherwise, and any other stored value leaves
// the window in its normal state.
constexpr std::int32_t kShowMaximized = 3;

}  // namespace

// Bind connects the menus, tabs, buttons, scroll bars and colour-frame signals to their handlers,
// and filters the events of the Send images, TabSend and PanelPart. layout_, browser_ and the ui_
// widgets are dereferenced straight away, so all of them must exist before this runs.
void TFPellora::Bind() {
  connect(ui_.Timer, &QTimer::timeout, this, &TFPellora::TimerTimer);
  connect(ui_.MenuExit, &QAction::triggered, this, &QWidget::close);
  // White and Gray pass 0 and 1, the same numbers the UI stores as their action data.
  connect(ui_.MenuWhite, &QAction::triggered, this, [this] { MenuBackColorClick(0); });
  connect(ui_.MenuGray, &QAction::triggered, this, [this] { MenuBackColorClick(1); });
  connect(ui_.MenuTcpip, &QAction::triggered, this, &TFPellora::MenuTcpipClick);
  connect(ui_.MenuRecent, &QAction::triggered, this, [this] {
    TFRecent dialog(this, settings_);
    dialog.exec();
  });
  connect(ui_.MenuAbout, &QAction::triggered, this, [this] {
    TFAbout dialog(this);
    dialog.exec();
  });
  connect(ui_.MenuColorSet, &QAction::triggered, this, &TFPellora::MenuColorSetClick);
  connect(ui_.MenuPort, &QAction::triggered, this, &TFPellora::MenuPortClick);
  connect(ui_.MenuWindowTab, &QAction::triggered, this, &TFPellora::MenuWindowTabClick);
  connect(ui_.MenuWindowTileH, &QAction::triggered, this,
          [this] { MenuWindowTileClick(Qt::Horizontal); });
  connect(ui_.MenuWindowTileV, &QAction::triggered, this,
          [this] { MenuWindowTileClick(Qt::Vertical); });

  connect(ui_.TrashBtn, &TDropDownButton::clicked, this, &TFPellora::TrashBtnClick);
  // Delete and Delete All pass tags 0 and 1. The layout window's own delete menu reaches the same
  // handler with its tag.
  connect(ui_.MenuDel, &QAction::triggered, this, [this] { MenuDelClick(0); });
  connect(ui_.MenuDelAll, &QAction::triggered, this, [this] { MenuDelClick(1); });
  layout_->onMenuDel = [this](int tag) { MenuDelClick(tag); };
  layout_->onUpdateColorFrame = [this](TStitchItem& design) {
    ui_.FMainColorFrame->Setup(&design);
  };
  layout_->machinePalette = [this] { return ui_.FMainColorFrame->Palette(); };

  // After each tab switch, the browser learns whether the Stitch page is now the current one.
  connect(ui_.PageControl, &QTabWidget::currentChanged, this, [this] {
    browser_->PageControlChange(ui_.PageControl->currentWidget() == ui_.TabStitch);
  });
  connect(ui_.FoldersBtn, &QToolButton::clicked, this, [this] { browser_->FoldersBtnClick(); });
  BindBrowser();

  // Only the operator's moves reach the handler: a position set from the settings (555) is
  // neither rounded nor marks them modified.
  connect(ui_.TrackBar, &QSlider::actionTriggered, this,
          [this] { TrackBarChange(ui_.TrackBar->sliderPosition()); });
  connect(ui_.SendAllBtn, &QPushButton::clicked, this, &TFPellora::SendAllBtnClick);
  BindSendTab();
  // A change on the horizontal bar only tells the panel manager that the queue scrolled. The
  // vertical bar also passes its new position.
  connect(ui_.HScroll, &QScrollBar::valueChanged, this, [this] { panels_.QueueScrolled(); });
  connect(ui_.VScroll, &QScrollBar::valueChanged, this,
          [this](int position) { panels_.MachinesScrolled(position); });
  // Filtering the images routes their presses, moves, releases and double-clicks through
  // eventFilter to SendImgMouse.
  for (int k = 0; k < kPanelSlots; ++k) {
    ui_.SendImg[k]->installEventFilter(this);
  }
  // The guard is handed AbandonQueuedDrag as the way to drop a drag in progress. That call does
  // nothing when no drag is under way.
  queuedDragGuard_ = std::make_unique<TGestureGuard>([this] { AbandonQueuedDrag(); });
  ui_.TabSend->installEventFilter(this);
  ui_.PanelPart->installEventFilter(this);

  // TOrderList handles the row drags of the Order list and reports each move to ListBoxDragDrop as
  // a source row and a target row.
  orderList_ = std::make_unique<TOrderList>(
      ui_.ListBox, [this](int source, int target) { ListBoxDragDrop(source, target); });
  // A click selects the layout design that sits at the clicked order position, then repaints the
  // layout.
  connect(ui_.ListBox, &QListWidget::itemClicked, this, [this] {
    layout_->SelectDesign(layout_->DesignAtOrder(ui_.ListBox->currentRow()));
    layout_->PaintLayout(false, false);
  });

  TFColorFrame* frame = ui_.FMainColorFrame;
  // The frame asks for machine i's palette. An index with no machine record yields null.
  frame->machinePalette = [this](int i) -> TColorInfo* {
    TMachineRecord* record = panels_.GetMachine(i);
    return record != nullptr ? &record->palette : nullptr;
  };
  // Two colour-frame signals share this handler: the layout view repaints only when TakeChanged
  // reports true.
  const auto repaintWhenChanged = [this] {
    if (ui_.FMainColorFrame->TakeChanged()) RefreshLayoutView();
  };
  connect(frame, &TFColorFrame::PanelSrcColorMouseUp, this, repaintWhenChanged);
  connect(frame, &TFColorFrame::PanelDstColorMouseDown, this, repaintWhenChanged);
  connect(frame, &TFColorFrame::DockRefresh, this, &TFPellora::PostDockRefresh);
  connect(frame, &TFColorFrame::ColorModeRGClick, this,
          [this] { layout_->SetDataColors(ui_.FMainColorFrame->IsDataMode()); });
  connect(frame, &TFColorFrame::MachineCBChange, this, [this] {
    if (!ui_.FMainColorFrame->IsDataMode()) RefreshLayoutView();
  });
  // A double-click opens the colour-set dialog and refreshes the frame only outside data mode. In
  // either mode, the view repaints if the frame reports a change.
  connect(frame, &TFColorFrame::PanelSrcColorDblClick, this, [this] {
    if (!ui_.FMainColorFrame->IsDataMode()) {
      MenuColorSetClick();
      layout_->UpdateColorFrame();
    }
    if (ui_.FMainColorFrame->TakeChanged()) RefreshLayoutView();
  });
}

// The frame's mappings are cleared, then the layout moves the design from the source position to
// the target position. The list then selects the target row so the moved design stays highlighted.
void TFPellora::ListBoxDragDrop(int source, int target) {
  ui_.FMainColorFrame->ClearMappings();
  layout_->MoveDesignOrder(source, target);
  ui_.ListBox->setCurrentRow(target);
}

// Slot geometry is recomputed from the tab's width through TSendTabLayout. The panel manager then
// redraws the images and re-shows the machines from the first visible one, so the contents fit the
// new sizes.
void TFPellora::TabSendResize() {
  const int width = ui_.TabSend->width();
  // The panels always leave room for the machine scroll bar at its full width: they stay put
  // when a seventh machine brings it, and it needs no laying out of its own, whether the tab
  // shows or not.
  const int scroll = ui_.VScroll->sizeHint().width();
  for (int k = 0; k < kPanelSlots; ++k) {
    const TSlotPlace place = TSendTabLayout::Slot(k, width, scroll);
    ui_.SendImg[k]->setGeometry(place.image);
    ui_.SendBtn[k]->move(place.sendBtn);
    ui_.Lbl[k]->move(place.lbl);
    ui_.SewBtn[k]->move(place.sewBtn);
    ui_.ProgBar[k]->move(place.progBar);
  }
  // The track bar and the two speed labels keep their current y. Only their x, and the bar's
  // width, follow the tab.
  ui_.VScroll->setGeometry(TSendTabLayout::MachineScroll(width, scroll));
  ui_.SendAllBtn->resize(ui_.SendAllBtn->sizeHint());
  ui_.TrackBar->setGeometry(TSendTabLayout::TrackBar(width, scroll, ui_.TrackBar->y()));
  ui_.SpLbl->move(TSendTabLayout::kSpeedLabelLeft, ui_.SpLbl->y());
  ui_.TrackLbl->move(TSendTabLayout::kSpeedValueLeft, ui_.TrackLbl->y());
  panels_.RefreshPanelImages();
  panels_.ShowMachinesFrom(panels_.GetFirstVisible());
}

// Resizes of TabSend and PanelPart are not consumed, so they go on to the base class. Every event
// on a SendImg or SewBtn is decided by that slot's mouse handler alone.
bool TFPellora::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_.TabSend && event->type() == QEvent::Resize) {
    TabSendResize();
  } else if (watched == ui_.TabSend && event->type() == QEvent::Wheel) {
    // The wheel over the panels turns the machine scroll bar, as it does over the bar itself.
    if (!ui_.VScroll->isVisible()) return false;
    // The wheel event is forwarded to the bar and consumed, so the tab does not handle it a second
    // time. While the bar is hidden, the wheel passes on untouched.
    QCoreApplication::sendEvent(ui_.VScroll, event);
    event->accept();
    return true;
  } else if (watched == ui_.PanelPart && event->type() == QEvent::Resize) {
    browser_->PanelPartResize();
  }
  for (int k = 0; k < kPanelSlots; ++k) {
    if (watched == ui_.SendImg[k]) return SendImgMouse(k, event);
    if (watched == ui_.SewBtn[k]) return SewBtnMouse(k, event);
  }
  return QMainWindow::eventFilter(watched, event);
}

// A press records the design, the first move builds the drag label, later moves track it over the
// trash button, and the release ends the drag. Event types other than these four are passed on
// unhandled.
bool TFPellora::SendImgMouse(int slot, QEvent* event) {
  const auto type = event->type();
  if (type == QEvent::MouseButtonDblClick) {
    SendImgDblClick(slot, static_cast<QMouseEvent*>(event)->position().toPoint());
    return true;
  }
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
      type != QEvent::MouseButtonRelease)
    return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  // Any press, of any button, first drops an unfinished drag, so a stale label or trash highlight
  // never outlives it.
  if (type == QEvent::MouseButtonPress) AbandonQueuedDrag();
  if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
    // The drag takes the design pressed, whatever the queue does until the pointer moves.
    queuedDrag_ = PressedQueuedDesign(slot, mouse->position().toPoint());
    // Taken, so that the moves and the release come back to the image.
    return queuedDrag_.has_value();
  }
  if (type == QEvent::MouseMove) {
    // Moves without the left button pass through. Moves during a left press that found no design
    // are swallowed.
    if (!(mouse->buttons() & Qt::LeftButton)) return false;
    if (!queuedDrag_) return true;
    // The label is built only on the first move, so a click without movement never shows one. The
    // design is drawn alone in a one-item stitch, with its machine's palette, or with none if that
    // cookie no longer finds a machine.
    if (!dragLabel_) {
      const TMachineRecord* record =
          panels_.GetMachine(panels_.FindMachineByCookie(queuedDrag_->cookie));
      platform::Bitmap bitmap(kDragImage, kDragImage);
      TStitch one;
      one.AddItem(queuedDrag_->design);
      one.DrawItem(0, bitmap, record ? &record->palette : nullptr);
      dragLabel_ = std::make_unique<TDragLabel>(this, QPixmap::fromImage(ToQImage(bitmap)),
                                                "QueuedDragImage", Qt::DragMoveCursor);
    }
    const QPoint at = mapFromGlobal(mouse->globalPosition().toPoint());
    dragLabel_->Follow(mouse->globalPosition().toPoint());
    // IsTrashBox works in window coordinates, so the global pointer position is mapped first.
    // While the pointer is over the trash, the button lights up and the label shows that it can
    // drop.
    const bool overTrash = IsTrashBox(at.x(), at.y());
    ui_.TrashBtn->SetActive(overTrash);
    dragLabel_->SetCanDrop(overTrash);
    return true;
  }
  if (type == QEvent::MouseButtonRelease && queuedDrag_) {
    const QPoint at = mapFromGlobal(mouse->globalPosition().toPoint());
    // A release can discard only after the pointer has moved, because the label exists only from
    // the first move. A press and release without movement ends the drag without discarding.
    EndQueuedDrag(dragLabel_ != nullptr && IsTrashBox(at.x(), at.y()));
    return true;
  }
  return false;
}

// The slot is mapped to its machine and the point to a queue position. The result carries the
// machine's cookie, the position and the design, so EndQueuedDrag can find the machine and the
// design again later.
std::optional<TQueuedDrag> TFPellora::PressedQueuedDesign(int slot, QPoint point) const {
  const int machine = panels_.SlotToMachine(slot);
  const int position = panels_.DesignAtPoint(slot, point);
  const TMachineRecord* record = panels_.GetMachine(machine);
  const TStitchItem* design = record ? record->queue.GetItem(position) : nullptr;
  // The design on its way to the machine stays where it is.
  if (!design || panels_.IsBeingSent(machine, position)) return std::nullopt;
  return TQueuedDrag{record->cookie, position, *design};
}

// The queued design under a point of a slot's image.
int TFPellora::QueuedDesignAt(int slot, QPoint point) { return panels_.DesignAtPoint(slot, point); }

// When nothing is in progress, it returns early and leaves the trash button's state alone.
void TFPellora::AbandonQueuedDrag() {
  if (!queuedDrag_ && !dragLabel_) return;
  dragLabel_.reset();
  queuedDrag_.reset();
  ui_.TrashBtn->SetActive(false);
}

// This must only be called while queuedDrag_ holds a drag, since it is dereferenced below. The
// label and the trash highlight are cleared on every release, whether or not anything is
// discarded.
void TFPellora::EndQueuedDrag(bool overTrash) {
  dragLabel_.reset();
  ui_.TrashBtn->SetActive(false);
  const TQueuedDrag drag = std::move(*queuedDrag_);
  queuedDrag_.reset();
  if (!overTrash) return;
  // The queue may have moved on since the drag began: find the design again by what it is.
  const int machine = panels_.FindMachineByCookie(drag.cookie);
  const TMachineRecord* record = panels_.GetMachine(machine);
  if (record == nullptr) return;
  const int position = FindQueuedDesign(record->queue, drag);
  if (position >= 0) panels_.DiscardQueuedDesign(position, machine);
}

// The stored rectangle is clamped to the present screens, and only a non-empty result is applied.
// The right pane then takes the checked panel width, and the left pane gets the rest but never
// less than 307, the left part's minimum width: a 1000-wide window with a panel width of 400 gives
// sizes {600, 400}.
void TFPellora::ApplyPlacement() {
  // A stored placement may name a screen that is gone: keep the window on a present one.
  QList<QRect> screens;
  for (const QScreen* screen : QGuiApplication::screens())
    screens.push_back(screen->availableGeometry());
  const TWindowPlacement p = ClampPlacement(settings_.Placement, screens);
  if (p.right > p.left && p.bottom > p.top)
    setGeometry(p.left, p.top, p.right - p.left, p.bottom - p.top);
  if (p.showCmd == kShowMaximized) setWindowState(windowState() | Qt::WindowMaximized);
  const int panelWidth = CheckedPanelWidth(settings_.PanelWidth, width() - 307);
  ui_.SplitterV->setSizes({std::max(307, width() - panelWidth), panelWidth});
}

// normalGeometry makes a maximized window store its restored rectangle. Right and bottom are left
// + width and top + height, so left 100 with width 800 stores right 900, and ApplyPlacement's
// right − left gives 800 back.
void TFPellora::StorePlacement() {
  TWindowPlacement& p = settings_.Placement;
  const QRect normal = normalGeometry();
  p.length = 44;
  p.left = normal.left();
  p.top = normal.top();
  p.right = normal.left() + normal.width();
  p.bottom = normal.top() + normal.height();
  p.showCmd = isMaximized() ? kShowMaximized : 1;
}
