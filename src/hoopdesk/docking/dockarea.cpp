/*
 * Lays out two dock forms either as tabs of a page control or side by side in a splitter on a tile
 * panel, and moves them between these arrangements. Mouse events of each form's grabber and of the
 * tab bar are filtered here and fed to grip_, which decides whether a press is taken, a move is a
 * drag, and a release is a drop or a click. Drags go to the form's DockDragMove and DockDragEnd.
 * DockZoneAt and DockSiteAt tell where a global point falls, and DockFormAt arranges the forms for
 * the alignment chosen.
 */
#include "hoopdesk/docking/dockarea.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <utility>

#include "hoopdesk/docking/fdockform.h"

TDockArea::TDockArea(QTabWidget* pages, QWidget* tilePanel, QSplitter* tiles,
                     std::array<TFDockForm*, 2> forms)
    : pages_(pages), tilePanel_(tilePanel), tiles_(tiles), forms_(forms) {
  for (TFDockForm* form : forms_) {
    // Each form gets this area as its host, and its grabber's mouse events pass through
    // eventFilter.
    form->SetDockHost(this);
    form->Grabber()->installEventFilter(this);
  }
  pages_->tabBar()->installEventFilter(this);
}

void TDockArea::ShowGrabbers(bool shown) {
  for (TFDockForm* form : forms_) form->ShowGrabber(shown);
}

void TDockArea::AddPages() {
  for (TFDockForm* form : forms_) pages_->addTab(form, form->windowTitle());
}

void TDockArea::ShowAsPages() {
  ShowGrabbers(false);
  AddPages();
  // Only the current page shows: a page shown behind it would be laid out and drawn at the
  // size it had before it was ever a page.
  for (TFDockForm* form : forms_) form->setVisible(form == pages_->currentWidget());
}

void TDockArea::TabLayout() {
  // The forms come back from the splitter as pages only if the tile panel was showing.
  const bool panelWasVisible = !tilePanel_->isHidden();
  tilePanel_->hide();
  ShowGrabbers(false);
  pages_->show();
  if (panelWasVisible) AddPages();
  // forms_[0] always ends up as the first tab and the current one. For example, with it at index
  // 1, moveTab(1, 0) puts it first.
  if (const int first = pages_->indexOf(forms_[0]); first > 0) pages_->tabBar()->moveTab(first, 0);
  pages_->setCurrentIndex(0);
}

void TDockArea::Tile(Qt::Orientation orientation) {
  tilePanel_->show();
  tiles_->setOrientation(orientation);
  for (TFDockForm* form : forms_) tiles_->addWidget(form);
  // Half each, also before the panel has its size.
  tiles_->setStretchFactor(0, 1);
  tiles_->setStretchFactor(1, 1);
  // The split uses the page control's current extent. For example, 301 pixels gives 150 and 151.
  const int whole = orientation == Qt::Horizontal ? pages_->width() : pages_->height();
  tiles_->setSizes({whole / 2, whole - whole / 2});
  for (TFDockForm* form : forms_) form->show();
  ShowGrabbers(true);
  pages_->hide();
}

TFDockForm* TDockArea::DockSiteAt(QPoint global) const {
  for (TFDockForm* form : forms_) {
    if (form->isVisible() && form->rect().contains(form->mapFromGlobal(global))) return form;
  }
  return nullptr;
}

TDockTarget TDockArea::DockZoneAt(QPoint global) const {
  // The zones divide the docking area as it is shown: the page control, or the tile panel.
  QWidget* area = pages_->isVisible() ? static_cast<QWidget*>(pages_) : tilePanel_;
  const QPoint at = area->mapFromGlobal(global);
  const TDockZone zone = GetDockZone(area->width(), area->height(), {at.x(), at.y()});
  if (zone.align == alNone) return {};
  // The preview's right and bottom are exclusive, so the QRect corners are one less. For example,
  // left 0 and right 100 give a rect 100 wide.
  const QRect local(QPoint(zone.preview.left, zone.preview.top),
                    QPoint(zone.preview.right - 1, zone.preview.bottom - 1));
  return {zone.align, QRect(area->mapToGlobal(local.topLeft()), local.size())};
}

