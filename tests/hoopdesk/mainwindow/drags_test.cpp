// Drags on the real main window, each a press, moves and a release as the window gets them, with
// something arriving in their middle: the end of a transfer, a wheel turn, a file written into
// the folder, a hand-over. Every drag drops what it pressed, or nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hoopdesk/browser/designbrowser.h"
#include "hoopdesk/colours/framefixture.h"
#include "hoopdesk/controls/anibutton.h"
#include "hoopdesk/controls/bitmapimage.h"
#include "hoopdesk/controls/dropdownbutton.h"
#include "hoopdesk/controls/paintpanel.h"
#include "hoopdesk/layout/flayout.h"
#include "hoopdesk/screenshot.h"
#include "hoopdesk/startup/handoverdeferral.h"
#include "hoopdesk/startup/paramfile.h"
#include "pelloraworld.h"
#include "platform/bitmap.h"
#include "shared/stitchlist.h"
#include "windowdrags.h"

namespace {

// What interrupts a drag in its middle, while the button is down.
enum class Interruption {
  // A modal box opens over the window (a server event's "Try later again", a "Failed to read a
  // file" after a folder change) and the button comes up while it shows, on the blocked window.
  Box,
  // The program loses the focus, and the button comes up afterwards.
  FocusLoss,
};

const char* Name(Interruption how) { return how == Interruption::Box ? "a box" : "focus loss"; }
// The end of a screenshot's name after an interruption.
QString After(Interruption how) {
  return how == Interruption::Box ? QStringLiteral("_after_box")
                                  : QStringLiteral("_after_focus_loss");
}

// Presses at `from` in `w`, moves to `towards` and is interrupted there.
void InterruptedDrag(QWidget* w, QPoint from, QPoint towards, Interruption how) {
  Pointer pointer(w);
  pointer.Press(w, from);
  pointer.Move(w, from + QPoint(6, 0));
  pointer.Move(w, towards);
  if (how == Interruption::FocusLoss) {
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    pointer.Release(w, towards);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    return;
  }
  QMessageBox box(QMessageBox::Warning, "Hoopdesk", "Try later again", QMessageBox::Ok,
                  w->window());
  QTimer::singleShot(0, &box, [&] {
    pointer.Release(w, towards);
    box.accept();
  });
  box.exec();
}

// Nothing of an interrupted drag is left: neither its picture nor the trash's highlight nor its
// cursor, and the program counts no button held (hand-overs go on).
void ExpectNoDragLeft(const TFPellora& window, const char* picture, Interruption how) {
  EXPECT_EQ(window.findChild<QWidget*>(picture), nullptr) << Name(how) << ": the picture stays";
  EXPECT_FALSE(window.Ui().TrashBtn->Active()) << Name(how);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << Name(how) << ": the cursor stays";
  EXPECT_FALSE(THandOverDeferral::MouseHeld()) << Name(how);
}

// ---- Queued designs ----

// The main window on the Send tab, its serial machines idle.
std::unique_ptr<TFPellora> SendTab(PelloraWorld& world, int machines) {
  world.SerialMachines(machines);
  auto window = world.StartWindow();
  window->Ui().PageControl->setCurrentWidget(window->Ui().TabSend);
  for (TDevNo d = 0; d < machines; ++d)
    world.fake.FireStatus(window->Panels().GetMachine(d)->cookie, SEW_IDLE);
  return window;
}

// Queues the designs of the work folder named on machine 0 (on its group when it is in one).
void QueueFiles(PelloraWorld& world, TFPellora& window, const std::vector<const char*>& names) {
  for (const char* name : names) {
    ASSERT_TRUE(window.AddDesignToLayout((world.Work() / name).string(), 0, 0));
    window.Panels().QueueDesign(0, -1, window.Layout().CurrentDesign());
    window.ClearLayout(true);
  }
  QCoreApplication::processEvents();
}

struct QueuedCase {
  const char* what;
  bool dragSent;       // the design sent is pressed, else the one after it
  bool sendMeanwhile;  // the machine asks for it in the middle of the drag, else before it
  bool endMeanwhile;   // the transfer ends in the middle of the drag, else after the release
  std::vector<std::string> left;  // the designs queued afterwards on every machine sending
};

// The design on its way to its machine cannot be dragged to the trash; the end of its transfer
// takes exactly it and leaves the next. On one machine and on a synchronised group of two.
TEST(QueuedDrags, TheDesignBeingSentStaysAndItsEndTakesOnlyIt) {
  const QueuedCase cases[] = {
      {"the design being sent, ending after the release", true, false, false, {"daisy.10o"}},
      {"the design being sent, ending during the drag", true, false, true, {"daisy.10o"}},
      {"the head, asked for during the drag", true, true, false, {"daisy.10o"}},
      {"the next design, ending after the release", false, false, false, {}},
      {"the next design, ending during the drag", false, false, true, {}},
  };
  for (const bool group : {false, true}) {
    for (const QueuedCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (group ? ", in a group" : ""));
      PelloraWorld world;
      auto window = SendTab(world, 2);
      const TFPelloraUi& ui = window->Ui();
      TPanelManager& panels = window->Panels();
      IPelSrvEvents& sink = *world.fake.sinks.at(0);
      if (group)
        for (TDevNo d : {0, 1}) sink.OnSyncSetup(2, panels.GetMachine(d)->cookie, 1);
      QueueFiles(world, *window, {"rose.10o", "daisy.10o"});
      const std::vector<TDevNo> sending =
          group ? std::vector<TDevNo>{0, 1} : std::vector<TDevNo>{0};
      const auto send = [&] {
        for (TDevNo d : sending) {
          ASSERT_TRUE(ui.SendBtn[d]->isEnabled());
          ui.SendBtn[d]->click();
          ASSERT_TRUE(panels.IsMachineBusy(d));
        }
      };
      if (!c.sendMeanwhile) send();
      const auto end = [&] {
        for (TDevNo d : sending) sink.OnSendStop(panels.GetMachine(d)->cookie, RES_STATE_NORMAL);
      };
      // From the last member's panel: the group's discard reaches the first one too.
      const TDevNo from = sending.back();
      QLabel* image = ui.SendImg[from];
      const int first = image->width() - 30;  // the first queued design sits at the right end
      const int x = c.dragSent ? first : first - (image->height() - 16);
      bool showedDrag = false;
      Drag(image, QPoint(x, 40), Over(image, ui.TrashBtn, QPoint(10, 10)), [&] {
        showedDrag = window->findChild<QLabel*>("QueuedDragImage") != nullptr;
        // The machine asks for its design: the server's event sends the head.
        if (c.sendMeanwhile)
          for (TDevNo d : sending) sink.OnSendStart(panels.GetMachine(d)->cookie);
        if (c.endMeanwhile) end();
      });
      EXPECT_EQ(showedDrag, !c.dragSent || c.sendMeanwhile);
      for (TDevNo d : sending) EXPECT_TRUE(panels.IsMachineBusy(d) || c.endMeanwhile) << d;
      EXPECT_FALSE(ui.TrashBtn->Active());
      EXPECT_EQ(window->findChild<QLabel*>("QueuedDragImage"), nullptr);
      if (!c.endMeanwhile) {
        if (c.dragSent) {
          for (TDevNo d : sending) EXPECT_EQ(panels.QueuedDesignCount(d), 2) << "nothing moves";
        }
        end();
      }
      for (TDevNo d : sending) {
        std::vector<std::string> left;
        for (int k = 0; k < panels.QueuedDesignCount(d); ++k) {
          const std::string& file = panels.GetMachine(d)->queue.GetItem(k)->FileName;
          left.push_back(std::filesystem::path(file).filename().string());
        }
        EXPECT_EQ(left, c.left) << "machine " << d;
      }
    }
  }
}

