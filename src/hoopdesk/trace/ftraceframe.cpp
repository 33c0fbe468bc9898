/*
 * Builds one machine's trace frame and drives it from the machine's progress reports. The
 * constructor stacks the header, the picture, the foot and the status bar in a sunken panel.
 * SetState records each report's state and position, updates both status panels, and then uses
 * TraceStep to decide whether to restart the picture, paint it on or refresh the send buttons;
 * UpdateProgress and Complete also fill in the counters. trace_ holds the state that each Paint
 * hands to the design's TracePaint, and FirstPos and CurStitch there are the previous and the new
 * positions.
 */
#include "hoopdesk/trace/ftraceframe.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "hoopdesk/controls/elidedlabel.h"
#include "hoopdesk/machines/machinesource.h"
#include "hoopdesk/machines/progresscodes.h"
#include "hoopdesk/machines/sewndesign.h"
#include "hoopdesk/trace/tracecounters.h"
#include "hoopdesk/trace/tracefoot.h"
#include "hoopdesk/trace/traceimage.h"
#include "hoopdesk/trace/tracestate.h"
#include "hoopdesk/trace/tracestatusbar.h"
#include "platform/messages.h"

namespace {

constexpr int kHeaderHeight = 16;

}  // namespace

TFTraceFrame::TFTraceFrame(TMachineSource& machines, int machineIndex, QWidget* parent)
    : QWidget(parent), machines_(machines), machineIndex_(machineIndex) {
  resize(334, 361);
  auto* panel = new QFrame(this);
  panel->setObjectName("Panel");
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(panel);

  // Machine names come from the network: shown as plain text, and cut short over a narrow frame.
  headerLbl_ = new TElidedLabel(panel);
  headerLbl_->setObjectName("HeaderLbl");
  headerLbl_->setFixedHeight(kHeaderHeight);
  headerLbl_->setAutoFillBackground(true);
  QPalette header = headerLbl_->palette();
  header.setColor(QPalette::Window, header.color(QPalette::Highlight));
  header.setColor(QPalette::WindowText, Qt::white);
  headerLbl_->setPalette(header);
  QFont headerFont = headerLbl_->font();
  headerFont.setPixelSize(12);
  headerLbl_->setFont(headerFont);

  drawImg_ = new TTraceImage(panel);
  // Any resize of the picture repaints the whole trace through Redraw, with FirstPos reset to 0.
  drawImg_->SetOnResize([this] { Redraw(); });

  foot_ = new TTraceFoot(panel);

  statusBar_ = new TTraceStatusBar(panel);

  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);
  column->addWidget(headerLbl_);
  column->addWidget(drawImg_, 1);
  column->addWidget(foot_);
  column->addWidget(statusBar_);
}

void TFTraceFrame::SetStatusText(int panel, const std::string& text) {
  statusBar_->SetPanelText(panel, QString::fromStdString(text));
}

void TFTraceFrame::ClearStatus() {
  SetStatusText(0, "");
  SetStatusText(1, "");
}

void TFTraceFrame::ClearError() {
  SetStatusText(1, "");
  // Nothing is shown now, so the next report of the same error shows it again.
  trace_.Error = 0;
}

void TFTraceFrame::ClearCounters() {
  // Remain goes back to 0 together with every edit, the memory edit included.
  trace_.Remain = 0;
  foot_->Clear();
}

std::int32_t TFTraceFrame::LoadDesign(const std::string& fileName) {
  // The counts and points are reset before loading, so a load that finds nothing leaves an empty
  // design with Total 0.
  trace_.Total = 0;
  trace_.FirstPos = 0;
  trace_.CurStitch = 0;
  design_.Points.clear();
  const TSewnDesign sewn = LoadSewnDesign(machines_, machineIndex_, fileName, design_);
  trace_.ShowDesign = sewn.found ? 1 : 0;
  // Only a listed design sets the total and resets the error, and then ShowDesign depends on
  // whether it loaded rather than on whether it was found.
  if (sewn.listed) {
    trace_.Total = sewn.total;
    trace_.Error = 0;
    trace_.ShowDesign = sewn.loaded ? 1 : 0;
  }
  // The error panel is emptied only when a total is known; trace_.Error is kept unless the design
  // was listed.
  if (trace_.Total > 0) SetStatusText(1, "");

  const std::string address = machines_.MachineAddress(machineIndex_);
  // The title stays empty unless the machine is still there and its design loaded.
  const std::string title =
      machines_.HasMachine(machineIndex_) && sewn.loaded ? design_.Title : std::string();
  headerLbl_->SetFullText(QString::fromStdString(TraceHeaderText(address, fileName, title)));
  return trace_.Total;
}

