// The program's application object, in a test program whose main makes it as the program's own
// main does: an exception that escapes an event handler of the running main window is shown in
// one box, and the window closes and saves the settings of the run as "E&xit" would.
#include "hoopdesk/startup/guardedapplication.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QSplitter>
#include <QTimer>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "pelloraworld.h"
#include "platform/messages.h"

namespace {

TEST(GuardedApplication, AnEscapedExceptionIsShownOnceAndTheRunsSettingsAreSaved) {
  auto* app = static_cast<TGuardedApplication*>(QCoreApplication::instance());
  PelloraWorld world;
  world.SerialMachines(1);
  std::vector<std::string> boxes;
  platform::SetMessageBoxHandler(
      [&boxes](platform::MessageBoxKind, const std::string&, const std::string& text) {
        boxes.push_back(text);
        // Events and timers go on while a box is open: another exception adds no box.
        QTimer::singleShot(0, [] { throw 42; });
        QCoreApplication::processEvents();
      });
  int code = 0;
  {
    auto window = world.StartWindow();
    window->Ui().SplitterV->setSizes({600, 400});
    app->CloseOnException(window.get());
    QTimer::singleShot(0, window.get(), [] { throw std::runtime_error("the disk is on fire"); });
    code = QApplication::exec();
    EXPECT_FALSE(window->isVisible());
  }
  platform::SetMessageBoxHandler({});
  EXPECT_EQ(code, TGuardedApplication::kExitException);
  EXPECT_TRUE(app->Failed());
  EXPECT_EQ(boxes, std::vector<std::string>{
                       "Hoopdesk closes after an error it did not expect: the disk is on fire"});
  QSettings store(world.SettingsPath(), QSettings::IniFormat);
  EXPECT_EQ(store.value("CurrentDir").toString().toStdString(), world.Work().string());
  EXPECT_GT(store.value("PanelWidth").toInt(), 315);
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  TGuardedApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
