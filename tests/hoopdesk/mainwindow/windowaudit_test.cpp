// Every window the program shows, looked at as drawn (never laid out again first): the main
// window on each of its tabs with no machine, six, seven and sixteen; the trace window with one
// to six frames at the size the program opens it and half as wide; the layout window; every
// dialog and the notice box. None may show two visible controls of one parent over each other,
// a label or button whose text is wider than itself, or a read-only edit that cuts its text;
// at the desktop's font and at a font a quarter larger. A screenshot of each is saved.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>

#include "hoopdesk/colours/fcolorlabel.h"
#include "hoopdesk/colours/fsetcol.h"
#include "hoopdesk/designmaker.h"
#include "hoopdesk/layout/flayout.h"
#include "hoopdesk/mainwindow/noticebox.h"
#include "hoopdesk/screenshot.h"
#include "hoopdesk/trace/ftrace.h"
#include "hoopdesk/trace/ftraceframe.h"
#include "hoopdesk/windowaudit.h"
#include "shared/frmmarlow.h"
#include "shopworld.h"

namespace {

struct FontCase {
  const char* name;
  double scale;
};

class WindowAudit : public testing::TestWithParam<FontCase> {
 protected:
  void SetUp() override {
    font_ = QApplication::font();
    QFont larger = font_;
    if (font_.pointSizeF() > 0)
      larger.setPointSizeF(font_.pointSizeF() * GetParam().scale);
    else
      larger.setPixelSize(static_cast<int>(font_.pixelSize() * GetParam().scale + 0.5));
    QApplication::setFont(larger);
  }
  void TearDown() override { QApplication::setFont(font_); }

  // The window as it shows now: its screenshot saved, and nothing wrong with it.
  void Audit(QWidget& window, const QString& what) {
    QCoreApplication::processEvents();
    const QString name = QString("audit_%1_%2").arg(GetParam().name, what);
    EXPECT_FALSE(SaveScreenshot(window, name).isEmpty());
    const std::vector<std::string> findings = AuditWindow(window);
    EXPECT_TRUE(findings.empty()) << what.toStdString() << ":\n" << Findings(findings);
  }

  // The modal dialog that `open` shows, audited and closed once it is up.
  void AuditModal(const QString& what, const std::function<void()>& open) {
    bool seen = false;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (dialog == nullptr) return;
      look.stop();
      seen = true;
      Audit(*dialog, what);
      dialog->close();
    });
    look.start();
    open();
    EXPECT_TRUE(seen) << what.toStdString() << " did not show";
  }

  // Machines 0 .. count - 1 sew a design of 3806 stitches, their counters at their widest: the
  // server reports for machines 1, 4, ... a total of six figures and for 2, 5, ... the most
  // stitches a send file holds.
  void SewOn(ShopWorld& shop, int count) {
    const std::filesystem::path sendData = shop.world.Home() / "SendData";
    std::filesystem::create_directories(sendData);
    for (int d = 0; d < count; ++d) {
      const std::string name = "000000" + std::to_string(d + 1) + ".10o";
      TStitchItem design = designmaker::MakeDesign(d % 4, 3806, 600, "Design " + std::to_string(d));
      ASSERT_TRUE(TStitchFormatMarlow::Save((sendData / name).string(), design, nullptr));
      shop.Panels().GetMachine(d)->sewingFile = name;
      TFTrace& trace = shop.window->Trace();
      trace.ShowTraceDesign(d, name);
      const std::int32_t totals[] = {trace.TraceFrame(d)->Trace().Total, 123456,
                                     TStitchFormatMarlow::kMaxDesignRecords};
      const std::int32_t total = totals[d % 3];
      // Done at full speed on needle 15, or a third in at the slowest speed that gives a time.
      if (d % 2 == 0)
        trace.SetTraceProgress(d, 0x11, total, 0, 120, 15, total);
      else
        trace.SetTraceProgress(d, 0x11, total / 3, 0, 6, 12, total);
      trace.SetTraceMemory(d, 888888);
    }
  }

  QFont font_;
};

