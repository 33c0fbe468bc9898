// Sending queued designs: the head of a machine's queue is written once to the send folder,
// under a new serial name shared by the synchronised group, and streamed to the machine. The
// design leaves the queue only when the server reports the transfer's normal end.
#include <optional>
#include <utility>

#include "hoopdesk/machines/progresscodes.h"
#include "hoopdesk/machines/queuedjob.h"
#include "hoopdesk/machines/sewndesign.h"
#include "hoopdesk/panels/panelhost.h"
#include "hoopdesk/panels/panelmanager.h"
#include "pelsrvapi/messageids.h"
#include "platform/memstream.h"
#include "shared/frmmarlow.h"
#include "shared/getserial.h"
#include "shared/stitch.h"
#include "shared/util.h"

#include <utility>

namespace {

constexpr HRESULT kRetryLater = static_cast<HRESULT>(0x8001010A);  // RPC_E_SERVERCALL_RETRYLATER

}  // namespace

void TPanelManager::SendDesign(TDevNo d, TSendAsker asker) {
  // A box of an earlier send is still open (events and timers run inside it): a machine that
  // offers again meanwhile gets nothing, so boxes never pile up.
  if (sendBoxOpen_) return;
  TMachineRecord* record = GetMachine(d);
  // The operator asks anew: an answer to come is told again.
  if (record && asker == TSendAsker::Operator) record->triedLaterIn.reset();
  // A machine without a cookie has no connection the server could report on.
  if (!Server() || !record || record->queue.GetCount() == 0 || record->cookie == 0) return;
  TStitchItem* design = record->queue.GetItem(0);
  if (!design->Saved) {
    if (auto await = std::exchange(awaitSendFolder_, nullptr)) await();
    std::string folder;
    std::string name;
    if (!MakeSerialName(".10o", folder, name)) {
      ShowSendBox(kMsgNoRecentDirectory, sendFolder_);
      return;
    }
    // Taken before the writer changes the design: the group's copies of this job still have
    // them.
    const std::int32_t groupId = design->UniqueID;
    const std::string source = design->FileName;
    design->FileName = name;
    if (!TStitchFormatMarlow::Save(folder + name, *design, &record->palette)) {
      // The folder stays as it was, and so does the design: the next send tries afresh.
      ReleaseSerialName(folder, name);
      design->FileName = source;
      ShowSendBox(kMsgSaveFailed, name);
      return;
    }
    // The group's machines send the same file without writing it again.
    if (record->inSyncGroup) {
      for (TMachineRecord& other : machines_) {
        if (&other == record || !other.inSyncGroup || other.queue.GetCount() == 0) continue;
        TStitchItem* head = other.queue.GetItem(0);
        if (head->Saved || head->UniqueID != groupId || head->FileName != source) continue;
        head->FileName = design->FileName;
        head->Saved = design->Saved;
      }
    }
  }
  const std::unique_ptr<platform::MemStream> stream = design->Save();
  if (!stream) return;
  // Events during the call may change the list: keep what is needed afterwards.
  const std::string fileName = design->FileName;
  const TCookie cookie = record->cookie;
  record->alarmMode = 0;
  // Named before the call: the transfer's end may come while the call runs.
  const TQueuedJob sent = TQueuedJob::Of(*design);
  const std::optional<TQueuedJob> before = std::exchange(record->sending, sent);
  stream->Seek(0, platform::MemStream::SeekOrigin::Begin);
  IPelSrvObject* server = Server();
  const HRESULT hr = server ? server->SendStartStream(cookie, stream.get()) : RPC_E_DISCONNECTED;
  if (hr != S_OK) {
    // No transfer of this design started: a transfer named before goes on being the one sent.
    TMachineRecord* now = GetMachine(d);
    if (now && now->cookie == cookie && now->sending == sent) now->sending = before;
  }
  if (hr == kRetryLater) {
    TellTryLater(d, cookie, asker);
    return;
  }
  if (hr != S_OK) return;
  // The server also answers S_OK for a connection it does not hold: only a transfer it reports
  // running makes the panel show one. A transfer that already ended has reported its end.
  std::int32_t sending = 0;
  server = Server();
  if (!server || FAILED(server->IsSending(cookie, &sending))) return;
  if (sending == 0) {
    // Nothing runs and no end is owed: a later end of a transfer (a stray one) takes nothing.
    TMachineRecord* now = GetMachine(d);
    if (now && now->cookie == cookie && now->sending == sent) now->sending = before;
    return;
  }
  // Shown whatever state the machine reported before: the server runs the transfer. Only the
  // machine asked, still in its place with a design queued and its line up, is shown sending.
  const TMachineRecord* now = GetMachine(d);
  if (!now || now->cookie != cookie || now->lineLost || now->queue.GetCount() == 0) return;
  SetCanSend(d, false);
  SetEnabled(d, false);
  SetSewImage(d, kSewImageSending);
  SetProgress(d, 0);
  SetBusy(d, true);
  if (trace_) {
    trace_->ShowTraceDesign(d, fileName);
    trace_->SetTraceProgress(d, kTraceStopped, 0, 0, 0, 0, 0);
  }
}

