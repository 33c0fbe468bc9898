// A machine server for desktop tests: it keeps a connection list like PelService's (cookies
// from 1, positions as device numbers), logs every call, answers Connect as a test asks, and
// fires events to the advised sinks from inside its calls, the way real server events arrive
// while the desktop waits for an answer. While a test holds its link stalled or lost, every
// call fails as the client library fails it.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "hoopdesk/panels/servicelink.h"
#include "pelsrvapi/pelservice_tlb.h"
#include "shared/stitch.h"

class TFakeService : public IPelSrvObject {
 public:
  struct TConnection {
    TCookie cookie;
    TConnInfo info;
    std::string hostName;
    bool open;
  };

  std::vector<std::string> log;
  std::vector<TConnection> connections;  // the server's list; index = device number
  std::map<TCookie, TSewingState> states;
  // Error ids GetMachineState reports for connections (0 when none is given).
  std::map<TCookie, std::int32_t> errorIds;
  // Results of the next Connect calls, in order; S_OK once they are used up.
  std::deque<HRESULT> connectResults;
  // Cookie handed to the next successful Connect; 0 means the next unused one.
  TCookie nextCookie = 0;
  // The state a new connection starts in: a networked machine's line comes up only later, and
  // its state with an event.
  TSewingState newConnectionState = SEW_IDLE;
  // Results of the next SendStartStream calls, in order; S_OK once they are used up. A started
  // transfer counts as running (IsSending) until the test ends it.
  std::deque<HRESULT> sendResults;
  std::vector<TStitchItem> streamed;  // the designs of the SendStartStream calls, in order
  std::map<TCookie, int> sending;
  // What OnTimer answers for a cookie: status, stitch number, error code.
  std::map<TCookie, std::tuple<uint8_t, uint32_t, int32_t>> timerAnswers;
  // Runs inside every call that reaches the server, after it is logged and before the server
  // does what it asks; it may stall or cut the link, so that the call gets no answer.
  std::function<void(const std::string& call)> during;
  // How the link to this server answers (a test stalls it or cuts it).
  TLinkState linkState = TLinkState::Up;
  int probes = 0;  // link probes asked for
  std::vector<IPelSrvEvents*> sinks;
  // Sinks advised in calls whose answer never came: the client does not know them, but each
  // takes one of the five places. Once the late answer has come the client takes it back, as
  // the client library does: before the next call reaches the server.
  int orphanSinks = 0;

  // The first call from now on whose log line begins with prefix stalls the link (or cuts it,
  // with Lost) while the server does it: its answer never comes.
  void FailAt(std::string prefix, TLinkState how = TLinkState::Stalled) {
    during = [this, prefix = std::move(prefix), how,
              done = false](const std::string& call) mutable {
      if (done || call.rfind(prefix, 0) != 0) return;
      done = true;
      linkState = how;
    };
  }
  // Fires a state event to every sink.
  void FireStatus(TCookie cookie, TSewingState state) {
    for (IPelSrvEvents* sink : std::vector<IPelSrvEvents*>(sinks))
      sink->OnStatusChange(cookie, static_cast<std::uint8_t>(state));
  }
  bool Logged(const std::string& call) const {
    for (const auto& line : log)
      if (line == call) return true;
    return false;
  }

  HRESULT Advise(IPelSrvEvents* sink, uint32_t* cookie) override {
    return Serve(
        "Advise",
        [&] {
          if (sinks.size() + static_cast<std::size_t>(orphanSinks) >= 5)
            return CONNECT_E_ADVISELIMIT;
          // A sink advised in a call whose answer never came is not known to the client: the
          // events the server sends it go nowhere. A lost client's sinks go with it.
          if (linkState == TLinkState::Stalled) {
            ++orphanSinks;
            ++lateAdvises_;
          }
          if (linkState != TLinkState::Up) return S_OK;
          sinks.push_back(sink);
          *cookie = static_cast<uint32_t>(sinks.size());
          return S_OK;
        },
        cookie);
  }
  HRESULT Unadvise(uint32_t cookie) override {
    return Serve("Unadvise " + std::to_string(cookie), [&] {
      if (cookie == 0 || cookie > sinks.size() || !sinks[cookie - 1]) return CONNECT_E_NOCONNECTION;
      sinks[cookie - 1] = nullptr;
      std::erase(sinks, nullptr);
      return S_OK;
    });
  }