void TDockArea::DockFormAt(TFDockForm* target, TFDockForm* dropped, TDockAlign align) {
  if (align == alNone) return;
  const TDockPlacement place = DockPlacement(align);
  // A drop on the pages zone makes pages with the dropped form current; every other zone tiles the
  // two forms.
  if (place.pages) {
    TabLayout();
    pages_->setCurrentWidget(dropped);
    return;
  }
  tilePanel_->show();
  tiles_->setOrientation(place.sideBySide ? Qt::Horizontal : Qt::Vertical);
  // Splitter index 0 is left or top, so droppedFirst puts the dropped form there and the target
  // after it.
  tiles_->addWidget(place.droppedFirst ? dropped : target);
  tiles_->addWidget(place.droppedFirst ? target : dropped);
  target->show();
  dropped->show();
  ShowGrabbers(true);
  pages_->hide();
}

bool TDockArea::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
      break;
    default:
      // Events other than press, move and release pass through untouched.
      return false;
  }
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (watched == pages_->tabBar()) return TabMouse(mouse);
  for (TFDockForm* form : forms_) {
    if (watched == form->Grabber()) return GrabberMouse(form, mouse);
  }
  return false;
}

bool TDockArea::GrabberMouse(TFDockForm* form, QMouseEvent* mouse) {
  if (mouse->type() == QEvent::MouseButtonPress) {
    // A grabber press is not a tab press; clearing tab_ means its release shows no page.
    tab_ = -1;
    // Only a left press is taken; returning true keeps it from the grabber.
    return grip_.Press(mouse->button() == Qt::LeftButton, mouse->globalPosition().toPoint()) ==
           TGripStep::Take;
  }
  return DragMouse(form, mouse);
}

bool TDockArea::DragMouse(TFDockForm* form, QMouseEvent* mouse) {
  const QPoint global = mouse->globalPosition().toPoint();
  if (mouse->type() == QEvent::MouseMove) {
    const bool held = (mouse->buttons() & Qt::LeftButton) != 0;
    // Unless grip_ reports a drag, the move is left to the widget.
    if (grip_.Move(global, held, QApplication::startDragDistance()) != TGripStep::Drag)
      return false;
    form->DockDragMove(global);
    return true;
  }
  // tab_ is read and cleared in one step, so a pressed tab counts for one release only.
  const int tab = std::exchange(tab_, -1);
  switch (grip_.Release()) {
    case TGripStep::Drop:
      form->DockDragEnd(global);
      return true;
    case TGripStep::Click:
      // A click on a page tab shows its page; on a grabber it does nothing.
      if (tab >= 0 && tab == pages_->tabBar()->tabAt(mouse->position().toPoint()))
        pages_->setCurrentIndex(tab);
      return true;
    default:
      return false;
  }
}

bool TDockArea::TabMouse(QMouseEvent* mouse) {
  const QPoint global = mouse->globalPosition().toPoint();
  QTabBar* bar = pages_->tabBar();
  if (mouse->type() == QEvent::MouseButtonPress) {
    // The page changes when the button comes up without a drag, so the form shown stays
    // where it is while another tab is dragged onto it.
    tab_ = mouse->button() == Qt::LeftButton ? bar->tabAt(mouse->position().toPoint()) : -1;
    // Only a left press on a tab arms grip_; elsewhere tab_ is -1 and the press is not taken.
    return grip_.Press(tab_ >= 0, global) == TGripStep::Take;
  }
  // With tab_ at -1, widget() gives null, so a move or release after an untaken press is left
  // alone.
  auto* form = qobject_cast<TFDockForm*>(pages_->widget(tab_));
  if (form == nullptr) return false;
  return DragMouse(form, mouse);
}
