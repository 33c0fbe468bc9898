// Design files whose names are not UTF-8 (Linux file names are bytes) on the real main window:
// each is drawn and captioned on the Stitch tab, dragged onto the layout, queued on a machine,
// sent, handed over and opened from the command line, always as the file its bytes name. Two
// names that show alike are still two files.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "hoopdesk/browser/designbrowser.h"
#include "hoopdesk/controls/anibutton.h"
#include "hoopdesk/controls/bytelimit.h"
#include "hoopdesk/controls/filenametext.h"
#include "hoopdesk/designmaker.h"
#include "hoopdesk/layout/flayout.h"
#include "hoopdesk/removefolder.h"
#include "hoopdesk/screenshot.h"
#include "hoopdesk/startup/paramfile.h"
#include "pelloraworld.h"
#include "platform/messages.h"
#include "windowdrags.h"

namespace {

namespace fs = std::filesystem;

struct TByteName {
  std::string name;
  int petals;  // tells the designs apart; 0 for the ".dst" file
};

// Two names that show alike ("a" and a replacement character), a Latin-1 name, a name that
// starts with a stray byte, and a foreign file with a Latin-1 name.
const TByteName kNames[] = {
    {"\xFF(invalid.10o", 6}, {"a\xFF.10o", 4},     {"a\xFE.10o", 9},
    {"Ros\xE9.10o", 7},      {"\xE9t\xE9.dst", 0},
};

// The number of stitch records of the design file as it reads by its bytes.
std::size_t RecordsOf(const std::string& path) {
  TStitchItem design;
  TColorInfo palette;
  palette.LoadColors("SysColor", 60);
  EXPECT_TRUE(design.Load(path, palette)) << FileNameText(path).toStdString();
  return design.Points.size();
}

class ByteNames : public testing::Test {
 protected:
  void SetUp() override {
    platform::SetMessageBoxHandler([this](platform::MessageBoxKind, const std::string&,
                                          const std::string& text) { boxes.push_back(text); });
    fs::remove(world_.Work() / "rose.10o");
    fs::remove(world_.Work() / "daisy.10o");
    for (const TByteName& n : kNames) {
      const fs::path path = world_.Work() / n.name;
      ASSERT_TRUE(n.petals > 0
                      ? WriteFlower(path, n.petals, 200 + 10 * n.petals)
                      : designmaker::WriteDst(path, designmaker::MakeDesign(2, 600, 300, "dst")));
    }
    world_.SerialMachines(1);
  }
  void TearDown() override {
    window_.reset();
    platform::SetMessageBoxHandler({});
  }

  void Start(std::vector<std::string> args = {}) {
    window_ = world_.StartWindow(std::move(args));
    world_.fake.FireStatus(window_->Panels().GetMachine(0)->cookie, SEW_IDLE);
    QCoreApplication::processEvents();
  }
  // The Stitch tab beside the layout window, its first page drawn.
  bool ShowStitchTab() {
    const TFPelloraUi& ui = window_->Ui();
    ui.PageControl->setCurrentWidget(ui.TabStitch);
    ui.MainPageControl->setCurrentWidget(&window_->Layout());
    return QTest::qWaitFor([&] { return window_->Browser().SlotsDrawing() == 0; }, 20000);
  }
  std::string PathOf(const std::string& name) const { return (world_.Work() / name).string(); }
  // The title a design of that name gets in the layout: its name without the extension.
  static QString TitleOf(const std::string& name) {
    return CutToUtf8Bytes(FileNameText(name.substr(0, name.size() - 4)), 31);
  }
  // The system palette as the program's folder holds it.
  TColorInfo StoredPalette() const {
    TColorInfo palette;
    palette.SetFileName((world_.Home() / "SysColor.dat").string());
    palette.LoadColors("SysColor", 60);
    return palette;
  }
  const TStitchItem* Queued(int position) const {
    return window_->Panels().GetMachine(0)->queue.GetItem(position);
  }

