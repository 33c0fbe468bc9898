// The machine scroll bar of the real main window while the machine count changes the ways a shop
// changes it: machines found by discovery on the timer (at once or a few per tick), the port
// dialog's rebuild, machines found before the Send tab was ever shown, and a window resized while
// another tab is current. Nothing is laid out again before it is looked at: the bar must be
// there, at its full width, beside the panels, with its value on the first machine shown, and
// it alone must bring every machine into view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "hoopdesk/controls/anibutton.h"
#include "hoopdesk/layout/flayout.h"
#include "hoopdesk/screenshot.h"
#include "shopworld.h"

namespace {

using namespace std::chrono_literals;

class MachineScrollWorld : public ShopWorld {
 public:
  // The bar, the panels and the first machine shown, as they are now.
  void ExpectBarAgrees(int machines) {
    QScrollBar* bar = Ui().VScroll;
    ASSERT_EQ(Panels().GetMachineCount(), machines);
    EXPECT_EQ(bar->isVisible(), machines > kPanelSlots);
    const int first = Panels().GetFirstVisible();
    for (int k = 0; k < kPanelSlots; ++k) {
      EXPECT_EQ(Ui().SendImg[k]->isVisible(), k < machines) << "slot " << k;
      if (k < machines) {
        EXPECT_EQ(Ui().Lbl[k]->text().toInt(), first + k + 1) << "slot " << k;
      }
    }
    if (machines <= kPanelSlots) {
      EXPECT_EQ(first, 0);
      return;
    }
    EXPECT_EQ(bar->maximum(), machines - kPanelSlots);
    EXPECT_EQ(bar->value(), first);
    // At its full width, inside the tab, beside every control of the panels.
    EXPECT_EQ(bar->width(), bar->sizeHint().width());
    EXPECT_GT(bar->width(), 0);
    EXPECT_LE(bar->geometry().right(), Ui().TabSend->width() - 1);
    EXPECT_EQ(bar->height(), Ui().SendImg[5]->geometry().bottom() - Ui().SendImg[0]->y() + 1);
    for (int k = 0; k < kPanelSlots; ++k)
      for (const QWidget* w : std::initializer_list<const QWidget*>{
               Ui().SendImg[k], Ui().SewBtn[k], Ui().SendBtn[k], Ui().ProgBar[k], Ui().Lbl[k]})
        EXPECT_LT(w->geometry().right(), bar->x()) << w->objectName().toStdString();
  }

  // The machines the bar's down arrow brings into view, one click at a time from where the bar
  // stands, and back up with its up arrow to the first.
  std::set<int> MachinesReachedByTheArrows() {
    QScrollBar* bar = Ui().VScroll;
    std::set<int> seen;
    const auto look = [&] {
      for (int k = 0; k < kPanelSlots; ++k)
        if (Ui().Lbl[k]->isVisible()) seen.insert(Ui().Lbl[k]->text().toInt());
      EXPECT_EQ(bar->value(), Panels().GetFirstVisible());
    };
    look();
    for (const QPoint arrow :
         {QPoint(bar->width() / 2, bar->height() - 4), QPoint(bar->width() / 2, 4)}) {
      for (int clicks = 0; clicks < kMaxMachines; ++clicks) {
        const int before = bar->value();
        QTest::mouseClick(bar, Qt::LeftButton, {}, arrow);
        QCoreApplication::processEvents();
        look();
        if (bar->value() == before) break;
      }
    }
    EXPECT_EQ(bar->value(), 0);
    return seen;
  }

