/*
 * The main window. It builds the design browser, loads settings and the system palette, and
 * creates the docked layout and trace windows. It defers connecting to the machine service and
 * opening the start-up files to a queued DeferredStartup call. It also serves as host to the
 * layout and the machine panels, handing them the trash test, queueing and deleting. The timer's
 * ticks go to schedule_. The destructor saves settings and the palette.
 */
#include "hoopdesk/mainwindow/fpellora.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <array>

#include "hoopdesk/browser/designbrowser.h"
#include "hoopdesk/colours/fcolorframe.h"
#include "hoopdesk/controls/anibutton.h"
#include "hoopdesk/controls/bitmapimage.h"
#include "hoopdesk/controls/colorref.h"
#include "hoopdesk/controls/draglabel.h"
#include "hoopdesk/controls/dropdownbutton.h"
#include "hoopdesk/controls/filenametext.h"
#include "hoopdesk/controls/gestureguard.h"
#include "hoopdesk/controls/liftbutton.h"
#include "hoopdesk/controls/paintpanel.h"
#include "hoopdesk/docking/dockarea.h"
#include "hoopdesk/layout/flayout.h"
#include "hoopdesk/mainwindow/orderlist.h"
#include "hoopdesk/mainwindow/workfolder.h"
#include "hoopdesk/panels/sendtablayout.h"
#include "hoopdesk/sendfolder/sendfolderpurge.h"
#include "hoopdesk/settings/settingchecks.h"
#include "hoopdesk/slp/findsrv.h"
#include "hoopdesk/startup/argumentfile.h"
#include "hoopdesk/startup/paramfile.h"
#include "hoopdesk/trace/ftrace.h"
#include "platform/bitmap.h"
#include "platform/fileutil.h"
#include "shared/getserial.h"

namespace {

// The number of colours read into the system palette.
constexpr int kSystemColors = 60;
constexpr std::uintmax_t kLogRotateSize = 65536;
// Applied application-wide in the constructor.
constexpr int kDragThreshold = 50;
// The wait before start-up when the program was started with file arguments.
constexpr int kArgumentDelayMs = 500;
// The side in pixels of the order list's design thumbnails.
constexpr int kOrderThumbnail = 50;

}  // namespace

TFPellora::TFPellora(TPelloraOptions options, QWidget* parent)
    : QMainWindow(parent),
      options_(std::move(options)),
      panels_(options_.connector),
      schedule_(options_.clock) {
  ui_.Setup(this);
  // The panel manager reports back to this window from here on.
  panels_.SetHost(this);

  // The two empty slots are the image and label arrays, filled in on the next lines.
  TBrowserWidgets widgets{
      ui_.ShellTreeView,  ui_.FoldersBtn, ui_.TopPanel,  ui_.Splitter, ui_.PanelPart,
      ui_.PanelContainer, ui_.ScrollBar,  ui_.SetColBtn, {},           {}};
  widgets.images = ui_.Img;
  widgets.labels = ui_.Label;
  browser_ = new TDesignBrowser(widgets, systemPalette_, this);

  QString savedFolder;
  // Settings come first because the saved design folder is one of the inputs to the folder choice
  // below.
  LoadSettings(options_.settingsPath, savedFolder, settings_);

  const std::filesystem::path folder =
      ChooseDesignFolder(options_.workFolder, savedFolder.toStdString(), options_.programFolder);
  browser_->ShowFolder(QString::fromStdString(folder.string()));

  systemPalette_.SetFileName((options_.programFolder / "SysColor.dat").string());
  systemPalette_.LoadColors("SysColor", kSystemColors);

  logPath_ = options_.programFolder / "hoopdesk.log";
  platform::RotateLog(logPath_, kLogRotateSize);

  QApplication::setStartDragDistance(kDragThreshold);
  browser_->FoldersBtnClick();
  // Built on panels_, which must already exist.
  found_ = std::make_unique<TFoundMachines>(panels_);

  // The docked windows are made right after the main window, as the program entry would.
  layout_ = new TFLayout(systemPalette_, this);
  layout_->SetHost(this);
  trace_ = new TFTrace(panels_, this);
  panels_.SetTraceSink(trace_);
  // The layout and trace windows are handed to the dock area, which shows them as pages at
  // start-up; until then they stay hidden.
  docking_ = std::make_unique<TDockArea>(ui_.MainPageControl, ui_.MainPanel, ui_.MainPanelSplitter,
                                         std::array<TFDockForm*, 2>{layout_, trace_});
  layout_->hide();
  trace_->hide();

  Bind();
  FormCreate();
}

