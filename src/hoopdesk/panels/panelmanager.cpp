#include "hoopdesk/panels/panelmanager.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "hoopdesk/machines/progresscodes.h"
#include "hoopdesk/panels/panelhost.h"
#include "hoopdesk/panels/pelsrvevents.h"
#include "pelsrvapi/messageids.h"
#include "platform/datafolder.h"
#include "platform/messages.h"
#include "shared/util.h"

TPanelManager::TPanelManager(TServiceConnector connector, TServiceReattach reattach)
    : link_(std::move(connector), std::move(reattach)) {
  link_.SetHandlers({[this](HRESULT why) { ServiceLost(why); },
                     [this](bool newServer) { ServiceBack(newServer); },
                     [this] { ServiceAnswering(); }});
}

TPanelManager::~TPanelManager() {
  if (IPelSrvObject* server = Server(); server && sink_) sink_->Unadvise(*server);
  RemoveAllMachines();
  link_.Release();
  sink_.reset();
}

bool TPanelManager::ConnectService() {
  if (link_.Held()) return sink_ && sink_->IsAdvised();
  const HRESULT hr = link_.Attach();
  if (FAILED(hr)) {
    char detail[16];
    std::snprintf(detail, sizeof detail, "0x%X", static_cast<unsigned>(hr));
    ShowMessageBox(true, kMsgServiceNotRunning, detail);
    return false;
  }
  check_.Reset();
  sink_ = std::make_unique<TPelSrvEvents>(*this);
  IPelSrvObject* server = Server();
  if (!server) return false;
  const HRESULT advised = sink_->Advise(*server);
  // Connections left from earlier runs or other clients would shift the device numbers.
  if (IPelSrvObject* now = Server()) now->DisconnectAll();
  return SUCCEEDED(advised);
}

IPelSrv* TPanelManager::GetService() const { return Server(); }

bool TPanelManager::AddMachine(TDevNo d, const TConnInfo& info, const std::string& hostName) {
  if (!link_.Held() || d != GetMachineCount() || d >= kMaxMachines) return false;
  // A Connect now would put the machine ahead of those waiting in the server's list.
  const bool waits = !Server() || ResyncOwed();
  TCookie cookie = 0;
  const HRESULT hr = waits ? S_OK : ConnectMachine(d, hostName, info, &cookie);
  // A call that got no answer may have been made all the same: the connection is looked for
  // at the machine's position once the server answers.
  const bool unanswered = hr == RPC_E_TIMEOUT || hr == RPC_E_DISCONNECTED;
  if (hr != S_OK && !unanswered) return false;
  TMachineRecord record;
  record.cookie = cookie;
  record.connInfo = info;
  record.hostName = hostName;
  machines_.Append(std::move(record));
  LoadPalette(d);
  if (cookie != 0) {
    TakeConnection(d, cookie);
  } else {
    UpdateSewImage(d);
  }
  return true;
}

int TPanelManager::AddMachines(std::span<const TMachineEntry> entries) {
  int added = 0;
  for (const TMachineEntry& entry : entries) {
    if (GetMachineCount() >= kMaxMachines) break;
    if (AddMachine(GetMachineCount(), entry.info, entry.hostName)) ++added;
  }
  return added;
}

void TPanelManager::TakeConnection(TDevNo d, TCookie cookie) {
  std::string address;
  std::uint8_t state = 0;
  std::int32_t error = 0;
  if (IPelSrvObject* server = Server()) server->GetMachineState(cookie, &address, &state, &error);
  if (TMachineRecord* record = GetMachine(d)) record->address = address;
  UpdateSewImage(d);
  if (trace_) trace_->CreateTraceFrame(d);
  ReplayEarlyEvents(cookie);
}

HRESULT TPanelManager::ConnectMachine(TDevNo d, const std::string& hostName, const TConnInfo& info,
                                      TCookie* cookie) {
  IPelSrvObject* server = Server();
  if (!server) return RPC_E_DISCONNECTED;
  early_.ConnectBegins();
  const HRESULT hr = server->Connect(d, hostName, info, cookie);
  early_.ConnectEnds(hr == S_OK);
  return hr;
}

