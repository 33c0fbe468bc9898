// TFLayout: selecting a design with the mouse and dragging its outline to move, queue or
// trash it (the gesture is TLayoutDrag's, the drop TLayoutDrop's). Only the tests against the
// trash button and the machine panels use the main window's coordinates.
#include <QGuiApplication>
#include <QWidget>

#include "hoopdesk/layout/dragoutline.h"
#include "hoopdesk/layout/flayout.h"
#include "hoopdesk/layout/layoutdrop.h"
#include "shared/common.h"

// AbandonDrag runs first, so a press that comes while a gesture is still armed ends it and pops
// its cursor. Press then finds the gesture unarmed, so each override cursor pushed below is
// matched by exactly one restore.
void TFLayout::DrawPanelMouseDown(Qt::MouseButton button, QPoint at) {
  AbandonDrag();
  // Hit testing uses unzoomed design coordinates, while `at` stays in panel pixels for the drag
  // offset.
  const TPoint p = UnzoomPoint(designs_.GetZoom(false), at.x(), at.y());
  const int hit = designs_.HitTest(p.x, p.y);
  // Repaints only when the selection changes; a press on empty space selects whatever HitTest
  // returns for no design.
  if (hit != designs_.GetSelected()) {
    designs_.SetSelected(hit);
    PaintLayout(false, false);
  }
  // Records the edit count at the press. If edits_ differs at move or release, the drop becomes
  // None, because the pressed design may no longer be the selected one.
  if (button == Qt::LeftButton && hit >= 0) pressedAt_ = edits_;
  // True only when this press arms the gesture. The cursor pushed here is popped by AbandonDrag or
  // by release.disarm.
  if (drag_.Press(button == Qt::LeftButton, hit, at))
    QGuiApplication::setOverrideCursor(Qt::DragMoveCursor);
}

// The selected design's rectangle, mapped into the drag space and shifted by the pointer's offset
// from the press. For example, a rect (10,20)-(60,50), a press at (15,25) and the pointer at
// (40,35) give a 50x30 box moved by (25,10).
QRect TFLayout::DragOutlineRect(QPoint at) const {
  TRect r;
  // With no selection the outline rectangle is empty.
  if (!designs_.GetSelectedRect(r)) return {};
  const QPoint topLeft = DrawPanel()->mapTo(host_->DragSpace(), QPoint(r.left, r.top));
  return QRect(topLeft, QSize(r.right - r.left, r.bottom - r.top)).translated(drag_.Offset(at));
}

void TFLayout::DrawPanelMouseMove(Qt::MouseButtons buttons, QPoint at) {
  // host_ is checked here, so Move only reports true when the host_ calls below can go through.
  const bool selected = designs_.GetSelected() >= 0 && host_ != nullptr;
  if (!drag_.Move((buttons & Qt::LeftButton) != 0, selected)) return;
  QWidget* space = host_->DragSpace();
  // The outline is created on the first move of a gesture, inside the drag space, and lives until
  // EndDragOutline.
  if (dragOutline_ == nullptr) dragOutline_ = std::make_unique<TDragOutline>(space);
  dragOutline_->ShowAt(DragOutlineRect(at));
  // The trash and machine tests take main-window coordinates, so the pointer is mapped out of the
  // panel.
  const QPoint w = DrawPanel()->mapTo(space, at);
  const bool overTrash = host_->IsTrashBox(w.x(), w.y());
  host_->SetTrashActive(overTrash);
  // Decided the same way as at release, so the cursor predicts the outcome: forbidden where the
  // release would do nothing.
  const TLayoutDrop drop =
      edits_ != pressedAt_ ? TLayoutDrop::None
                           : DecideLayoutDrop(overTrash, host_->MachineAtFormPoint(w.x(), w.y()),
                                              IsDrawPanel(at.x(), at.y()));
  QGuiApplication::changeOverrideCursor(drop == TLayoutDrop::None ? Qt::ForbiddenCursor
                                                                  : Qt::DragMoveCursor);
}

void TFLayout::EndDragOutline() { dragOutline_.reset(); }

// The outline always goes. The trash highlight and the cursor are undone only if the gesture was
// armed, matching the single push made on the press.
void TFLayout::AbandonDrag() {
  EndDragOutline();
  if (!drag_.Abandon()) return;
  if (host_ != nullptr) host_->SetTrashActive(false);
  QGuiApplication::restoreOverrideCursor();
}

void TFLayout::DrawPanelMouseUp(Qt::MouseButton button, QPoint at) {
  int i = designs_.GetSelected();
  // Drop is true only for a left release after a shown outline with a design selected. The host_
  // check inside it makes the host_ calls below valid.
  const TLayoutRelease release =
      drag_.Release(button == Qt::LeftButton, i >= 0 && host_ != nullptr);
  if (release.drop) {
    EndDragOutline();
    const QPoint w = DrawPanel()->mapTo(host_->DragSpace(), at);
    const bool overTrash = host_->IsTrashBox(w.x(), w.y());
    // The trash button wins over any machine panel under it; the machine is then -1.
    const int machine = overTrash ? -1 : host_->MachineAtFormPoint(w.x(), w.y());
    // The designs changed since the press: what was pressed is not what is selected now.
    const TLayoutDrop drop =
        edits_ != pressedAt_ ? TLayoutDrop::None
                             : DecideLayoutDrop(overTrash, machine, IsDrawPanel(at.x(), at.y()));
    host_->SetTrashActive(false);
    switch (drop) {
      case TLayoutDrop::Queue:
        host_->QueueLayoutDesign(machine, CurrentDesign());
        break;
      case TLayoutDrop::Move: {
        // The design moves by the pointer's travel in panel pixels since the press.
        const QPoint by = drag_.Offset(at);
        designs_.MoveItem(i, by.x(), by.y());
        // The merged rebuild and the colour frame update are only needed when more than one design
        // is laid out.
        if (designs_.GetCount() > 1) {
          RebuildMerged();
          UpdateColorFrame();
        }
        PaintLayout(true, true);
        break;
      }
      case TLayoutDrop::Trash:
        host_->DeleteLayoutDesign(i);
        // The deleted design has no order row, so the order list selection is cleared below.
        i = -1;
        break;
      case TLayoutDrop::None:
        break;
    }
  }
  // Also removes the outline when the release did not drop, for example a release of another
  // button.
  EndDragOutline();
  if (host_ != nullptr) host_->SelectOrderRow(i >= 0 ? designs_.FindOrder(i) : -1);
  // disarm is true only when the gesture was armed, popping the cursor pushed at the press.
  if (release.disarm) QGuiApplication::restoreOverrideCursor();
}