TFPellora::~TFPellora() {
  // Forced, so the machines are let go even if they are busy.
  ReleaseMachines(true);
  ui_.ListBox->clear();
  settings_.PanelWidth = ui_.Panel1->width();
  StorePlacement();
  SaveSettings(options_.settingsPath, browser_->DesignDir(), settings_);
  // The service is told to reload system colours only when the palette file was written.
  if (systemPalette_.SaveColors()) {
    if (IPelSrv* service = panels_.GetService()) service->LoadSysColors();
  }
  found_.reset();
}

void TFPellora::FormCreate() {
  ui_.PageControl->setCurrentWidget(ui_.TabStitch);
  // Gives each of the kPanelSlots machine panels its widgets.
  for (int k = 0; k < kPanelSlots; ++k)
    panels_.SetPanelSlot(k, ui_.SendImg[k], ui_.Lbl[k], ui_.SendBtn[k], ui_.SewBtn[k],
                         ui_.ProgBar[k]);

  const std::filesystem::path sendFolder = options_.programFolder / "SendData";
  SetSerialFolder(sendFolder.string() + "/");
  // Thousands of expired files take a while to delete: the window does not wait for them, the
  // first send does.
  purge_.Start(sendFolder, settings_.ExpireDays, settings_.ExpireFiles);
  // The panel manager receives a hook that waits for the purge, so the first send blocks until
  // expired files are gone.
  panels_.SetSendFolder(sendFolder.string() + "/", [this] { purge_.Wait(); });

  // The palette is loaded by now: the first page is drawn in it, once.
  browser_->SetUp();
  browser_->ShellTreeViewChange();
  ApplyPlacement();
  // With arguments, start-up waits kArgumentDelayMs first; without them it is queued at once.
  if (options_.args.empty()) {
    PostStartup();
  } else {
    QTimer::singleShot(kArgumentDelayMs, this, [this] { PostStartup(); });
  }
}

// These posts queue the call, so it runs once the current event handler has returned to the event
// loop.
void TFPellora::PostStartup() {
  QMetaObject::invokeMethod(this, &TFPellora::DeferredStartup, Qt::QueuedConnection);
}
void TFPellora::PostParamFile() {
  QMetaObject::invokeMethod(this, &TFPellora::ReadParamFile, Qt::QueuedConnection);
}
void TFPellora::PostActivate() {
  QMetaObject::invokeMethod(this, &TFPellora::ActivateForHandOver, Qt::QueuedConnection);
}
void TFPellora::PostDockRefresh() {
  QMetaObject::invokeMethod(this, &TFPellora::RefreshLayoutView, Qt::QueuedConnection);
}

void TFPellora::DockFormsAsPages() { docking_->ShowAsPages(); }

void TFPellora::DeferredStartup() {
  // started_ makes start-up run once, even if it is posted twice.
  if (started_) return;
  started_ = true;
  // The wait cursor is popped at the end on both branches.
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  DockFormsAsPages();
  if (!panels_.ConnectService()) {
    // With no service the window closes, which ends the program through its closed signal.
    close();
  } else {
    StartMachines(false);
    const std::vector<std::string>& args = options_.args;
    if (!args.empty() && !SuppressesFileLoading(args)) {
      ui_.PageControl->setCurrentWidget(ui_.TabSend);
      ClearLayout(true);
      for (const std::string& arg : args) {
        // Loading stops at the first file that fails; each file clears the layout, so only the
        // last loaded one stays.
        if (!OpenArgumentFile(arg)) break;
      }
    }
  }
  QGuiApplication::restoreOverrideCursor();
}

void TFPellora::StartMachines(bool search) {
  for (QWidget* w : std::initializer_list<QWidget*>{ui_.SpLbl, ui_.TrackLbl, ui_.TrackBar})
    w->hide();
  panels_.SetSendTabControls(ui_.HScroll, ui_.VScroll, ui_.SendAllBtn, ui_.SpLbl, ui_.TrackLbl,
                             ui_.TrackBar, CheckedRotSpeed(settings_.RotSpeed));
  // Configured serial machines come first, then any found on the network.
  panels_.AddMachines(SerialSlotEntries(settings_.Ports, CheckedBaudRate(settings_.BaudRate)));
  if (search) {
    std::vector<slp::TFoundMachine> found;
    slp::FindMachinesBySlp(found);
    std::vector<TMachineEntry> entries;
    for (const slp::TFoundMachine& entry : found) entries.push_back(FoundMachineEntry(entry));
    panels_.AddMachines(entries);
  } else {
    // Without a search, the schedule's poll counter starts at 10 instead.
    schedule_.SetTicksSincePoll(10);
  }
  panels_.ArrangePanels();
  UpdateMachineList(true);
  ui_.FMainColorFrame->Setup(nullptr);
  // The timer drives schedule_ through TimerTimer.
  ui_.Timer->start();
  panels_.RefreshPanelImages();
}