void TPanelManager::LoadPalette(TDevNo d) {
  TMachineRecord* record = GetMachine(d);
  if (!record) return;
  record->palette.SetFileName(platform::DataPath("SysColor.dat").string());
  // A network name never makes a section of its own choosing.
  record->palette.LoadColors(
      record->connInfo.tcpip != 0 ? NetworkColorSection(record->hostName) : MachineSectionName(d),
      kPaletteSize);
}

bool TPanelManager::ReconnectMachine(TDevNo d) {
  const TMachineRecord* record = GetMachine(d);
  // A machine still waiting for its connection gets it in its turn, in list order, once the
  // link answers again.
  if (!record || record->connInfo.tcpip == 0 || record->cookie == 0 || !Server()) return false;
  const TCookie held = record->cookie;
  const std::string hostName = record->hostName;
  const TConnInfo info = record->connInfo;
  // The server reuses only an offline connection at the machine's position; another Connect
  // would give a machine it holds connected a second connection, at the end of its list.
  TSewingState state = SEW_OFFLINE;
  IPelSrvObject* server = Server();
  if (!server || FAILED(server->GetState(held, &state))) return false;
  if (HeldConnected(state)) {
    if (const TDevNo now = FindMachineByCookie(held); now >= 0) TakeHeldState(now, held, state);
    return false;
  }
  d = FindMachineByCookie(held);
  TCookie cookie = 0;
  if (d < 0 || ConnectMachine(d, hostName, info, &cookie) != S_OK) return false;
  if (TMachineRecord* reconnected = GetMachine(d)) reconnected->cookie = cookie;
  ClearMachineError(d, false);
  ReplayEarlyEvents(cookie);
  return true;
}

void TPanelManager::RemoveAllMachines() {
  // Each call may run events: the cookies are taken first.
  for (const TCookie cookie : machines_.Cookies())
    if (IPelSrvObject* server = Server()) server->Disconnect(cookie);
  // Disconnected connections stay in the server's list; the next list built here must start
  // from position 0 there too. A server that did not answer clears it once it does, before
  // the next machine is connected.
  IPelSrvObject* server = Server();
  if (link_.Held() && (!server || FAILED(server->DisconnectAll()))) clearOwed_ = true;
  machines_.Clear();
  early_.Clear();
}

std::string TPanelManager::MachineSectionName(TDevNo d) { return SerialColorSection(d); }

void TPanelManager::UpdateSewImage(TDevNo d) {
  const TMachineRecord* record = GetMachine(d);
  if (!record) return;
  SetSewImage(d, !record->online       ? kSewImageOffline
                 : record->inSyncGroup ? kSewImageSyncGroup
                                       : kSewImageOnline);
}

int TPanelManager::QueuedDesignCount(TDevNo d) const {
  const TMachineRecord* record = GetMachine(d);
  return record ? record->queue.GetCount() : 0;
}

void TPanelManager::InvalidateLayoutView() {
  if (host_) host_->InvalidateLayoutView();
}

void TPanelManager::ReplayEarlyEvents(TCookie cookie) {
  const TEarlyEvents events = early_.Take(cookie);
  if (events.state && sink_) sink_->OnStatusChange(cookie, *events.state);
  if (events.sync) SyncSetup(events.sync->mode, cookie, events.sync->inGroup);
}

TSewingState TPanelManager::MachineState(TDevNo d) const {
  const TMachineRecord* record = GetMachine(d);
  IPelSrvObject* server = Server();
  TSewingState state = SEW_OFFLINE;
  if (!record || !server) return SEW_OFFLINE;
  const TCookie cookie = record->cookie;
  if (!check_.Check(server->GetState(cookie, &state), "IPelSrv::GetState")) return SEW_OFFLINE;
  return state;
}

void TPanelManager::ServiceLost(HRESULT why) {
  char detail[16];
  std::snprintf(detail, sizeof detail, "0x%X", static_cast<unsigned>(why));
  // Not a modal box: the window goes on while the link heals, and a second loss while it
  // shows adds nothing. It is taken back once the server answers again.
  ShowLinkNotice(GetLastErrorText(kMsgServiceNotRunning, detail));
  const bool gone = why == RPC_E_DISCONNECTED;
  for (TDevNo i = 0; i < GetMachineCount(); ++i) {
    TMachineRecord* record = GetMachine(i);
    record->alarmMode = 0;
    record->alarmTicks = 0;
    // A server that went took its synchronised group with it; a stalled one still has it.
    if (gone) record->inSyncGroup = false;
    // As an offline event: the queue stays, the designs go when the machine is back.
    record->lineLost = true;
    SetOnline(i, false);
    SetEnabled(i, false);
    SetBusy(i, false);
    SetCanSend(i, false);
    SetProgress(i, 0);
    SetSewImage(i, kSewImageOffline);
    if (trace_) trace_->SetTraceProgress(i, kTraceStopped, 0, kMsgDisconnected, 0, 0, 0);
  }
  if (gone) {
    syncMode_ = 0;
    ShowAllPanels();
  }
  RefreshPanelImages();
}

