/*
 * Builds the main window's widget tree: the menu bar, a left part with a page control and a hidden
 * tiled panel, and a right part with the Stitch, Color, Order and Send tabs above a trash-button
 * row. A horizontal splitter joins the two parts as the central widget, and a 250 ms timer is
 * added. Setup only creates, names, sizes, tags and hides these widgets; TFPellora::Bind connects
 * them to handlers and TabSendResize places the Send slots. Each widget is owned by the parent or
 * the layout or splitter it is put in.
 */
#include "hoopdesk/mainwindow/fpelloraui.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "hoopdesk/colours/fcolorframe.h"
#include "hoopdesk/controls/anibutton.h"
#include "hoopdesk/controls/dropdownbutton.h"
#include "hoopdesk/controls/liftbutton.h"
#include "hoopdesk/controls/paintpanel.h"
#include "hoopdesk/controls/panelimage.h"
#include "hoopdesk/panels/sendtablayout.h"

namespace {

// Constructs W with the forwarded arguments, often a parent, and gives it an object name. The raw
// pointer is owned by that parent, or by the layout or splitter the widget is later added to.
template <class W, class... A>
W* Make(const char* name, A&&... args) {
  auto* w = new W(std::forward<A>(args)...);
  w->setObjectName(name);
  return w;
}

// The action is created and owned by the menu, then named like the widgets.
QAction* Item(QMenu* menu, const char* name, const char* caption) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  return a;
}

// The trash can on the trash button (our own drawing): the can, and the same can with its
// lid lifted that the button shows while hovered or while something is dragged onto it.
QPixmap TrashPicture(bool open) {
  // The open picture paints a lighter body and draws the lid 3 pixels higher. The translate comes
  // after the body and its three stripes, so they stay put in both pictures.
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(60, 60, 60), 2));
  p.setBrush(open ? QColor(225, 225, 235) : QColor(200, 200, 205));
  p.drawRect(8, 9, 16, 19);
  for (int x : {12, 16, 20}) p.drawLine(x, 12, x, 25);
  if (open) p.translate(0, -3);
  p.drawLine(5, 7, 27, 7);
  p.drawRect(13, 3, 6, 4);
  return pixmap;
}

}  // namespace