  PelloraWorld world_;
  const TRemoveFolder removed_{world_.Work()};
  std::unique_ptr<TFPellora> window_;
  std::vector<std::string> boxes;
};

TEST_F(ByteNames, EachIsDrawnCaptionedDraggedQueuedAndSentAsTheFileItsBytesName) {
  Start();
  ASSERT_TRUE(ShowStitchTab());
  const TFPelloraUi& ui = window_->Ui();
  TDesignBrowser& browser = window_->Browser();
  ASSERT_EQ(browser.FileList().size(), std::size(kNames));
  EXPECT_FALSE(SaveScreenshot(*window_, "bytenames_thumbnails").isEmpty());

  const QImage blank = QPixmap::fromImage(BlankThumbnail(TThumbnailPage::kImageSize)).toImage();
  int queued = 0;
  for (const TByteName& n : kNames) {
    SCOPED_TRACE(FileNameText(n.name).toStdString());
    const std::string path = PathOf(n.name);
    const int slot = FindDesignFile(browser.FileList(), n.name);
    ASSERT_GE(slot, 0);
    ASSERT_LT(slot, TThumbnailPage::kSlots);

    // Drawn from its own file, and captioned with what its name can show.
    const auto key = browser.Thumbnails().KeyFor(path, TThumbnailPage::kImageSize);
    ASSERT_TRUE(key.has_value());
    const QImage picture = ui.Img[static_cast<std::size_t>(slot)]->pixmap().toImage();
    EXPECT_NE(picture, blank);
    EXPECT_EQ(picture,
              QPixmap::fromImage(DrawThumbnail({*key, StoredPalette(), {}}).image).toImage());
    EXPECT_EQ(ui.Label[static_cast<std::size_t>(slot)]->text(),
              TThumbnailPage::Caption(FileNameText(n.name)));

    // Dragged onto the layout: the design of that file, titled with what its name can show.
    window_->ClearLayout(true);
    QLabel* image = ui.Img[static_cast<std::size_t>(slot)];
    QWidget* panel = window_->Layout().DrawPanel();
    Drag(image, image->rect().center(), Over(image, panel, panel->rect().center()));
    ASSERT_EQ(window_->Layout().DesignCount(), 1);
    const TStitchItem& design = *window_->Layout().Designs().GetItem(0);
    EXPECT_EQ(design.FileName, path);
    EXPECT_EQ(design.Points.size(), RecordsOf(path));
    EXPECT_EQ(window_->Layout().FileNameEdit()->text(), TitleOf(n.name));
    ASSERT_EQ(ui.ListBox->count(), 1);
    EXPECT_EQ(ui.ListBox->item(0)->text(), FileNameText(n.name.substr(0, n.name.size() - 4)));

    // Dragged from the layout onto the machine: queued as it is.
    ui.PageControl->setCurrentWidget(ui.TabSend);
    Drag(panel, panel->rect().center(), Over(panel, ui.SendImg[0], ui.SendImg[0]->rect().center()));
    ASSERT_EQ(window_->Panels().QueuedDesignCount(0), ++queued);
    EXPECT_EQ(Queued(queued - 1)->FileName, path);
    EXPECT_EQ(Queued(queued - 1)->Title, TitleOf(n.name).toStdString());
    ui.PageControl->setCurrentWidget(ui.TabStitch);
  }
  EXPECT_FALSE(SaveScreenshot(*window_, "bytenames_layout").isEmpty());
  EXPECT_TRUE(boxes.empty()) << boxes.front();

  // Sent one after the other: each reaches the server as the design it is, under a send-file
  // name, with its title.
  ui.PageControl->setCurrentWidget(ui.TabSend);
  for (std::size_t k = 0; k < std::size(kNames); ++k) {
    SCOPED_TRACE(k);
    const std::string path = PathOf(kNames[k].name);
    ASSERT_TRUE(ui.SendBtn[0]->isEnabled());
    ui.SendBtn[0]->click();
    ASSERT_EQ(world_.fake.streamed.size(), k + 1);
    const TStitchItem& sent = world_.fake.streamed.back();
    EXPECT_EQ(sent.Title, TitleOf(kNames[k].name).toStdString());
    const fs::path sendFile = world_.Home() / "SendData" / sent.FileName;
    EXPECT_TRUE(fs::exists(sendFile)) << sendFile;
    TStitchItem saved;
    EXPECT_TRUE(saved.Load(sendFile.string(), StoredPalette()));
    EXPECT_EQ(saved.Title, sent.Title);
    IPelSrvEvents& sink = *world_.fake.sinks.at(0);
    sink.OnSendStop(window_->Panels().GetMachine(0)->cookie, RES_STATE_NORMAL);
    world_.fake.sending.clear();
    world_.fake.FireStatus(window_->Panels().GetMachine(0)->cookie, SEW_IDLE);
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(window_->Panels().QueuedDesignCount(0), 0);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// A file whose name shows like the one pressed comes into the folder in the middle of the drag:
// the drop and the selection take the file pressed, told by its bytes.
TEST_F(ByteNames, ANameShownAlikeThatArrivesDuringTheDragIsNotTheOneDropped) {
  Start();
  ASSERT_TRUE(ShowStitchTab());
  const TFPelloraUi& ui = window_->Ui();
  TDesignBrowser& browser = window_->Browser();
  const std::string pressed = kNames[2].name;
  const int slot = FindDesignFile(browser.FileList(), pressed);
  ASSERT_GE(slot, 0);
  QLabel* image = ui.Img[static_cast<std::size_t>(slot)];
  QWidget* panel = window_->Layout().DrawPanel();
  Drag(image, image->rect().center(), Over(image, panel, panel->rect().center()), [&] {
    for (const char* name : {"a\xFD.10o", "a\xFC.10o", "\x01.10o"})
      ASSERT_TRUE(WriteFlower(world_.Work() / name, 5, 150));
    browser.WatchFolderNow();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return browser.FileList().size() == std::size(kNames) + 3; }, 5000));
    QCoreApplication::processEvents();
  });
  ASSERT_EQ(window_->Layout().DesignCount(), 1);
  EXPECT_EQ(window_->Layout().Designs().GetItem(0)->FileName, PathOf(pressed));
  EXPECT_EQ(browser.SelectedThumb(), FindDesignFile(browser.FileList(), pressed));
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// A file that is no design says so once, by its path, and keeps its caption; the readable ones
// beside it are drawn.
TEST_F(ByteNames, AnUnreadableOneIsReportedByItsPath) {
  const std::string bad = PathOf("Bad\xFF.dst");
  std::ofstream(bad, std::ios::binary) << "not a design";
  Start();
  ASSERT_TRUE(ShowStitchTab());
  TDesignBrowser& browser = window_->Browser();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.empty(); }, 5000));
  QTest::qWait(50);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].ends_with(": " + bad)) << boxes[0];  // the path's own bytes
  const int slot = FindDesignFile(browser.FileList(), "Bad\xFF.dst");
  ASSERT_GE(slot, 0);
  EXPECT_EQ(window_->Ui().Label[static_cast<std::size_t>(slot)]->text(),
            QString("Bad") + QChar(0xFFFD));
}