void TPanelManager::ShowSendBox(std::int32_t messageId, const std::string& detail) {
  sendBoxOpen_ = true;
  ShowMessageBox(true, messageId, detail);
  sendBoxOpen_ = false;
}

void TPanelManager::TellTryLater(TDevNo d, TCookie cookie, TSendAsker asker) {
  const TMachineRecord* record = GetMachine(d);
  if (!record || record->cookie != cookie) return;
  // A machine that keeps offering while it cannot take a design would raise a box at every
  // offer, and the window could not be used between them.
  if (asker == TSendAsker::Machine && record->triedLaterIn) return;
  const TSewingState state = MachineState(d);
  // The state query may run events: the machine is found again by its cookie.
  if (TMachineRecord* now = GetMachine(FindMachineByCookie(cookie))) now->triedLaterIn = state;
  ShowSendBox(kMsgTryLater, "");
}

void TPanelManager::NoteReportedState(TDevNo d, std::uint8_t state) {
  TMachineRecord* record = GetMachine(d);
  if (record && record->triedLaterIn && *record->triedLaterIn != state)
    record->triedLaterIn.reset();
}

void TPanelManager::SendAll() {
  // Each send may show a box or take events that change the list: count again every time.
  for (int i = 0; i < GetMachineCount(); ++i)
    if (CanSend(i)) SendDesign(i);
}

bool TPanelManager::IsBeingSent(TDevNo d, int position) const {
  const TMachineRecord* record = GetMachine(d);
  const TStitchItem* design = record ? record->queue.GetItem(position) : nullptr;
  return design && record->busy && record->sending && record->sending->Holds(*design);
}

void TPanelManager::TransferEnded(TDevNo d, bool normal) {
  TMachineRecord* record = GetMachine(d);
  if (!record) return;
  const std::optional<TQueuedJob> sent = std::exchange(record->sending, std::nullopt);
  // Only the design this program sent leaves the queue, wherever it stands now; without one,
  // no design was sent, and the one at the head is the operator's next.
  if (!normal || !sent) return;
  const int position = sent->FindIn(record->queue);
  if (position >= 0) RemoveQueuedDesign(position, d);
}

void TPanelManager::DiscardQueuedDesign(int position, TDevNo d) {
  const TMachineRecord* record = GetMachine(d);
  if (!record || IsBeingSent(d, position)) return;
  const TStitchItem* chosen = record->queue.GetItem(position);
  if (!chosen) return;
  // Outside the group, and for a design queued before the machine joined it (no group id), the
  // copy is this machine's alone.
  if (!record->inSyncGroup || chosen->UniqueID == 0) {
    RemoveQueuedDesign(position, d);
    return;
  }
  // The members' queues need not be in step (one member's transfer may end before another's):
  // each member's copy of the job is found by its group id, not by the position clicked.
  const std::int32_t groupId = chosen->UniqueID;
  for (int j = 0; j < GetMachineCount(); ++j) {
    const TMachineRecord* member = GetMachine(j);
    if (!member || !member->inSyncGroup) continue;
    for (int k = 0; k < member->queue.GetCount(); ++k) {
      if (member->queue.GetItem(k)->UniqueID != groupId || IsBeingSent(j, k)) continue;
      RemoveQueuedDesign(k, j);
      break;
    }
  }
}

std::int32_t TPanelManager::SendFileStitchTotal(TDevNo d, const std::string& name) {
  TStitchItem design;
  return LoadSewnDesign(*this, d, name, design).total;
}