// The pointers set here are the ones TFPellora::Bind dereferences and connects.
void TFPelloraUi::Setup(QMainWindow* form) {
  form->setObjectName("FPellora");
  form->setWindowTitle("Pellora");

  MainMenu = Make<QMenuBar>("MainMenu", form);
  form->setMenuBar(MainMenu);
  QMenu* file = MainMenu->addMenu("&File");
  file->setObjectName("MenuFile");
  MenuExit = Item(file, "MenuExit", "E&xit");
  QMenu* setting = MainMenu->addMenu("&Setting");
  setting->setObjectName("MenuSetting");
  MenuColorSet = Item(setting, "MenuColorSet", "&Stitch && Machine Color ...");
  QMenu* back = setting->addMenu("Back &Color");
  back->setObjectName("MenuBackColor");
  MenuWhite = Item(back, "MenuWhite", "&White");
  MenuGray = Item(back, "MenuGray", "&Gray");
  // Data 0 and 1 match the tags Bind passes to MenuBackColorClick. The action group makes the two
  // checks exclusive, with White checked at the start.
  MenuGray->setData(1);
  MenuWhite->setData(0);
  auto* backGroup = new QActionGroup(form);
  for (QAction* a : {MenuWhite, MenuGray}) {
    a->setCheckable(true);
    backGroup->addAction(a);
  }
  MenuWhite->setChecked(true);
  MenuRecent = Item(setting, "MenuRecent", "&Recent Files ...");
  MenuPort = Item(setting, "MenuPort", "Serial &Port ...");
  MenuTcpip = Item(setting, "MenuTcpip", "Rescan &TCP/IP port");
  QMenu* window = MainMenu->addMenu("&Window");
  window->setObjectName("MenuWindow");
  MenuWindowTab = Item(window, "MenuWindowTab", "&Tab Layout");
  MenuWindowTileH = Item(window, "MenuWindowTileH", "&Horizontal Tile");
  MenuWindowTileV = Item(window, "MenuWindowTileV", "&Vertical Tile");
  QMenu* help = MainMenu->addMenu("&Help");
  help->setObjectName("MenuHelp");
  MenuAbout = Item(help, "MenuAbout", "&About ...");

  // Left part: the docked windows as pages, or tiled in MainPanel.
  auto* left = new QWidget;
  // ApplyPlacement keeps the same 307 as the floor of the left splitter pane.
  left->setMinimumWidth(307);
  MainPageControl = Make<QTabWidget>("MainPageControl", left);
  MainPanel = Make<QWidget>("MainPanel", left);
  MainPanelSplitter = Make<QSplitter>("MainPanelSplitter", MainPanel);
  auto* panelColumn = new QVBoxLayout(MainPanel);
  panelColumn->setContentsMargins(0, 0, 0, 0);
  panelColumn->addWidget(MainPanelSplitter);
  // MainPanel starts hidden, so the left part first shows its windows as pages.
  MainPanel->hide();
  auto* leftColumn = new QVBoxLayout(left);
  leftColumn->setContentsMargins(0, 0, 0, 0);
  leftColumn->addWidget(MainPageControl);
  leftColumn->addWidget(MainPanel);

  Panel1 = Make<QWidget>("Panel1");
  PageControl = Make<QTabWidget>("PageControl", Panel1);
  PageControl->setDocumentMode(false);
  // The four tabs stretch across the full width of the tab bar.
  PageControl->tabBar()->setExpanding(true);

  // Stitch tab: folder button, folder tree, thumbnails.
  TabStitch = Make<QWidget>("TabStitch");
  TopPanel = Make<QWidget>("TopPanel", TabStitch);
  FoldersBtn = Make<TLiftButton>("FoldersBtn", TopPanel);
  FoldersBtn->SetLiftMode(TLiftMode::lmUp);
  FoldersBtn->setToolButtonStyle(Qt::ToolButtonTextOnly);
  FoldersBtn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* topRow = new QHBoxLayout(TopPanel);
  topRow->setContentsMargins(2, 2, 2, 2);
  topRow->addWidget(FoldersBtn);
  Splitter = Make<QSplitter>("Splitter", Qt::Vertical, TabStitch);
  ShellTreeView = Make<QTreeView>("ShellTreeView");
  PanelPart = Make<QWidget>("PanelPart");
  PanelContainer = Make<TPaintPanel>("PanelContainer", PanelPart);
  PanelContainer->SetBevelOuter(TPaintPanel::TBevel::bvLowered);
  // With the container at 275 by 533, the scroll bar at 275 − 20 = 255 fills the right 20 pixels
  // over the full height.
  PanelContainer->setFixedSize(275, 533);
  // Each thumbnail pair is placed by TThumbnailPage, tagged with its index and hidden until it is
  // filled.
  for (int i = 0; i < kThumbnails; ++i) {
    Img[i] = Make<QLabel>(qPrintable(QString("Img%1").arg(i)), PanelContainer);
    Img[i]->setGeometry(TThumbnailPage::ImageRect(i));
    Img[i]->setProperty("tag", i);
    Label[i] = Make<QLabel>(qPrintable(QString("Label%1").arg(i)), PanelContainer);
    Label[i]->setGeometry(TThumbnailPage::LabelRect(i));
    Label[i]->setAlignment(Qt::AlignCenter);
    Img[i]->hide();
    Label[i]->hide();
  }
  ScrollBar = Make<QScrollBar>("ScrollBar", Qt::Vertical, PanelContainer);
  ScrollBar->setGeometry(275 - 20, 0, 20, 533);
  ScrollBar->setPageStep(3);
  ScrollBar->setEnabled(false);
  SetColBtn = Make<QPushButton>("SetColBtn", "&Color", PanelPart);
  SetColBtn->setEnabled(false);
  Splitter->addWidget(ShellTreeView);
  Splitter->addWidget(PanelPart);
  // Only the tree can be collapsed; the thumbnail part always stays visible.
  Splitter->setCollapsible(1, false);
  auto* stitchColumn = new QVBoxLayout(TabStitch);
  stitchColumn->setContentsMargins(0, 0, 0, 0);
  stitchColumn->setSpacing(0);
  stitchColumn->addWidget(TopPanel);
  // The splitter takes all spare height, so the folder button row keeps its own height.
  stitchColumn->addWidget(Splitter, 1);
  PageControl->addTab(TabStitch, "Stitch");

  TabColor = Make<QWidget>("TabColor");
  FMainColorFrame = Make<TFColorFrame>("FMainColorFrame", TabColor);
  auto* colorColumn = new QVBoxLayout(TabColor);
  colorColumn->setContentsMargins(0, 0, 0, 0);
  colorColumn->addWidget(FMainColorFrame);
  PageControl->addTab(TabColor, "Color");

  TabNeedle = Make<QWidget>("TabNeedle");
  ListBox = Make<QListWidget>("ListBox", TabNeedle);
  ListBox->setUniformItemSizes(true);  // rows are drawn and moved by TOrderList
  auto* needleColumn = new QVBoxLayout(TabNeedle);
  needleColumn->setContentsMargins(0, 0, 0, 0);
  needleColumn->addWidget(ListBox);
  PageControl->addTab(TabNeedle, "Order");

  // Send tab: six panel slots placed by TFPellora::TabSendResize and the panel manager.
  TabSend = Make<QWidget>("TabSend");
  // Each slot's five widgets are tagged with the slot index and hidden. The images start at
  // FormImage(k) until the first TabSendResize, and the labels show 1-based numbers (slot 0 shows
  // "1").
  for (int k = 0; k < kPanelSlots; ++k) {
    const QString n = QString::number(k);
    SendImg[k] = Make<TPanelImage>(qPrintable("SendImg" + n), TabSend);
    SendImg[k]->setGeometry(TSendTabLayout::FormImage(k));
    SewBtn[k] = Make<QLabel>(qPrintable("SewBtn" + n), TabSend);
    SewBtn[k]->resize(TSendTabLayout::kSewPictureSide, TSendTabLayout::kSewPictureSide);
    SendBtn[k] = Make<TAniButton>(qPrintable("SendBtn" + n), TabSend);
    SendBtn[k]->resize(36, 37);
    SendBtn[k]->setEnabled(false);
    ProgBar[k] = Make<QProgressBar>(qPrintable("ProgBar" + n), TabSend);
    ProgBar[k]->setRange(0, 100);
    ProgBar[k]->setValue(0);
    ProgBar[k]->setTextVisible(false);
    ProgBar[k]->resize(TSendTabLayout::kSlotColumn, 16);
    Lbl[k] = Make<QLabel>(qPrintable("Lbl" + n), QString::number(k + 1), TabSend);
    Lbl[k]->resize(38, 15);
    Lbl[k]->setAlignment(Qt::AlignCenter);
    for (QWidget* w :
         std::initializer_list<QWidget*>{SendImg[k], SewBtn[k], SendBtn[k], ProgBar[k], Lbl[k]}) {
      w->setProperty("tag", k);
      w->hide();
    }
  }
  SendAllBtn = Make<QPushButton>("SendAllBtn", "&Send All", TabSend);
  SendAllBtn->setEnabled(false);  // until a machine can send
  HScroll = Make<QScrollBar>("HScroll", Qt::Horizontal, TabSend);
  HScroll->setEnabled(false);  // until a queue is longer than the panels are wide
  VScroll = Make<QScrollBar>("VScroll", Qt::Vertical, TabSend);
  // A page step of kPanelSlots moves the machines by one full screen of slots.
  VScroll->setPageStep(kPanelSlots);
  VScroll->hide();
  SpLbl = Make<QLabel>("SpLbl", "Speed:", TabSend);
  TrackLbl = Make<QLabel>("TrackLbl", "600", TabSend);
  TrackBar = Make<QSlider>("TrackBar", Qt::Horizontal, TabSend);
  // The speed runs from 120 to 1200 and starts at 600, matching TrackLbl's initial text. It moves
  // by 10 per step and 100 per page, with a tick every 100.
  TrackBar->setRange(120, 1200);
  TrackBar->setValue(600);
  TrackBar->setSingleStep(10);
  TrackBar->setPageStep(100);
  TrackBar->setTickInterval(100);
  TrackBar->setTickPosition(QSlider::TicksBelow);
  PageControl->addTab(TabSend, "Send");

  Panel2 = Make<QWidget>("Panel2", Panel1);
  TrashBtn = Make<TDropDownButton>("TrashBtn", Panel2);
  TrashBtn->SetImages({TrashPicture(false), TrashPicture(true)});
  TrashBtn->SetImageIndex(0);
  // The width is the 32-pixel picture plus 12 of padding plus the drop-down arrow; the height is
  // 32 + 10 = 42.
  TrashBtn->setFixedSize(32 + 12 + TDropDownButton::kArrowWidth, 32 + 10);
  TrashBtn->setToolTip("Delete");
  TrashBtn->setProperty("tag", 0);
  TrashPopupMenu = Make<QMenu>("TrashPopupMenu", TrashBtn);
  MenuDel = Item(TrashPopupMenu, "MenuDel", "&Delete");
  MenuDel->setData(0);
  MenuDel->setToolTip("Delete");
  MenuDelAll = Item(TrashPopupMenu, "MenuDelAll", "Delete &All");
  MenuDelAll->setData(1);
  MenuDelAll->setToolTip("Delete All");
  // The group makes the two delete modes exclusive, with Delete checked at the start. Their data 0
  // and 1 are the same tags Bind passes to MenuDelClick.
  auto* trashGroup = new QActionGroup(TrashPopupMenu);
  for (QAction* a : {MenuDel, MenuDelAll}) {
    a->setCheckable(true);
    trashGroup->addAction(a);
  }
  MenuDel->setChecked(true);
  TrashBtn->SetDropDownMenu(TrashPopupMenu);
  auto* trashRow = new QHBoxLayout(Panel2);
  trashRow->setContentsMargins(4, 4, 4, 4);
  trashRow->addWidget(TrashBtn);
  trashRow->addStretch();

  auto* rightColumn = new QVBoxLayout(Panel1);
  rightColumn->setContentsMargins(0, 0, 0, 0);
  rightColumn->addWidget(PageControl, 1);
  rightColumn->addWidget(Panel2);

  // With stretch factors 1 and 0, resizing the window grows or shrinks only the left pane, which
  // cannot be collapsed.
  SplitterV = Make<QSplitter>("SplitterV", Qt::Horizontal);
  SplitterV->addWidget(left);
  SplitterV->addWidget(Panel1);
  SplitterV->setCollapsible(0, false);
  SplitterV->setStretchFactor(0, 1);
  SplitterV->setStretchFactor(1, 0);
  form->setCentralWidget(SplitterV);

  // The timer is parented to the form and set to 250 ms but not started here. Bind connects its
  // timeout to TimerTimer.
  Timer = Make<QTimer>("Timer", form);
  Timer->setInterval(250);
}