  // One notch of the wheel over slot `k`'s panel, away from the operator when `notches` is
  // negative (down the list).
  void WheelOverPanel(int k, int notches) {
    QWidget* tab = Ui().TabSend;
    const QPoint at = Ui().SendImg[k]->geometry().center();
    QWheelEvent wheel(QPointF(at), QPointF(tab->mapToGlobal(at)), QPoint(),
                      QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(tab, &wheel);
    QCoreApplication::processEvents();
  }

  // The port dialog, answered with OK: the machines are released and the list is rebuilt from
  // the serial slots and a discovery search.
  void PortDialogOk() {
    bool answered = false;
    QTimer::singleShot(0, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      // OK is offered once a baud rate is chosen: the one chosen already is clicked again.
      for (QRadioButton* baud : dialog->findChildren<QRadioButton*>())
        if (baud->isChecked()) baud->click();
      dialog->findChild<QPushButton*>("OKBtn")->click();
      answered = true;
    });
    Ui().MenuPort->trigger();
    EXPECT_TRUE(answered);
  }
};

struct ScrollCase {
  const char* name;
  int serial;                                     // serial machines at start
  int found;                                      // machines the agent announces
  std::chrono::milliseconds gap;                  // between the agent's answers
  bool sendTabFirst;                              // the Send tab shows while they are found
  std::function<void(MachineScrollWorld&)> then;  // what else changes the count or the size
  int machines;                                   // known at the end
  int first;                                      // the first machine shown at the end
};

void ScrollToTheEnd(MachineScrollWorld& w) {
  QTest::keyClick(w.Ui().VScroll, Qt::Key_End);
  ASSERT_EQ(w.Panels().GetFirstVisible(), 10);
}

const ScrollCase kCases[] = {
    {"SixThenASeventhFound", 6, 1, 0ms, true, nullptr, 7, 0},
    {"SixThenTenFoundAFewPerTick", 6, 10, 300ms, true, nullptr, 16, 0},
    {"SixteenAtTheEndThenEightAfterThePortDialogFromAnotherTab", 6, 10, 0ms, true,
     [](MachineScrollWorld& w) {
       ScrollToTheEnd(w);
       w.Ui().PageControl->setCurrentWidget(w.Ui().TabStitch);
       w.Announce(2);
       w.PortDialogOk();
     },
     8, 2},
    {"SixteenAtTheEndRebuiltWhenTheServerCameBack", 6, 10, 0ms, true,
     [](MachineScrollWorld& w) {
       ScrollToTheEnd(w);
       w.window->MachineListRebuilt();
     },
     16, 10},
    {"SixteenFoundBeforeTheSendTabWasEverShown", 0, 16, 0ms, false, nullptr, 16, 0},
    {"AResizeWhileAnotherTabIsCurrent", 6, 10, 0ms, true,
     [](MachineScrollWorld& w) {
       ScrollToTheEnd(w);
       w.Ui().PageControl->setCurrentWidget(w.Ui().TabStitch);
       QCoreApplication::processEvents();
       w.window->resize(w.window->width() - 90, w.window->height() - 40);
       QCoreApplication::processEvents();
       w.window->resize(w.window->width() + 150, w.window->height() + 60);
       QCoreApplication::processEvents();
     },
     16, 10},
};

class MachineScroll : public testing::TestWithParam<ScrollCase> {};

TEST_P(MachineScroll, TheBarAndThePanelsAgreeAndReachEveryMachine) {
  const ScrollCase& c = GetParam();
  MachineScrollWorld w;
  w.Announce(c.found, c.gap);
  w.Start(c.serial);
  if (c.sendTabFirst) w.ShowSendTab();
  ASSERT_TRUE(w.MachinesKnown(c.serial + c.found));
  if (c.then) c.then(w);
  ASSERT_TRUE(w.MachinesKnown(c.machines));
  w.ShowSendTab();
  SaveScreenshot(*w.Ui().TabSend, QString("machinescroll_%1").arg(c.name));
  w.ExpectBarAgrees(c.machines);
  EXPECT_EQ(w.Panels().GetFirstVisible(), c.first);

  std::set<int> every;
  for (int m = 1; m <= c.machines; ++m) every.insert(m);
  EXPECT_EQ(w.MachinesReachedByTheArrows(), every);

  // A notch of the wheel over the panels moves the list as a notch over the bar does.
  w.WheelOverPanel(2, -1);
  const int moved = std::min(3, c.machines - kPanelSlots);
  EXPECT_EQ(w.Panels().GetFirstVisible(), moved);
  w.ExpectBarAgrees(c.machines);
  w.WheelOverPanel(4, 1);
  EXPECT_EQ(w.Panels().GetFirstVisible(), 0);
}

INSTANTIATE_TEST_SUITE_P(Shop, MachineScroll, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ScrollCase>& info) {
                           return std::string(info.param.name);
                         });