// A drag of a queued design towards the trash that a box or the loss of the focus interrupts
// discards nothing and leaves nothing behind; the next drag shows its own design and discards
// exactly it.
TEST(QueuedDrags, AnInterruptedDragDiscardsNothingAndTheNextIsItsOwn) {
  for (const Interruption how : {Interruption::Box, Interruption::FocusLoss}) {
    SCOPED_TRACE(Name(how));
    PelloraWorld world;
    auto window = SendTab(world, 1);
    const TFPelloraUi& ui = window->Ui();
    TPanelManager& panels = window->Panels();
    QueueFiles(world, *window, {"daisy.10o", "rose.10o"});
    const auto queued = [&] {
      std::vector<std::string> names;
      for (int k = 0; k < panels.QueuedDesignCount(0); ++k)
        names.push_back(
            std::filesystem::path(panels.GetMachine(0)->queue.GetItem(k)->FileName).filename());
      return names;
    };
    QLabel* image = ui.SendImg[0];
    const QPoint daisy(image->width() - 30, 40);
    const QPoint rose = daisy - QPoint(image->height() - 16, 0);
    const QPoint trash = Over(image, ui.TrashBtn, QPoint(10, 10));

    InterruptedDrag(image, daisy, trash, how);
    ExpectNoDragLeft(*window, "QueuedDragImage", how);
    EXPECT_EQ(queued(), (std::vector<std::string>{"daisy.10o", "rose.10o"}));
    EXPECT_FALSE(SaveScreenshot(*window, "drags_queued" + After(how)).isEmpty());

    Drag(image, rose, trash, [&] {
      const QLabel* label = window->findChild<QLabel*>("QueuedDragImage");
      ASSERT_NE(label, nullptr);
      // The picture is drawn from the design pressed: rose's file, not daisy's.
      TStitch one;
      one.AddItem(*panels.GetMachine(0)->queue.GetItem(1));
      platform::Bitmap bitmap(64, 64);
      one.DrawItem(0, bitmap, &panels.GetMachine(0)->palette);
      EXPECT_EQ(label->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
                ToQImage(bitmap).convertToFormat(QImage::Format_RGB32))
          << "the picture of another design follows the pointer";
    });
    ExpectNoDragLeft(*window, "QueuedDragImage", how);
    EXPECT_EQ(queued(), std::vector<std::string>{"daisy.10o"});
  }
}