// "NAME/1" in a hand-over and on the command line: the file of that name is opened and queued on
// the first machine; a name that shows like another opens its own file.
TEST_F(ByteNames, AHandOverAndTheCommandLineOpenAndQueueTheFileItsBytesName) {
  Start({PathOf(kNames[2].name) + "/1"});
  ASSERT_EQ(window_->Panels().QueuedDesignCount(0), 1);
  EXPECT_EQ(Queued(0)->FileName, PathOf(kNames[2].name));

  std::vector<std::string> args;
  for (const TByteName& n : kNames) args.push_back(PathOf(n.name) + "/1");
  ASSERT_TRUE(TParamFile::Write(world_.Home() / "param.txt", args));
  window_->ActivateForHandOver();
  window_->ReadParamFile();
  ASSERT_EQ(window_->Panels().QueuedDesignCount(0), 1 + static_cast<int>(std::size(kNames)));
  for (std::size_t k = 0; k < std::size(kNames); ++k) {
    const std::string path = PathOf(kNames[k].name);
    EXPECT_EQ(Queued(static_cast<int>(k) + 1)->FileName, path);
    EXPECT_EQ(Queued(static_cast<int>(k) + 1)->Points.size(), RecordsOf(path))
        << FileNameText(path).toStdString();
  }
  EXPECT_EQ(window_->Layout().FileNameEdit()->text(), TitleOf(kNames[std::size(kNames) - 1].name));
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

}  // namespace