void TPanelManager::ServiceBack(bool newServer) {
  check_.Reset();
  WithdrawLinkNotice();
  if (newServer) {
    ReconnectAllMachines();
  } else {
    ResyncMachines(false);
  }
}

void TPanelManager::ServiceAnswering() {
  if (ResyncOwed()) ResyncMachines(false);
}

bool TPanelManager::ResyncOwed() const {
  if (resyncOwed_ || adviseOwed_ || clearOwed_) return true;
  for (TDevNo d = 0; d < GetMachineCount(); ++d)
    if (GetMachine(d)->cookie == 0) return true;
  return false;
}

void TPanelManager::ShowLinkNotice(std::string text) {
  if (text == linkNotice_) return;
  WithdrawLinkNotice();
  linkNotice_ = std::move(text);
  platform::ShowNotice(platform::MessageBoxKind::Error, linkNotice_);
}

void TPanelManager::WithdrawLinkNotice() {
  if (!linkNotice_.empty()) platform::WithdrawNotice(std::exchange(linkNotice_, std::string()));
}

void TPanelManager::ReconnectAllMachines() {
  // A new server knows neither the sink nor the machines. Each machine keeps its place in the
  // list, its queue and its palette, and waits for its connection there; its display state
  // starts afresh.
  for (TMachineRecord& record : machines_) {
    TMachineRecord waiting;
    waiting.connInfo = record.connInfo;
    waiting.hostName = std::move(record.hostName);
    waiting.palette = std::move(record.palette);
    waiting.queue = std::move(record.queue);
    waiting.address = std::move(record.address);
    waiting.lineLost = record.lineLost;
    record = std::move(waiting);
  }
  early_.Clear();
  adviseOwed_ = true;
  clearOwed_ = true;
  ResyncMachines(true);
}

bool TPanelManager::SetUpNewServer() {
  if (adviseOwed_) {
    IPelSrvObject* server = Server();
    if (!server || !sink_) return false;
    if (const HRESULT hr = sink_->Advise(*server); FAILED(hr)) {
      // A server that answers but takes no sink (it holds five already) would send no event:
      // the machines wait, the operator is told, and the server is asked again at each look.
      if (Server()) {
        char detail[16];
        std::snprintf(detail, sizeof detail, "0x%X", static_cast<unsigned>(hr));
        ShowLinkNotice(GetLastErrorText(kMsgConnectFailed, detail));
      }
      return false;
    }
    WithdrawLinkNotice();
    adviseOwed_ = false;
  }
  if (clearOwed_) {
    // Connections left from a call given up on the way would shift the device numbers.
    IPelSrvObject* server = Server();
    if (!server || FAILED(server->DisconnectAll())) return false;
    clearOwed_ = false;
  }
  return true;
}

void TPanelManager::ResyncMachines(bool rebuilt) {
  // The link may go again at any call below, or stall and answer again before the link's next
  // look: what is not done yet stays owed, and is done at its next return or look.
  resyncOwed_ = true;
  bool dropped = false;
  std::vector<TCookie> made;
  if (SetUpNewServer() && ConnectWaitingMachines(&made, &dropped)) {
    bool all = true;
    for (TDevNo i = 0; all && i < GetMachineCount(); ++i) {
      // A connection made just now is still coming up: it is not called again while offline.
      const bool fresh = std::find(made.begin(), made.end(), GetMachine(i)->cookie) != made.end();
      // Without a server the loop ends, but a list that lost machines is still shown anew below.
      all = TakeServerState(i, !fresh);
    }
    resyncOwed_ = !all;
  }
  UpdateSendButtons(0, true);
  RefreshPanelImages();
  // Machines connected now have the names the server gives them.
  if ((rebuilt || dropped || !made.empty()) && host_) host_->MachineListRebuilt();
}

