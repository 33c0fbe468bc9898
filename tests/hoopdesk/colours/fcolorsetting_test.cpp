/*
 * Opens TFColorSetting on the ColourTableTest fixture's system palette and machine list and checks
 * its layout, selection, drags between the two palettes, the edit dialogs and saving. The right
 * panel lists the system palette and the left panel the chosen machine's palette. Send and Drag
 * feed mouse events only to the right panel, as a held button would, after converting drop points
 * into its coordinates. Tests read results back from the fixture's palettes, the dialog's Model
 * and, after OK, the saved sections and the machine reload count.
 */
#include "hoopdesk/colours/fcolorsetting.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include "colourfixture.h"
#include "hoopdesk/colours/colordialoghook.h"
#include "hoopdesk/controls/paintpanel.h"
#include "hoopdesk/screenshot.h"

namespace {

// The middle of palette row r, in its panel.
QPoint RowPoint(int r) { return {50, 8 + 40 * r + 16}; }

class FColorSettingTest : public ColourTableTest {
 protected:
  void Open(int machine) {
    // machine picks which machine palette the left panel and MachineCB start on, as the first test
    // checks through currentIndex.
    dialog_ = std::make_unique<TFColorSetting>(nullptr, machine, system_, machines_);
    dialog_->show();
    right_ = dialog_->findChild<TPaintPanel*>("RightPaintPanel");
    left_ = dialog_->findChild<TPaintPanel*>("LeftPaintPanel");
    ASSERT_TRUE(right_ && left_);
  }
  void TearDown() override {
    // The dialog is destroyed before the hook is cleared and before the fixture's data it refers
    // to goes away.
    dialog_.reset();
    SetColorDialogHook({});
    ColourTableTest::TearDown();
  }