  HRESULT MachineCount(int32_t* v) override {
    return Serve(
        "MachineCount",
        [&] {
          *v = static_cast<int32_t>(connections.size());
          return S_OK;
        },
        v);
  }
  HRESULT GetMachineState(int32_t c, std::string* addr, uint8_t* state, int32_t* nErr) override {
    return Serve(
        "GetMachineState " + std::to_string(c),
        [&] {
          const TConnection* conn = Find(c);
          *addr = conn ? Name(*conn) : "";
          *state = static_cast<uint8_t>(State(c));
          const auto error = errorIds.find(c);
          *nErr = !conn ? 273 : error != errorIds.end() ? error->second : 0;
          return S_OK;
        },
        addr, state, nErr);
  }
  HRESULT GetImage(const std::string&, std::vector<uint8_t>* strm, uint32_t* size) override {
    return Serve(
        "GetImage", [] { return S_FALSE; }, strm, size);
  }
  HRESULT GetImageFile(int32_t, std::string* name) override {
    return Serve(
        "GetImageFile", [] { return S_FALSE; }, name);
  }
  HRESULT ImageFileCount(int32_t* v) override {
    return Serve(
        "ImageFileCount", [] { return S_OK; }, v);
  }
  HRESULT GetTraceImage(int32_t, uint8_t, uint8_t, std::vector<uint8_t>* strm,
                        uint32_t* size) override {
    return Serve(
        "GetTraceImage", [] { return S_FALSE; }, strm, size);
  }
  HRESULT SetDirectory(const std::string& dir) override {
    return Serve("SetDirectory " + dir, [] { return S_OK; });
  }
  HRESULT Exit() override {
    return Serve("Exit", [] { return S_OK; });
  }
  HRESULT LoadSysColors() override {
    return Serve("LoadSysColors", [] { return S_OK; });
  }
  HRESULT Connect(int32_t devNo, const std::string& host, TConnInfo p, int32_t* cookie) override {
    return Serve(
        "Connect " + std::to_string(devNo) + " " + host,
        [&] {
          HRESULT hr = S_OK;
          if (!connectResults.empty()) {
            hr = connectResults.front();
            connectResults.pop_front();
          }
          if (hr != S_OK) return hr;
          *cookie = nextCookie != 0 ? std::exchange(nextCookie, 0) : ++lastCookie_;
          connections.push_back(TConnection{*cookie, p, host, true});
          states[*cookie] = newConnectionState;
          return S_OK;
        },
        cookie);
  }
  HRESULT Disconnect(int32_t c) override {
    return Serve("Disconnect " + std::to_string(c), [&] {
      for (auto& conn : connections)
        if (conn.cookie == c) conn.open = false;
      return S_OK;
    });
  }
  HRESULT GetState(int32_t c, TSewingState* s) override {
    return Serve(
        "GetState " + std::to_string(c),
        [&] {
          *s = State(c);
          return S_OK;
        },
        s);
  }
  HRESULT IsSending(int32_t c, int32_t* r) override {
    return Serve(
        "IsSending " + std::to_string(c),
        [&] {
          const auto it = sending.find(c);
          *r = it != sending.end() ? it->second : 0;
          return S_OK;
        },
        r);
  }
  HRESULT SendStart(int32_t c) override {
    return Serve("SendStart " + std::to_string(c), [] { return S_OK; });
  }
  HRESULT GetProgress(int32_t c, uint8_t* state, int32_t* nPos, int32_t* nMax, int32_t* nError,
                      uint16_t* nRot, uint8_t* nNeedleNo, int32_t* nRemain) override {
    return Serve(
        "GetProgress " + std::to_string(c), [] { return S_OK; }, state, nPos, nMax, nError, nRot,
        nNeedleNo, nRemain);
  }
  // The calls below are not logged.
  HRESULT StitchColorCount(int32_t, int32_t* v) override {
    return Serve(
        "", [] { return S_OK; }, v);
  }
  HRESULT GetCookie(int32_t d, int32_t* v) override {
    return Serve(
        "",
        [&] {
          *v = d >= 0 && d < static_cast<int32_t>(connections.size()) ? connections[d].cookie : 0;
          return S_OK;
        },
        v);
  }
  HRESULT LoadStitch(int32_t, const std::string&) override {
    return Serve("", [] { return S_OK; });
  }
  HRESULT MachineColorCount(int32_t, int32_t* v) override {
    return Serve(
        "",
        [&] {
          *v = 15;
          return S_OK;
        },
        v);
  }
  HRESULT ChangeColor(int32_t, int32_t, int32_t) override {
    return Serve("", [] { return S_OK; });
  }
  HRESULT MachineColor(int32_t, int32_t, int32_t* v) override {
    return Serve(
        "", [] { return S_OK; }, v);
  }
  HRESULT StitchColor(int32_t, int32_t, int32_t* v) override {
    return Serve(
        "", [] { return S_OK; }, v);
  }
  HRESULT SendStartStream(int32_t c, platform::MemStream* stream) override {
    return Serve("SendStartStream " + std::to_string(c), [&] {
      // What the server reads from the stream, as the server reads it.
      TStitchItem design;
      if (stream != nullptr && design.Load(stream)) streamed.push_back(std::move(design));
      HRESULT hr = S_OK;
      if (!sendResults.empty()) {
        hr = sendResults.front();
        sendResults.pop_front();
      }
      if (hr == S_OK && Find(c)) sending[c] = 1;
      return hr;
    });
  }
  HRESULT ErrMessage(int32_t, std::string* v) override {
    return Serve(
        "", [] { return S_OK; }, v);
  }
  HRESULT DisconnectAll() override {
    return Serve("DisconnectAll", [&] {
      connections.clear();
      return S_OK;
    });
  }
  HRESULT SyncChangeSpeed(int32_t s) override {
    return Serve("SyncChangeSpeed " + std::to_string(s), [] { return S_OK; });
  }
  HRESULT OnTimer(int32_t c, int32_t tick, uint8_t* st, uint32_t* stitch, int32_t* err) override {
    return Serve(
        "OnTimer " + std::to_string(c) + " " + std::to_string(tick),
        [&] {
          const auto it = timerAnswers.find(c);
          if (it != timerAnswers.end()) std::tie(*st, *stitch, *err) = it->second;
          return S_OK;
        },
        st, stitch, err);
  }
  HRESULT ClearError(int32_t c) override {
    return Serve("ClearError " + std::to_string(c), [] { return S_OK; });
  }
  HRESULT SewingFilename(int32_t, std::string* v) override {
    return Serve(
        "", [] { return S_OK; }, v);
  }
  HRESULT GetModel(int32_t d, int32_t* m) override {
    return Serve(
        "GetModel " + std::to_string(d),
        [&] {
          *m = d >= 0 && d < static_cast<int32_t>(connections.size()) ? 0x10 : 0;
          return S_OK;
        },
        m);
  }