bool TPanelManager::ConnectWaitingMachines(std::vector<TCookie>* made, bool* dropped) {
  // Machines are connected in list order, so those waiting come after all the others. A
  // Connect given up when the link stalled may have been made by the server all the same: its
  // connection then stands in the server's list at that machine's position.
  std::optional<std::int32_t> held;
  for (TDevNo d = 0; d < GetMachineCount(); ++d) {
    const TMachineRecord* record = GetMachine(d);
    if (record->cookie != 0) continue;
    const std::string hostName = record->hostName;
    const TConnInfo info = record->connInfo;
    IPelSrvObject* server = Server();
    std::int32_t count = 0;
    if (server && !held && SUCCEEDED(server->MachineCount(&count))) held = count;
    server = Server();
    if (!server || !held) return false;
    TCookie cookie = d < *held ? LateConnection(d) : 0;
    HRESULT hr = S_OK;
    if (cookie == 0) hr = ConnectMachine(d, hostName, info, &cookie);
    if (!Server()) return false;
    if (hr != S_OK) {
      // Refused: it takes no device number, as at start-up.
      machines_.Erase(d);
      *dropped = true;
      --d;  // the next one moved into its place
      continue;
    }
    if (TMachineRecord* now = GetMachine(d)) now->cookie = cookie;
    made->push_back(cookie);
    TakeConnection(d, cookie);
  }
  return Server() != nullptr;
}

TCookie TPanelManager::LateConnection(TDevNo d) {
  const TMachineRecord* record = GetMachine(d);
  IPelSrvObject* server = Server();
  if (!record || !server) return 0;
  const std::string name = ServerConnectionName(record->connInfo, record->hostName);
  TCookie cookie = 0;
  if (FAILED(server->GetCookie(d, &cookie)) || cookie == 0 || FindMachineByCookie(cookie) >= 0)
    return 0;
  // Another's connection there would hand this machine's designs to that one.
  std::string address;
  std::uint8_t state = 0;
  std::int32_t error = 0;
  server = Server();
  if (!server || FAILED(server->GetMachineState(cookie, &address, &state, &error)) ||
      address != name || FindMachineByCookie(cookie) >= 0)
    return 0;
  return cookie;
}

bool TPanelManager::TakeServerState(TDevNo d, bool reconnectOffline) {
  const TMachineRecord* record = GetMachine(d);
  IPelSrvObject* server = Server();
  if (!record || !server || !sink_) return false;
  const TCookie cookie = record->cookie;
  TSewingState state = SEW_OFFLINE;
  if (FAILED(server->GetState(cookie, &state))) return false;
  if (const TDevNo now = FindMachineByCookie(cookie); now >= 0 && HeldConnected(state)) {
    TakeHeldState(now, cookie, state);
  } else if (now >= 0 && reconnectOffline) {
    // Its line went during the stall; a networked machine is called again at once rather
    // than when discovery next finds it.
    ReconnectMachine(now);
  }
  const TMachineRecord* after = GetMachine(d);
  server = Server();
  std::int32_t sending = 0;
  if (!after || !server || FAILED(server->IsSending(after->cookie, &sending))) return false;
  const TDevNo now = FindMachineByCookie(after->cookie);
  if (sending == 0 || now < 0) return true;
  SetCanSend(now, false);
  SetEnabled(now, false);
  SetSewImage(now, kSewImageSending);
  SetBusy(now, true);
  return true;
}

void TPanelManager::TakeHeldState(TDevNo d, TCookie cookie, TSewingState state) {
  if (!HeldConnected(state) || !sink_) return;
  // The server holds the machine connected. The events of the error and rejected states leave
  // the online flag as it is, and the loss of the link cleared it: a machine in them is online.
  // Any other state is taken as its event takes it, one the server cannot send (above
  // rejected) too.
  if (state == SEW_ERROR || state == SEW_REJECTED) {
    SetOnline(d, true);
    SetEnabled(d, !IsMachineBusy(d));
    UpdateSewImage(d);
  }
  // The event carries a byte: a wider value stays out of the states it could wrap to.
  sink_->OnStatusChange(cookie, static_cast<std::uint8_t>(std::clamp<std::int32_t>(state, 0, 255)));
}