  // Mouse events as the right panel gets them while its button is held: press, moves and the
  // release all go to it, with points in its own coordinates.
  void Send(QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    // Both the local and the global position come from `at`, the button is always the left one,
    // and `held` supplies the button state.
    QMouseEvent e(type, at, right_->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(right_, &e);
  }
  void Drag(int fromRow, QWidget* onto, QPoint ontoPoint, const char* screenshot = nullptr) {
    // The drop point is mapped through global coordinates into the right panel's coordinates,
    // since the right panel receives every event of the drag, even over another widget.
    const QPoint end = right_->mapFromGlobal(onto->mapToGlobal(ontoPoint));
    Send(QEvent::MouseButtonPress, RowPoint(fromRow), Qt::LeftButton);
    // A short first move starts the drag before the pointer goes to the target.
    Send(QEvent::MouseMove, RowPoint(fromRow) + QPoint(3, 3), Qt::LeftButton);
    Send(QEvent::MouseMove, end, Qt::LeftButton);
    // The screenshot is taken before the release, while the drag's picture and cursor still show.
    if (screenshot) SaveScreenshot(*dialog_, screenshot);
    Send(QEvent::MouseButtonRelease, end, Qt::NoButton);
  }
  template <typename W>
  W* Child(const char* name) {
    return dialog_->findChild<W*>(name);
  }

  std::unique_ptr<TFColorSetting> dialog_;
  TPaintPanel* right_ = nullptr;
  TPaintPanel* left_ = nullptr;
};

TEST_F(FColorSettingTest, ShowsBothPalettesAndTheMachineList) {
  system_.SetLabel(0, "Signal red");
  system_.SetLabel(1, "Sky");
  machines_.palettes[1].SetLabel(0, "Needle one");
  Open(1);
  EXPECT_EQ(dialog_->windowTitle(), "Color Setting");
  auto* cb = Child<QComboBox>("MachineCB");
  ASSERT_EQ(cb->count(), 2);
  EXPECT_EQ(cb->itemText(1), "COM2");
  EXPECT_EQ(cb->currentIndex(), 1);
  EXPECT_EQ(right_->height(), 2404);
  EXPECT_EQ(left_->height(), 604);
  EXPECT_EQ(dialog_->width(), 496);
  EXPECT_EQ(dialog_->maximumHeight(), 587);
  EXPECT_TRUE(Child<QPushButton>("OKBtn")->isDefault());
  // Row 0 starts selected: Up is disabled, and the blue at (5, 10) falls within row 0's band.
  EXPECT_FALSE(Child<QToolButton>("UpBtn")->isEnabled());
  EXPECT_TRUE(Child<QToolButton>("DownBtn")->isEnabled());
  // The selected row is blue with the swatch at x 38; the machine's first swatch is drawn.
  const QImage shot = right_->grab().toImage();
  EXPECT_EQ(shot.pixelColor(5, 10), QColor(0, 0, 255));
  EXPECT_NE(shot.pixelColor(54, 24), QColor(0, 0, 255));
  SaveScreenshot(*dialog_, "colour-settings");
}

// Any mouse button selects an entry; only the left one drags it.
TEST_F(FColorSettingTest, AnyButtonSelectsAnEntry) {
  Open(0);
  const struct {
    Qt::MouseButton button;
    int row;
  } presses[] = {{Qt::RightButton, 3}, {Qt::MiddleButton, 5}, {Qt::LeftButton, 1}};
  for (const auto& p : presses) {
    QMouseEvent press(QEvent::MouseButtonPress, RowPoint(p.row),
                      right_->mapToGlobal(RowPoint(p.row)), p.button, p.button, Qt::NoModifier);
    QApplication::sendEvent(right_, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, RowPoint(p.row),
                        right_->mapToGlobal(RowPoint(p.row)), p.button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(right_, &release);
    // Each press, whatever its button, moves the selection to its row and enables Delete.
    EXPECT_EQ(dialog_->Model().SelEntry(), p.row) << p.button;
    EXPECT_TRUE(Child<QPushButton>("DelBtn")->isEnabled()) << p.button;
  }
}

TEST_F(FColorSettingTest, DraggingEntryTwoOntoRowFiveLandsAtFour) {
  Open(0);
  const COLORREF moved = system_.GetColor(1);
  // Entry 1 dropped on row 4 ends up at index 3 with its colour, and the selection follows it
  // there.
  Drag(1, right_, RowPoint(4));
  EXPECT_EQ(dialog_->Model().SelEntry(), 3);
  EXPECT_EQ(system_.GetColor(3), moved);
  // The picture that followed the pointer went with the drop, and the cursor came back.
  EXPECT_EQ(Child<QLabel>("DragImage"), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(FColorSettingTest, ClosedInMidDragTheDialogTakesThePictureAndTheCursorWithIt) {
  Open(0);
  Send(QEvent::MouseButtonPress, RowPoint(1), Qt::LeftButton);
  Send(QEvent::MouseMove, RowPoint(1) + QPoint(3, 3), Qt::LeftButton);
  Send(QEvent::MouseMove, RowPoint(3), Qt::LeftButton);
  QLabel* picture = Child<QLabel>("DragImage");
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(picture->isVisible());
  EXPECT_EQ(picture->geometry().center(),
            dialog_->mapFromGlobal(right_->mapToGlobal(RowPoint(3))) - QPoint(1, 1));
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::DragMoveCursor);  // over an entry
  // The override cursor is application-wide, so destroying the dialog mid-drag must restore it.
  dialog_.reset();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(FColorSettingTest, DroppingOnAMachineEntryCopiesTheSystemColour) {
  system_.SetLabel(6, "Lime");
  // Entry 2's flag is cleared beforehand, to show that the drop copies colour and label but keeps
  // the target's flag.
  machines_.palettes[0].SetFlag(2, false);
  Open(0);
  Drag(6, left_, RowPoint(2), "colour-settings-dragging");
  EXPECT_EQ(machines_.palettes[0].GetColor(2), system_.GetColor(6));
  EXPECT_EQ(machines_.palettes[0].GetLabel(2), "Lime");
  EXPECT_FALSE(machines_.palettes[0].GetFlag(2));
  EXPECT_EQ(system_.GetLabel(6), "Lime");  // the system palette stays as it was
}

TEST_F(FColorSettingTest, ADropBesideEveryRowChangesNothing) {
  Open(0);
  const COLORREF first = system_.GetColor(0);
  // Point (2, 2) of the dialog lies outside the rows of both panels.
  Drag(0, dialog_.get(), QPoint(2, 2));
  EXPECT_EQ(system_.GetColor(0), first);
  // Neither palette reports a modification, so not even a no-op change was recorded.
  EXPECT_FALSE(system_.IsModified());
  EXPECT_FALSE(machines_.palettes[0].IsModified());
}

TEST_F(FColorSettingTest, OkWithoutAChangeLeavesTheTableAndTheServerAlone) {
  // Stamp captures the stored table, so OK can be shown to write nothing.
  const auto before = Stamp();
  Open(0);
  Child<QPushButton>("OKBtn")->click();
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
  EXPECT_EQ(Stamp(), before);
  EXPECT_EQ(machines_.reloads, 0);
  EXPECT_FALSE(dialog_->Saved());
}

TEST_F(FColorSettingTest, EditsOfTheMachineLeftAreOnDiskAfterOk) {
  Open(0);
  // Edits machine 0, switches to machine 1 and edits it as well; both edits must reach disk, so
  // switching machines must not drop the first machine's pending edits.
  Drag(8, left_, RowPoint(0));
  Child<QComboBox>("MachineCB")->setCurrentIndex(1);
  Drag(9, left_, RowPoint(1));
  Child<QPushButton>("OKBtn")->click();
  // BuiltinColor gives the system palette's starting colours, as the colour-dialog check below
  // confirms for entry 2.
  EXPECT_EQ(Load(SerialColorSection(0), 15).GetColor(0), BuiltinColor(8));
  EXPECT_EQ(Load(SerialColorSection(1), 15).GetColor(1), BuiltinColor(9));
  EXPECT_TRUE(dialog_->Saved());
  EXPECT_GE(machines_.reloads, 1);
}

TEST_F(FColorSettingTest, TheLabelAndColourDialogsEditTheSelectedEntry) {
  Open(0);
  Send(QEvent::MouseButtonPress, RowPoint(2), Qt::LeftButton);
  Send(QEvent::MouseButtonRelease, RowPoint(2), Qt::NoButton);
  // The label dialog is modal, so the timer fills it in and confirms it from inside its exec loop,
  // and the EditBtn click returns only after that.
  QTimer::singleShot(0, [] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Edit Color Label");
    box->findChild<QLineEdit*>("ColLabelEdit")->setText("Gold");
    box->findChild<QPushButton*>("OKBtn")->click();
  });
  Child<QPushButton>("EditBtn")->click();
  EXPECT_EQ(system_.GetLabel(2), "Gold");

  COLORREF offered = 0;
  // While the hook is set, ColorBtn takes its colour from it: the hook is given the entry's
  // current colour and returns the new one.
  SetColorDialogHook([&](QWidget*, COLORREF start) -> std::optional<COLORREF> {
    offered = start;
    return RGB(10, 20, 30);
  });
  Child<QPushButton>("ColorBtn")->click();
  EXPECT_EQ(offered, BuiltinColor(2));
  EXPECT_EQ(system_.GetColor(2), RGB(10, 20, 30));
  // An empty optional counts as a cancel.
  SetColorDialogHook([](QWidget*, COLORREF) { return std::optional<COLORREF>(); });
  Child<QPushButton>("ColorBtn")->click();  // cancelled: unchanged
  EXPECT_EQ(system_.GetColor(2), RGB(10, 20, 30));
}

TEST_F(FColorSettingTest, ArrowKeysScrollTheSelectionIntoView) {
  Open(0);
  // Keys go straight to the panel, and 30 Down presses from row 0 select entry 30.
  right_->setFocus();
  for (int i = 0; i < 30; ++i) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(right_, &key);
  }
  EXPECT_EQ(dialog_->Model().SelEntry(), 30);
  auto* box = Child<QScrollArea>("RightScrollBox");
  // Row 30's top is 8 + 40 * 30 = 1208 and the row is 32 pixels high, so both edges must lie
  // within the scrolled viewport.
  const int top = 8 + 40 * 30;
  const int shownFrom = box->verticalScrollBar()->value();
  EXPECT_LE(shownFrom, top);
  EXPECT_GE(shownFrom + box->viewport()->height(), top + 32);
}

}  // namespace