 private:
  // One call as the client library makes it: logged (unless line is empty), then, on a link
  // that is up, `during` runs and the server does what the call asks. A call made on a stalled
  // or lost link never reaches the server; on a link that stalls or goes while the server
  // works, the server does it but its answer never comes. Either way the call fails as the
  // client fails it (RPC_E_TIMEOUT, RPC_E_DISCONNECTED), with its out values reset.
  template <class Run, class... Out>
  HRESULT Serve(const std::string& line, Run run, Out*... outs) {
    if (!line.empty()) log.push_back(line);
    ((*outs = Out{}), ...);
    if (linkState == TLinkState::Up) {
      orphanSinks -= std::exchange(lateAdvises_, 0);
      if (!line.empty() && during) during(line);
      const HRESULT hr = run();
      if (linkState == TLinkState::Up) return hr;
      ((*outs = Out{}), ...);
    }
    return linkState == TLinkState::Lost ? RPC_E_DISCONNECTED : RPC_E_TIMEOUT;
  }
  // As the server names its connections.
  static std::string Name(const TConnection& conn) {
    if (conn.info.tcpip != 0) return conn.hostName.empty() ? "1" : conn.hostName;
    return "COM:" + std::to_string((conn.info.port & 0xFF) + 1);
  }
  const TConnection* Find(TCookie c) const {
    for (const auto& conn : connections)
      if (conn.cookie == c) return &conn;
    return nullptr;
  }
  TSewingState State(TCookie c) const {
    const auto it = states.find(c);
    return Find(c) && it != states.end() ? it->second : SEW_OFFLINE;
  }

  TCookie lastCookie_ = 0;
  int lateAdvises_ = 0;  // orphan sinks whose late answer the client will take back
};

// Hands a test's fake server to the code under test; the test keeps the fake.
class TFakeServiceLink : public TServiceLink {
 public:
  explicit TFakeServiceLink(TFakeService& fake) : fake_(fake) {}
  IPelSrvObject& Object() override { return fake_; }
  int EventFd() const override { return -1; }
  bool PumpEvents() override { return fake_.linkState != TLinkState::Lost; }
  TLinkState State() const override { return fake_.linkState; }
  void Probe() override { ++fake_.probes; }

 private:
  TFakeService& fake_;
};

inline TServiceConnector FakeConnector(TFakeService& fake) {
  return [&fake](std::unique_ptr<TServiceLink>* out) {
    *out = std::make_unique<TFakeServiceLink>(fake);
    return S_OK;
  };
}