// Every control of each visible frame's foot lies whole inside the foot, and the foot inside
// its frame.
void ExpectFeetWhole(TFTrace& trace, int frames) {
  int seen = 0;
  for (int d = 0; d < frames; ++d) {
    TFTraceFrame* frame = trace.TraceFrame(d);
    ASSERT_NE(frame, nullptr) << d;
    if (!frame->isVisible()) continue;
    ++seen;
    const QWidget* foot = frame->findChild<QWidget*>("PanelFoot");
    ASSERT_NE(foot, nullptr);
    EXPECT_TRUE(frame->rect().contains(QRect(foot->mapTo(frame, QPoint()), foot->size())))
        << "frame " << d;
    for (const QWidget* w : foot->findChildren<QWidget*>()) {
      if (!w->isVisible()) continue;
      EXPECT_TRUE(foot->rect().contains(w->geometry()))
          << "frame " << d << ": " << w->objectName().toStdString()
          << w->property("text").toString().toStdString() << " cut at the foot";
    }
    const std::int64_t total = frame->Trace().Total;
    const std::int64_t at = d % 2 == 0 ? total : total / 3;
    EXPECT_EQ(frame->findChild<QLineEdit*>("StitchEdt")->text(),
              QString("%1/%2 (%3%)").arg(at).arg(total).arg(at * 100 / total));
  }
  EXPECT_EQ(seen, frames);
}

TEST_P(WindowAudit, TheMainWindowOnEveryTabWithEveryShopSize) {
  for (const int machines : {0, 6, 7, 16}) {
    SCOPED_TRACE(machines);
    ShopWorld shop;
    shop.Announce(std::max(0, machines - kPanelSlots));
    shop.Start(std::min(machines, kPanelSlots));
    ASSERT_TRUE(shop.MachinesKnown(machines));
    shop.Report(SEW_IDLE);
    ASSERT_TRUE(shop.window->AddDesignToLayout((shop.world.Work() / "rose.10o").string(), 0, 0));
    if (machines > 0)
      for (int j = 0; j < 4; ++j)
        shop.Panels().QueueDesign(0, -1, shop.window->Layout().CurrentDesign());
    for (QWidget* page :
         {shop.Ui().TabStitch, shop.Ui().TabColor, shop.Ui().TabNeedle, shop.Ui().TabSend}) {
      shop.ShowTab(page);
      Audit(*shop.window, QString("main_%1_%2").arg(machines).arg(page->objectName()));
    }
  }
}

// The trace window keeps a cell for every machine in view: k machines, each sewing, give k
// frames.
TEST_P(WindowAudit, TheTraceWindowWithOneToSixFramesAtItsSizeAndHalfAsWide) {
  for (int frames = 1; frames <= 6; ++frames) {
    SCOPED_TRACE(frames);
    ShopWorld shop;
    shop.Announce(0);
    shop.Start(frames);
    shop.Report(SEW_SEWING);
    SewOn(shop, frames);
    shop.Ui().MainPageControl->setCurrentWidget(&shop.window->Trace());
    Audit(*shop.window, QString("trace_%1_frames").arg(frames));
    ExpectFeetWhole(shop.window->Trace(), frames);
    shop.window->MenuWindowTileClick(Qt::Horizontal);
    Audit(*shop.window, QString("trace_%1_frames_half").arg(frames));
  }
}

TEST_P(WindowAudit, TheLayoutWindowWithDesigns) {
  ShopWorld shop;
  shop.Announce(0);
  shop.Start(2);
  for (const char* name : {"rose.10o", "daisy.10o"})
    ASSERT_TRUE(shop.window->AddDesignToLayout((shop.world.Work() / name).string(), 40, 40));
  shop.Ui().MainPageControl->setCurrentWidget(&shop.window->Layout());
  Audit(*shop.window, "layout");
  shop.window->MenuWindowTileClick(Qt::Vertical);
  Audit(*shop.window, "layout_tiled");
}