bool TFPellora::OpenArgumentFile(const std::string& text) {
  const TArgumentFile file = SplitArgumentFile(text, panels_.GetMachineCount());
  ClearLayout(true);
  const bool loaded = AddDesignToLayout(file.path, 0, 0);
  if (loaded) ui_.FMainColorFrame->Setup(&layout_->CurrentDesign());
  // Queued only when the argument names a machine that is shown. -1 stands where QueueLayoutDesign
  // passes the colour frame's machine index.
  if (loaded && file.machine != kNoMachine && panels_.IsShown(file.machine))
    panels_.QueueDesign(file.machine, -1, layout_->CurrentDesign());
  return loaded;
}

void TFPellora::ReadParamFile() {
  TParamFile::Read(options_.paramFile, [this](const std::string& arg) { OpenArgumentFile(arg); });
}

void TFPellora::ActivateForHandOver() {
  // Restored from the task bar as the operator left it: a maximised window stays maximised.
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  raise();
  activateWindow();
  ClearLayout(true);
  ui_.PageControl->setCurrentWidget(ui_.TabSend);
}

void TFPellora::RefreshLayoutView() { layout_->PaintLayout(true, false); }

bool TFPellora::AddDesignToLayout(const std::string& path, int x, int y) {
  std::string name = path;
  const int index = layout_->LoadFile(name, x, y);
  // A negative index means the file did not load, and no order row is added, so the rows follow
  // the designs in load order.
  if (index < 0) return false;
  platform::Bitmap bitmap(kOrderThumbnail, kOrderThumbnail);
  layout_->DrawDesignThumbnail(index, bitmap);
  ui_.ListBox->addItem(MakeOrderItem(ToQImage(bitmap), FileNameText(name)).release());
  return true;
}

void TFPellora::ClearLayout(bool all) {
  // -1 means every design; otherwise only the selected one, and nothing when no design is
  // selected.
  if (all) {
    DeleteLayoutDesign(-1);
    return;
  }
  const int selected = layout_->SelectedDesign();
  if (selected >= 0) DeleteLayoutDesign(selected);
}

void TFPellora::DeleteLayoutDesign(int index) {
  // DeleteDesign returns the removed design's row in the order list. takeItem hands over the item,
  // so it is deleted here.
  const int position = layout_->DeleteDesign(index);
  if (index == -1) {
    ui_.ListBox->clear();
  } else if (position >= 0) {
    delete ui_.ListBox->takeItem(position);
  }
  // The colour frame shows whichever design is current after the deletion.
  ui_.FMainColorFrame->Setup(&layout_->CurrentDesign());
  ui_.FMainColorFrame->PanelSrcColor()->update();
}

void TFPellora::QueueLayoutDesign(int machine, const TStitchItem& design) {
  // The design is queued in the colours of the machine chosen in the colour frame.
  panels_.QueueDesign(machine, ui_.FMainColorFrame->GetMachineIndex(), design);
}

void TFPellora::UpdateMachineList(bool reset) {
  QComboBox* list = ui_.FMainColorFrame->MachineCB();
  const int count = panels_.GetMachineCount();
  // Filling the list is no choice of the operator's; nor is the first entry chosen just by being
  // added (a combo box would): with none chosen, showing the Color tab sets the frame up.
  const QSignalBlocker quiet(list);
  const int chosen = list->currentIndex();
  if (reset) list->clear();
  // Without reset, only machines beyond the list's length are added. A list of 2 with 3 machines
  // gains one row and keeps its choice.
  for (int i = list->count(); i < count; ++i) {
    const TMachineRecord* record = panels_.GetMachine(i);
    list->addItem(record != nullptr ? QString::fromStdString(record->address) : QString());
  }
  // A reset chooses the first machine, or none when the list is empty.
  list->setCurrentIndex(reset ? (list->count() > 0 ? 0 : -1) : chosen);
}

void TFPellora::UpdateTabControls() {
  const int count = panels_.GetMachineCount();
  QWidget* page = ui_.PageControl->currentWidget();
  if (page == ui_.TabSend) {
    ui_.SendAllBtn->setVisible(count > 0);
    ui_.HScroll->setVisible(count > 0);
  } else if (page == ui_.TabColor) {
    TFColorFrame* frame = ui_.FMainColorFrame;
    if (count == 0) {
      frame->ThreadColorChoice()->hide();
    } else if (frame->GetMachineIndex() < 0) {
      frame->ThreadColorChoice()->show();
      frame->MachineCB()->setCurrentIndex(0);
      frame->Setup(&layout_->CurrentDesign());
    }
  }
}

bool TFPellora::IsTrashBox(int x, int y) const {
  // x and y are main-window coordinates, mapped into the trash button.
  const QPoint at = ui_.TrashBtn->mapFrom(this, QPoint(x, y));
  return ui_.TrashBtn->rect().contains(at);
}

