// A main window under test with the machines of a shop: serial machines stored in its settings
// and networked ones that a simulated discovery agent announces, found by the window's own timer
// as in the program.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "pelloraworld.h"
#include "sim/simslpagent.h"
#include "sim/slpagentwire.h"

class ShopWorld {
 public:
  // An agent announcing `count` machines (SIM-1...), `gap` apart; discovery asks it from now on.
  void Announce(int count, std::chrono::milliseconds gap = std::chrono::milliseconds(0)) {
    sim::TSlpAgentConfig config;
    for (int k = 0; k < count; ++k)
      config.urls.push_back(sim::MachineUrl("127.0.0.1", static_cast<std::uint16_t>(9100 + k),
                                            "SIM-" + std::to_string(k + 1), "02:00:00:00:00:01"));
    config.replyGap = gap;
    agent = std::make_unique<sim::TSimSlpAgent>(config);
    ASSERT_TRUE(agent->Ok());
    ::setenv("PELLORA_SLP_ADDRESS", agent->Address().c_str(), 1);
  }

  void Start(int serialMachines) {
    world.SerialMachines(serialMachines);
    window = world.StartWindow();
  }

  const TFPelloraUi& Ui() const { return window->Ui(); }
  TPanelManager& Panels() const { return window->Panels(); }

  // Waits for the timer's discovery to bring the list to `count` machines.
  ::testing::AssertionResult MachinesKnown(int count) {
    if (QTest::qWaitFor([&] { return Panels().GetMachineCount() == count; }, 30000))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Panels().GetMachineCount() << " machines known";
  }

  // Every machine reports `state`, as the server's events do.
  void Report(TSewingState state) {
    for (int d = 0; d < Panels().GetMachineCount(); ++d) {
      const TCookie cookie = Panels().GetMachine(d)->cookie;
      world.fake.states[cookie] = state;
      world.fake.FireStatus(cookie, state);
    }
  }

  // A tab of the page control as the operator brings it up: a click on it.
  void ShowTab(QWidget* page) {
    QTabBar* tabs = Ui().PageControl->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {},
                      tabs->tabRect(Ui().PageControl->indexOf(page)).center());
    QCoreApplication::processEvents();
    ASSERT_TRUE(page->isVisible());
  }
  void ShowSendTab() { ShowTab(Ui().TabSend); }

  std::unique_ptr<sim::TSimSlpAgent> agent;
  PelloraWorld world;
  std::unique_ptr<TFPellora> window;
};