// A machine offline keeps its queue behind a silver box that shows none of it: a press there
// drags nothing, and the queue stays. A line that goes in the middle of a drag leaves the drag
// what it pressed, a design the operator saw: dropped on the trash, it goes.
TEST(QueuedDrags, AnOfflineMachinesHiddenQueueCannotBeDragged) {
  struct Case {
    const char* what;
    bool offlineBefore;  // the line went before the press, else during the drag
    int left;            // designs queued afterwards
  };
  const Case cases[] = {{"offline before the press", true, 2},
                        {"offline during the drag", false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PelloraWorld world;
    auto window = SendTab(world, 1);
    const TFPelloraUi& ui = window->Ui();
    TPanelManager& panels = window->Panels();
    const TCookie cookie = panels.GetMachine(0)->cookie;
    QueueFiles(world, *window, {"rose.10o", "daisy.10o"});
    const auto goOffline = [&] {
      world.fake.states[cookie] = SEW_OFFLINE;
      world.fake.FireStatus(cookie, SEW_OFFLINE);
    };
    if (c.offlineBefore) goOffline();
    QCoreApplication::processEvents();
    QLabel* image = ui.SendImg[0];
    bool showedDrag = false;
    Drag(image, QPoint(image->width() - 30, 40), Over(image, ui.TrashBtn, QPoint(10, 10)), [&] {
      showedDrag = window->findChild<QLabel*>("QueuedDragImage") != nullptr;
      if (!c.offlineBefore) goOffline();
    });
    EXPECT_EQ(showedDrag, !c.offlineBefore);
    EXPECT_EQ(panels.QueuedDesignCount(0), c.left);
    EXPECT_EQ(window->findChild<QLabel*>("QueuedDragImage"), nullptr);
  }
}

// ---- Thumbnails ----

class ThumbnailDrags : public testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 14; ++i)
      WriteFlower(world_.Work() / ("bloom" + std::to_string(10 + i) + ".10o"), 4 + i, 150 + 10 * i);
    window_ = world_.StartWindow();
    const TFPelloraUi& ui = window_->Ui();
    ui.PageControl->setCurrentWidget(ui.TabStitch);
    ui.MainPageControl->setCurrentWidget(&window_->Layout());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->Browser().SlotsDrawing() == 0; }, 20000));
  }
  // Drags the thumbnail of slot 1 onto the layout window; the name of the file it showed.
  std::string DragSecondThumbnail(const std::function<void()>& meanwhile) {
    TDesignBrowser& browser = window_->Browser();
    const std::string pressed =
        browser.FileList().at(static_cast<std::size_t>(browser.ImgContainer().GetTopRow() * 2 + 1));
    QLabel* image = window_->Ui().Img[1];
    QWidget* panel = window_->Layout().DrawPanel();
    Drag(image, QPoint(50, 50), Over(image, panel, panel->rect().center()), meanwhile);
    return pressed;
  }
  std::string LayoutDesign() const {
    return window_->Layout().FileNameEdit()->text().toStdString();
  }
  static std::string BaseName(const std::string& file) {
    return std::filesystem::path(file).stem().string();
  }

  PelloraWorld world_;
  std::unique_ptr<TFPellora> window_;
};