void TFTraceFrame::ShowFrame(bool show) {
  const bool shown = TraceFrameShown(show, trace_.Error);
  // A hidden frame drops its points and ShowDesign, so it has nothing to draw until LoadDesign
  // fills them again.
  if (!shown) {
    design_.Points.clear();
    trace_.ShowDesign = 0;
  }
  setVisible(shown);
  if (shown) Redraw();
}

void TFTraceFrame::Paint(std::uint8_t mode, bool withPalette) {
  trace_.Mode = mode;
  // TracePaint reads the mode from trace_, which is why it is stored first; without the palette a
  // null pointer is passed.
  design_.TracePaint(trace_, drawImg_->Bitmap(), colour_,
                     withPalette ? machines_.MachinePalette(machineIndex_) : nullptr);
  drawImg_->update();
}

void TFTraceFrame::SetState(std::uint8_t state, std::int32_t position, std::int32_t error) {
  trace_.FrameState = state;
  // Only kTraceMachineError turns the bar red, and any other state clears it.
  statusBar_->SetAlarm(state == kTraceMachineError);
  // An id of 0 leaves the state panel's last text in place.
  if (const std::int32_t id = TraceStateTextId(state, position); id != 0)
    SetStatusText(0, platform::MessageText(id));
  error = TraceReportedError(trace_.ShowDesign != 0, error);
  // Only a changed error is rewritten, so after ClearError sets Error to 0 the same error shows
  // again.
  if (error != trace_.Error) {
    SetStatusText(1, error != 0 ? platform::MessageText(error) : std::string());
    trace_.Error = error;
  }
  // The previous position becomes FirstPos: reports at 100 and then 250 give FirstPos 100 and
  // CurStitch 250.
  trace_.FirstPos = trace_.CurStitch;
  trace_.CurStitch = position;

  const TTraceStep step =
      TraceStep(IsShown(), machines_.HasMachine(machineIndex_), trace_.FirstPos, position, state);
  if (step.restart) {
    Paint(0, false);
    // After the mode-0 restart, FirstPos 0 makes the following mode-1 paint start at the first
    // stitch.
    trace_.FirstPos = 0;
  }
  if (step.traceOn) Paint(1, true);
  if (step.sendButtons)
    machines_.UpdateSendButtons(machineIndex_, machines_.InSyncGroup(machineIndex_));
}

void TFTraceFrame::UpdateProgress(std::uint8_t state, std::int32_t position, std::int32_t error,
                                  std::int32_t speed, std::int32_t needle, std::int32_t total) {
  // SetState runs even for a hidden frame, so the status and trace_ stay current; the counters
  // change only while the frame is shown.
  SetState(state, position, error);
  if (!IsShown()) return;
  // A report with a total of 0 or less keeps the total from LoadDesign.
  if (total > 0) trace_.Total = total;
  ShowCounters(TraceSpeedPerMinute(speed), needle);
}

void TFTraceFrame::Complete(bool normal, std::int32_t needle) {
  if (IsShown()) {
    // After a normal end CurStitch is set to Total before the mode-2 paint; any other end paints
    // mode 0.
    if (normal) {
      trace_.CurStitch = trace_.Total;
      Paint(2, true);
    } else {
      Paint(0, true);
    }
  }
  trace_.CurStitch = trace_.Total;
  // Speed 0 gives a remaining time of 0 min 00 sec, and CurStitch equal to Total reads as 100%
  // when the total is above 0.
  ShowCounters(0, needle);
}

void TFTraceFrame::SetMemory(std::int32_t memory) {
  trace_.Remain = memory;
  foot_->ShowMemory(TraceMemoryText(memory));
}

void TFTraceFrame::ShowCounters(std::int32_t speed, std::int32_t needle) {
  foot_->ShowCounters(TraceCounterTexts(trace_.CurStitch, trace_.Total, speed, needle));
}

void TFTraceFrame::Redraw() {
  // Mode 0 first, then mode 1 from FirstPos 0 up to CurStitch.
  Paint(0, true);
  trace_.FirstPos = 0;
  Paint(1, true);
}