// The operator drags the bar's thumb while discovery finds more machines and a server event
// changes a machine in view: the bar and the panels agree all along, and the end of the drag
// shows the last page.
TEST(MachineScrollDrag, MachinesFoundDuringADragOfTheBar) {
  MachineScrollWorld w;
  w.Announce(4, 400ms);
  w.Start(6);
  w.ShowSendTab();
  ASSERT_TRUE(w.MachinesKnown(7));
  QScrollBar* bar = w.Ui().VScroll;
  QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, 30));
  for (int y = 30; w.Panels().GetMachineCount() < 10 || y < bar->height(); y += 4) {
    const QPoint at(bar->width() / 2, std::min(y, bar->height() + 50));
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(bar->mapToGlobal(at)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::qWait(30);
    w.world.fake.FireStatus(w.Panels().GetMachine(w.Panels().GetFirstVisible())->cookie, SEW_IDLE);
    EXPECT_EQ(bar->value(), w.Panels().GetFirstVisible());
    ASSERT_LT(y, 4000) << "the machines did not come";
  }
  QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() + 50));
  QCoreApplication::processEvents();
  w.ExpectBarAgrees(10);
  EXPECT_EQ(w.Panels().GetFirstVisible(), 4);
}

// The timer runs on inside a modal dialog: machines found while the About box is open bring the
// bar, and it agrees with the panels once the box is closed.
TEST(MachineScrollDialog, MachinesFoundWhileADialogIsOpen) {
  MachineScrollWorld w;
  w.Announce(10, 150ms);
  w.Start(6);
  w.ShowSendTab();
  bool allFound = false;
  QTimer look;
  look.setInterval(50);
  QObject::connect(&look, &QTimer::timeout, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr || w.Panels().GetMachineCount() < 16) return;
    look.stop();
    allFound = true;
    dialog->close();
  });
  look.start();
  w.Ui().MenuAbout->trigger();
  ASSERT_TRUE(allFound);
  QCoreApplication::processEvents();
  w.ExpectBarAgrees(16);
  QTest::keyClick(w.Ui().VScroll, Qt::Key_End);
  EXPECT_EQ(w.Panels().GetFirstVisible(), 10);
  w.ExpectBarAgrees(16);
}

// "&Send All" is enabled exactly while a machine can send, from the first paint on.
TEST(SendAll, EnabledExactlyWhileAMachineCanSend) {
  PelloraWorld world;
  world.SerialMachines(2);
  TFPellora window(world.Options());
  window.resize(1022, 752);
  EXPECT_FALSE(window.Ui().SendAllBtn->isEnabled()) << "before the first paint";
  window.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.TimerActive(); }, 20000));
  EXPECT_FALSE(window.Ui().SendAllBtn->isEnabled()) << "started, nothing queued";
  ASSERT_TRUE(window.AddDesignToLayout((world.Work() / "rose.10o").string(), 0, 0));
  window.Panels().QueueDesign(1, -1, window.Layout().CurrentDesign());
  EXPECT_TRUE(window.Ui().SendAllBtn->isEnabled()) << "a design queued on an idle machine";
  world.fake.states[window.Panels().GetMachine(1)->cookie] = SEW_SEWING;
  window.Panels().UpdateSendButtons(1, false);
  EXPECT_FALSE(window.Ui().SendAllBtn->isEnabled()) << "the machine sews";
}

}  // namespace