void TFPellora::CloseTraceWindows() {
  for (int i = 0; i < kPanelSlots; ++i) trace_->ShowTraceFrame(i, false);
}

int TFPellora::GetQueuedCount(int machine) const { return panels_.QueuedDesignCount(machine); }

bool TFPellora::ReleaseMachines(bool force) {
  // The timer stops only when the release went through.
  if (!panels_.ReleaseIdleMachines(force)) return false;
  ui_.Timer->stop();
  return true;
}

void TFPellora::TimerTimer() { schedule_.Tick(*this); }

void TFPellora::MachineListRebuilt() {
  panels_.ArrangePanels();
  UpdateMachineList(true);
  ui_.FMainColorFrame->Setup(&layout_->CurrentDesign());
  panels_.RefreshPanelImages();
  // The first visible panel is clamped to the last valid start for the new count, so the row is
  // not scrolled past its end.
  panels_.ShowMachinesFrom(std::min(panels_.GetFirstVisible(),
                                    TSendTabLayout::LastFirstMachine(panels_.GetMachineCount())));
  UpdateTabControls();
}

void TFPellora::closeEvent(QCloseEvent* event) {
  // The base handler runs first; a rejected close leaves everything open.
  QMainWindow::closeEvent(event);
  if (!event->isAccepted()) return;
  // However the window closes (E&xit, its close box, a signal), the program ends: dialogs and
  // boxes still open would hold it otherwise.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window != this && window->isVisible()) window->close();
  emit closed();
}

bool TFPellora::AnyMachineBusy() {
  for (int i = 0; i < panels_.GetMachineCount(); ++i) {
    if (panels_.IsMachineBusy(i)) return true;
  }
  return false;
}

void TFPellora::EnableRescan(bool enabled) { ui_.MenuTcpip->setEnabled(enabled); }

void TFPellora::SendServiceRequest() { found_->SendServiceRequest(); }

std::optional<bool> TFPellora::ReceiveAndMerge() { return found_->ReceiveAndMerge(); }

void TFPellora::MachinesAdded() {
  panels_.ArrangePanels();
  panels_.RefreshPanelImages();
  UpdateMachineList(false);
  UpdateTabControls();
}

bool TFPellora::MergeFoundMachine(const slp::TFoundMachine& entry) { return found_->Merge(entry); }

void TFPellora::MenuTcpipClick() {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  schedule_.SetRescanning(true);
  std::vector<slp::TFoundMachine> found;
  slp::FindMachinesBySlp(found);
  bool added = false;
  // MergeFoundMachine is evaluated before ||, so every found machine is merged even after one was
  // added.
  for (const slp::TFoundMachine& entry : found) added = MergeFoundMachine(entry) || added;
  if (added) {
    panels_.ArrangePanels();
    panels_.RefreshPanelImages();
  }
  UpdateMachineList(false);
  // Rescanning is flagged only during the search; the schedule answers right after it.
  schedule_.SetRescanning(false);
  schedule_.AnswerNow();
  UpdateTabControls();
  QGuiApplication::restoreOverrideCursor();
}

void TFPellora::MenuBackColorClick(int tag) {
  // Tag 0 chooses white, any other tag grey.
  const std::uint32_t colour = tag == 0 ? kBackWhite : kBackGray;
  backColor_ = colour;
  (tag == 0 ? ui_.MenuWhite : ui_.MenuGray)->setChecked(true);
  trace_->ChangeBackColor(colour);
  layout_->SetBackColor(colour);
}

void TFPellora::MenuWindowTabClick() { docking_->TabLayout(); }

void TFPellora::MenuWindowTileClick(Qt::Orientation orientation) { docking_->Tile(orientation); }

// The trash button's "tag" property is set by MenuDelClick; 1 deletes every design.
void TFPellora::TrashBtnClick() { ClearLayout(ui_.TrashBtn->property("tag").toInt() == 1); }

void TFPellora::MenuDelClick(int tag) {
  QAction* item = tag == 1 ? ui_.MenuDelAll : ui_.MenuDel;
  item->setChecked(true);
  // The menu choice also sets what a later trash click does, and applies it at once.
  ui_.TrashBtn->setProperty("tag", tag);
  ClearLayout(tag == 1);
  ui_.TrashBtn->setToolTip(item->toolTip());
}

int TFPellora::TimerIntervalMs() const { return ui_.Timer->interval(); }
bool TFPellora::TimerActive() const { return ui_.Timer->isActive(); }

void TFPellora::InvalidateLayoutView() { layout_->DrawPanel()->update(); }
std::string TFPellora::LayoutFileName() const {
  return layout_->FileNameEdit()->text().toStdString();
}
// The Send tab is the page the layout's drops and the machine panels work on.
bool TFPellora::IsSendTabShown() const { return ui_.PageControl->currentWidget() == ui_.TabSend; }