TEST_P(WindowAudit, EveryDialog) {
  ShopWorld shop;
  shop.Announce(0);
  shop.Start(2);
  shop.Report(SEW_IDLE);
  ASSERT_TRUE(shop.window->AddDesignToLayout((shop.world.Work() / "rose.10o").string(), 0, 0));
  shop.Panels().QueueDesign(0, -1, shop.window->Layout().CurrentDesign());
  TFPellora& window = *shop.window;

  AuditModal("about", [&] { window.Ui().MenuAbout->trigger(); });
  AuditModal("recent", [&] { window.Ui().MenuRecent->trigger(); });
  AuditModal("colour_settings", [&] { window.Ui().MenuColorSet->trigger(); });
  AuditModal("port", [&] { window.Ui().MenuPort->trigger(); });
  shop.ShowSendTab();
  AuditModal("machine_info", [&] { window.SewBtnClick(0); });
  AuditModal("queued_design_colours", [&] {
    const QWidget* image = window.Ui().SendImg[0];
    window.SendImgDblClick(0, QPoint(image->width() - 30, image->height() / 2));
  });
  AuditModal("colour_label", [&] {
    TFColorLabel dialog(&window, "Polyneon 1801 Light Sky Blue");
    dialog.exec();
  });
  AuditModal("design_colours", [&] {
    TColorInfo palette = window.Panels().GetMachine(0)->palette;
    TStitchItem design = window.Layout().CurrentDesign();
    TFSetCol dialog(&window, 0, &palette, &design, TColorFrameMode::Recolour);
    dialog.exec();
  });

  ShowNoticeBox(platform::MessageBoxKind::Error, "", "PelService is not running: 0x8001011F");
  QMessageBox* notice = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->objectName() == "NoticeBox") notice = qobject_cast<QMessageBox*>(top);
  ASSERT_NE(notice, nullptr);
  Audit(*notice, "notice");
  notice->close();
}

// The audit itself sees each fault it looks for, and nothing in a window without one.
TEST(AuditWindow, FindsWhatAnOperatorCannotRead) {
  struct Case {
    const char* what;
    std::function<void(QWidget&)> build;
    const char* finding;  // a part of the one finding expected; null for none
  };
  const Case cases[] = {
      {"controls side by side",
       [](QWidget& w) {
         (new QLabel("Speed:", &w))->setGeometry(0, 0, 80, 20);
         (new QLineEdit(&w))->setGeometry(80, 0, 60, 20);
       },
       nullptr},
      {"a label over an edit",
       [](QWidget& w) {
         (new QLineEdit(&w))->setGeometry(0, 0, 60, 20);
         (new QLabel("NN:", &w))->setGeometry(50, 0, 40, 20);
       },
       "overlaps"},
      {"a label too narrow for its text",
       [](QWidget& w) { (new QLabel("stitches", &w))->setGeometry(0, 0, 20, 20); },
       "\"stitches\" is"},
      {"a wrapped label too low for its lines",
       [](QWidget& w) {
         auto* label = new QLabel("ST:Stitches/Total,  NN:Needle Number,  MR:Memory Remains", &w);
         label->setWordWrap(true);
         label->setGeometry(0, 0, 90, 20);
       },
       "wrapped text"},
      {"a button too narrow for its caption",
       [](QWidget& w) { (new QPushButton("&Reconnect", &w))->setGeometry(0, 0, 30, 24); },
       "caption"},
      {"a read-only edit that cuts its text",
       [](QWidget& w) {
         auto* edit = new QLineEdit("3806/3806 (100%)", &w);
         edit->setReadOnly(true);
         edit->setGeometry(0, 0, 40, 22);
       },
       "the edit shows"},
      {"controls outside the window overlap where nobody sees them",
       [](QWidget& w) {
         (new QLabel(&w))->setGeometry(300, 0, 40, 20);
         (new QLabel(&w))->setGeometry(310, 0, 40, 20);
       },
       nullptr},
  };
  for (const Case& c : cases) {
    QWidget window;
    window.resize(200, 100);
    c.build(window);
    window.show();
    QCoreApplication::processEvents();
    const std::vector<std::string> findings = AuditWindow(window);
    if (c.finding == nullptr) {
      EXPECT_TRUE(findings.empty()) << c.what << ":\n" << Findings(findings);
    } else {
      ASSERT_EQ(findings.size(), 1u) << c.what << ":\n" << Findings(findings);
      EXPECT_NE(findings[0].find(c.finding), std::string::npos) << c.what << ": " << findings[0];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fonts, WindowAudit,
                         testing::Values(FontCase{"default", 1.0}, FontCase{"larger", 1.25}),
                         [](const testing::TestParamInfo<FontCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