TEST_F(ThumbnailDrags, AWheelNotchDuringTheDragAddsTheFilePressed) {
  TDesignBrowser& browser = window_->Browser();
  const std::string pressed = DragSecondThumbnail([&] {
    QWidget* container = window_->Ui().PanelContainer;
    const QPointF at(container->width() / 2, container->height() / 2);
    QWheelEvent notch(at, container->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::LeftButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(container, &notch);
    EXPECT_EQ(browser.ImgContainer().GetTopRow(), 1) << "the page turned a row";
  });
  EXPECT_EQ(LayoutDesign(), BaseName(pressed));
  EXPECT_EQ(window_->Layout().DesignCount(), 1);
  EXPECT_EQ(browser.SelectedThumb(), FindDesignFile(browser.FileList(), pressed));
}

TEST_F(ThumbnailDrags, AFileWrittenIntoTheFolderDuringTheDragAddsTheFilePressed) {
  TDesignBrowser& browser = window_->Browser();
  const std::string pressed = DragSecondThumbnail([&] {
    WriteFlower(world_.Work() / "aster.10o", 5, 220);  // lists before the file pressed
    browser.WatchFolderNow();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return FindDesignFile(browser.FileList(), "aster.10o") >= 0; }, 5000));
    QCoreApplication::processEvents();
  });
  ASSERT_NE(browser.FileList().at(1), pressed) << "the slot shows another file by the release";
  EXPECT_EQ(LayoutDesign(), BaseName(pressed));
  EXPECT_EQ(window_->Layout().DesignCount(), 1);
  EXPECT_EQ(browser.SelectedThumb(), FindDesignFile(browser.FileList(), pressed));
  EXPECT_FALSE(SaveScreenshot(*window_, "drags_thumbnail_after_folder_change").isEmpty());
}

// A thumbnail drag that a box or the loss of the focus interrupts adds nothing to the layout and
// selects nothing; the next drag adds the file it pressed.
TEST_F(ThumbnailDrags, AnInterruptedDragAddsNothingAndTheNextIsItsOwn) {
  TDesignBrowser& browser = window_->Browser();
  QWidget* panel = window_->Layout().DrawPanel();
  for (const Interruption how : {Interruption::Box, Interruption::FocusLoss}) {
    window_->ClearLayout(true);
    const int selected = browser.SelectedThumb();
    QLabel* image = window_->Ui().Img[1];
    InterruptedDrag(image, QPoint(50, 50), Over(image, panel, panel->rect().center()), how);
    ExpectNoDragLeft(*window_, "ThumbDragImage", how);
    EXPECT_EQ(window_->Layout().DesignCount(), 0) << Name(how);
    EXPECT_EQ(browser.SelectedThumb(), selected) << Name(how);
    EXPECT_FALSE(SaveScreenshot(*window_, "drags_thumbnail" + After(how)).isEmpty());

    const std::string third =
        browser.FileList().at(static_cast<std::size_t>(browser.ImgContainer().GetTopRow() * 2 + 2));
    QLabel* next = window_->Ui().Img[2];
    const QPixmap face = next->pixmap();
    Drag(next, QPoint(50, 50), Over(next, panel, panel->rect().center()), [&] {
      const QLabel* label = window_->findChild<QLabel*>("ThumbDragImage");
      ASSERT_NE(label, nullptr) << Name(how);
      EXPECT_EQ(label->pixmap().toImage(), face.toImage()) << Name(how) << ": another picture";
    });
    ExpectNoDragLeft(*window_, "ThumbDragImage", how);
    EXPECT_EQ(window_->Layout().DesignCount(), 1) << Name(how);
    EXPECT_EQ(LayoutDesign(), BaseName(third)) << Name(how);
  }
}

// ---- The layout window ----

// The running program's hand-over wiring, as the program's main sets it up.
struct HandOvers {
  explicit HandOvers(TFPellora& window) {
    QObject::connect(&deferral, &THandOverDeferral::activateReady, &window,
                     &TFPellora::ActivateForHandOver);
    QObject::connect(&deferral, &THandOverDeferral::paramFileReady, &window,
                     &TFPellora::ReadParamFile);
  }
  THandOverDeferral deferral;
};

class LayoutDrags : public testing::Test {
 protected:
  void SetUp() override {
    WriteFlower(world_.Work() / "tulip.10o", 8, 250);
    WriteFlower(world_.Work() / "heart.10o", 12, 180);
    world_.SerialMachines(1);
    window_ = world_.StartWindow();
    const TFPelloraUi& ui = window_->Ui();
    ui.PageControl->setCurrentWidget(ui.TabSend);
    ui.MainPageControl->setCurrentWidget(&window_->Layout());
    world_.fake.FireStatus(window_->Panels().GetMachine(0)->cookie, SEW_IDLE);
    ASSERT_TRUE(window_->AddDesignToLayout((world_.Work() / "tulip.10o").string(), 0, 0));
    QTest::qWait(20);
  }
  // Drags the tulip from the middle of the layout to `target`.
  void DragTulip(QWidget* target, const std::function<void()>& meanwhile) {
    QWidget* panel = window_->Layout().DrawPanel();
    Drag(panel, panel->rect().center(), Over(panel, target, target->rect().center()), meanwhile);
  }
  void HandOver(const std::string& argument) {
    ASSERT_TRUE(TParamFile::Write(world_.Home() / "param.txt", {argument}));
  }
  std::vector<std::string> QueuedTitles() {
    std::vector<std::string> titles;
    const TMachineRecord* record = window_->Panels().GetMachine(0);
    for (int k = 0; k < record->queue.GetCount(); ++k)
      titles.push_back(record->queue.GetItem(k)->Title);
    return titles;
  }
  std::string Heart() const { return (world_.Work() / "heart.10o").string(); }

