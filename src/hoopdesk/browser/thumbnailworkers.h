// Worker threads that draw thumbnails while the window goes on. A request goes in by value and
// its result comes back by value; the owner takes results on its own thread, when `ready` says
// there are some, or by waiting for them a short while. A drawing under way can be stopped: a
// huge design the operator has moved away from gives its thread up within milliseconds.
#pragma once

#include <QObject>
#include <QThreadPool>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "hoopdesk/browser/thumbnaildraw.h"

class TThumbnailWorkers : public QObject {
  Q_OBJECT
 public:
  using TClock = std::chrono::steady_clock;
  using TJob = std::uint64_t;
  struct TResult {
    TJob job = 0;
    TThumbnailKey key;
    TThumbnail thumbnail;
  };

  explicit TThumbnailWorkers(QObject* parent = nullptr);
  // Requests not begun are dropped; those under way are stopped and waited for, which takes
  // no longer than the drawer takes to notice the stop.
  ~TThumbnailWorkers() override;

  // Draws with `drawer` from the next request on.
  void SetDrawer(TThumbnailDrawer drawer) { drawer_ = std::move(drawer); }
  // Queues the request; the job's number comes back with its result.
  TJob Submit(TThumbnailRequest request);
  // The results done so far, in the order they were done.
  std::vector<TResult> Take();
  // Drops the requests not begun yet; the jobs of those under way or done and not taken.
  std::vector<TJob> DropQueued();
  // Asks the job under way to stop; its result comes back as cancelled unless it was done.
  void Stop(TJob job);
  // Waits until a result is there or the deadline (none: no deadline) passed; true when one is.
  bool WaitForResult(std::optional<TClock::time_point> deadline);

 signals:
  // Emitted from a worker thread when a result was put in; delivered to the owner's thread.
  void ready();

 private:
  struct TMailbox;

  TThumbnailDrawer drawer_ = DrawThumbnail;
  TJob nextJob_ = 1;
  std::shared_ptr<TMailbox> mailbox_;
  QThreadPool pool_;
};
