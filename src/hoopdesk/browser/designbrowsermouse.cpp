// TDesignBrowser: the mouse on the thumbnails (selection, dragging onto the layout window,
// the wheel) and the design colours dialog with saving.
#include <QAbstractButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTreeView>
#include <QWheelEvent>
#include <filesystem>
#include <utility>

#include "hoopdesk/browser/designbrowser.h"
#include "hoopdesk/browser/savedesign.h"
#include "hoopdesk/controls/draglabel.h"
#include "hoopdesk/controls/filenametext.h"
#include "hoopdesk/controls/paintpanel.h"
#include "pelsrvapi/messageids.h"
#include "shared/stitch.h"
#include "shared/stitchpath.h"
#include "shared/util.h"

bool TDesignBrowser::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  // The wheel turns the page a row a step, over the bar as over the thumbnails.
  if ((watched == w_.panelContainer || watched == w_.scrollBar) && type == QEvent::Wheel) {
    imgContainer_.Wheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
    return true;
  }
  for (int slot = 0; slot < TThumbnailPage::kSlots; ++slot) {
    if (watched != w_.images[slot]) continue;
    if (type == QEvent::MouseButtonPress) {
      AbandonDrag();
      pressed_ = PressedThumb(slot);
      event->accept();  // the image takes the mouse, so the release comes back to it
      return true;
    }
    if (type == QEvent::MouseMove) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->buttons() & Qt::LeftButton) ImgMouseMove(slot, mouse->globalPosition().toPoint());
      return true;
    }
    if (type == QEvent::MouseButtonRelease) {
      ImgMouseUp(slot, static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
      return true;
    }
    if (type == QEvent::MouseButtonDblClick) {
      ImgDblClick(slot);
      return true;
    }
    return false;
  }
  return QObject::eventFilter(watched, event);
}

std::optional<TPoint> TDesignBrowser::LayoutDropPoint(QPoint global) const {
  return layoutDropPoint ? layoutDropPoint(global) : std::nullopt;
}

std::optional<TDesignBrowser::TPressedThumb> TDesignBrowser::PressedThumb(int slot) const {
  const TThumbnailPage page = ShownPage();
  if (!page.Shown(slot)) return std::nullopt;
  const int index = page.FileIndex(slot);
  return TPressedThumb{designDir_, fileList_[index], index, w_.images[slot]->pixmap()};
}

void TDesignBrowser::ImgMouseMove(int, QPoint global) {
  if (!pressed_) return;
  if (drag_ == nullptr) {
    drag_ = std::make_unique<TDragLabel>(w_.panelPart->window(), pressed_->picture,
                                         "ThumbDragImage", Qt::DragCopyCursor);
    w_.panelContainer->update();
  }
  drag_->Follow(global);
  drag_->SetCanDrop(LayoutDropPoint(global).has_value());
}

void TDesignBrowser::ImgMouseUp(int, QPoint global) {
  const std::optional<TPressedThumb> pressed = std::exchange(pressed_, std::nullopt);
  if (drag_ != nullptr) {
    drag_.reset();
    const std::optional<TPoint> at = LayoutDropPoint(global);
    if (at && pressed && onAddDesign)
      onAddDesign(FileNameBytes(pressed->folder) + '/' + pressed->name, at->x, at->y);
  }
  if (!pressed || pressed->folder != designDir_) return;
  // The list may have changed meanwhile: the file keeps the selection, not its old place.
  const bool inPlace = pressed->index < static_cast<int>(fileList_.size()) &&
                       fileList_[static_cast<std::size_t>(pressed->index)] == pressed->name;
  const int index = inPlace ? pressed->index : FindDesignFile(fileList_, pressed->name);
  if (index >= 0) SelectThumb(index);
}

void TDesignBrowser::AbandonDrag() {
  if (!pressed_ && !drag_) return;
  pressed_.reset();
  drag_.reset();
  w_.panelContainer->update();
}

void TDesignBrowser::SelectThumb(int index) {
  if (index != selectedThumb_) {
    selectedThumb_ = index;
    w_.panelContainer->update();
  }
  w_.setColBtn->setEnabled(selectedThumb_ >= 0 &&
                           selectedThumb_ < static_cast<int>(fileList_.size()));
}

void TDesignBrowser::ImgDblClick(int slot) {
  selectedThumb_ = ShownPage().FileIndex(slot);
  w_.panelContainer->update();
  SetColBtnClick();
}

QString TDesignBrowser::AskSaveFile(const QString& suggested) const {
  QFileDialog dialog(w_.panelPart->window(), QString(), designDir_,
                     "Stitch Files (*.10o *.00o *.DST *.DSB *.DSZ)");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // The name chosen is not always a file written (a ".dst" becomes a native pair): the question
  // comes afterwards, about the files written.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setDefaultSuffix("10o");  // to a name typed without an extension
  dialog.selectFile(suggested);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().constFirst();
}

bool TDesignBrowser::MayReplace(const std::string& chosenBase,
                                const std::string& sourcePath) const {
  const TSaveTargets targets = ExistingSaveTargets(chosenBase, sourcePath);
  if (!targets.readOnly.empty()) {
    ShowMessageBox(true, kMsgSaveFailed, targets.readOnly);
    return false;
  }
  if (targets.existing.empty()) return true;
  if (confirmOverwrite) return confirmOverwrite(targets.existing);
  return QMessageBox::question(w_.panelPart->window(), QStringLiteral("Hoopdesk"),
                               OverwriteQuestion(targets.existing),
                               QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

void TDesignBrowser::SetColBtnClick() {
  if (selectedThumb_ < 0 || selectedThumb_ >= static_cast<int>(fileList_.size())) return;
  const std::string listName = fileList_[static_cast<std::size_t>(selectedThumb_)];
  const std::string path = DesignPath(listName);
  TStitchItem design;
  TColorInfo palette = systemPalette_;
  if (!design.Load(path, palette)) return;

  if (!runColorDialog || !runColorDialog(design, palette)) return;
  const QString suggested = FileNameText(ReplaceExtension(listName, ""));
  const QString chosen =
      chooseSaveFile ? chooseSaveFile(designDir_, suggested) : AskSaveFile(suggested);
  if (chosen.isEmpty()) return;
  const std::string base = ChosenSaveBase(chosen, path);
  if (!MayReplace(base, path)) return;
  systemPalette_ = palette;

  if (!SaveDesignAs(base, path, design)) {
    ShowMessageBox(true, kMsgSaveFailed, base);
    return;
  }
  // Show the saved design: in its folder, with its row on the page.
  const QString folder = QFileInfo(chosen).absolutePath();
  thumbnails_.Forget(base + ".10o");
  if (folder != QFileInfo(designDir_).absoluteFilePath()) {
    ShowFolder(folder);
    // A folder the tree cannot show leaves the list of the folder shown: no row of it is meant.
    if (folder != QFileInfo(designDir_).absoluteFilePath()) return;
  } else if (ChooseSaveKind(base, path) == TSaveKind::ControlOnly) {
    // The design's own file got new colours: the list is the same and the design stays
    // selected; only its picture is drawn again.
    RefreshPage();
  } else {
    FolderChanged();
  }
  const int pos =
      FindDesignFile(fileList_, std::filesystem::path(base).filename().string() + ".10o");
  if (pos >= 0) imgContainer_.MakeVisible(pos);
}