  PelloraWorld world_;
  std::unique_ptr<TFPellora> window_;
};

// A hand-over in the middle of a drag waits for the release: the tulip dragged is queued, and
// the heart handed over opens (and is queued as its argument asks) afterwards.
TEST_F(LayoutDrags, AHandOverDuringTheDragWaitsAndTheDesignDraggedIsDropped) {
  HandOvers handOvers(*window_);
  DragTulip(window_->Ui().SendImg[0], [&] {
    HandOver(Heart() + "/1");
    handOvers.deferral.Activate();
    handOvers.deferral.ParamFile();
    QTest::qWait(5 * THandOverDeferral::kRetryMs);
    EXPECT_EQ(handOvers.deferral.WaitingCount(), 2u);
    EXPECT_EQ(window_->Layout().FileNameEdit()->text(), "tulip");
  });
  EXPECT_EQ(QueuedTitles(), std::vector<std::string>{"tulip"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return handOvers.deferral.WaitingCount() == 0; }, 5000));
  EXPECT_EQ(window_->Layout().FileNameEdit()->text(), "heart");
  EXPECT_EQ(window_->Layout().DesignCount(), 1);
  EXPECT_EQ(QueuedTitles(), (std::vector<std::string>{"tulip", "heart"}));
}

// Should the designs change under a drag all the same, the drag drops nothing: neither the design
// now selected on a machine nor in the trash.
TEST_F(LayoutDrags, ADragWhoseDesignsChangedDropsNothing) {
  const struct {
    const char* what;
    bool toTrash;
  } cases[] = {{"onto a machine", false}, {"onto the trash", true}};
  for (const auto& c : cases) {
    QWidget* target =
        c.toTrash ? static_cast<QWidget*>(window_->Ui().TrashBtn) : window_->Ui().SendImg[0];
    window_->ClearLayout(true);
    ASSERT_TRUE(window_->AddDesignToLayout((world_.Work() / "tulip.10o").string(), 0, 0));
    DragTulip(target, [&] {
      HandOver(Heart());
      window_->ActivateForHandOver();
      window_->ReadParamFile();
    });
    EXPECT_TRUE(QueuedTitles().empty()) << c.what;
    EXPECT_EQ(window_->Layout().DesignCount(), 1) << c.what;
    EXPECT_EQ(window_->Layout().FileNameEdit()->text(), "heart") << c.what;
    EXPECT_FALSE(window_->Ui().TrashBtn->Active()) << c.what;
  }
}

// A layout drag towards a machine that a box or the loss of the focus interrupts queues
// nothing and leaves neither its outline nor its cursor; the next drag takes the design to the
// trash.
TEST_F(LayoutDrags, AnInterruptedDragDropsNothingAndTheNextIsItsOwn) {
  for (const Interruption how : {Interruption::Box, Interruption::FocusLoss}) {
    window_->ClearLayout(true);
    ASSERT_TRUE(window_->AddDesignToLayout((world_.Work() / "tulip.10o").string(), 0, 0));
    QWidget* panel = window_->Layout().DrawPanel();
    QWidget* machine = window_->Ui().SendImg[0];
    InterruptedDrag(panel, panel->rect().center(), Over(panel, machine, machine->rect().center()),
                    how);
    ExpectNoDragLeft(*window_, "DragOutline", how);
    EXPECT_TRUE(QueuedTitles().empty()) << Name(how);
    EXPECT_EQ(window_->Layout().DesignCount(), 1) << Name(how);
    EXPECT_FALSE(SaveScreenshot(*window_, "drags_layout" + After(how)).isEmpty());

    DragTulip(window_->Ui().TrashBtn, [] {});
    ExpectNoDragLeft(*window_, "DragOutline", how);
    EXPECT_EQ(window_->Layout().DesignCount(), 0) << Name(how);
    EXPECT_TRUE(QueuedTitles().empty()) << Name(how);
  }
}

}  // namespace
