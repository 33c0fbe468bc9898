#include "hoopdesk/browser/thumbnailworkers.h"

#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace {

// A few threads: a page holds eight designs, and a huge one holds a lot of memory while it is
// read.
constexpr int kMaxThreads = 4;

}  // namespace

struct TThumbnailWorkers::TMailbox {
  struct TRunning {
    TJob job;
    std::stop_source stop;
    bool started = false;
  };
  std::mutex mutex;  // guards the three below
  std::condition_variable arrived;
  // Every job submitted and not done; a job whose entry has gone before it started is dropped.
  std::vector<TRunning> running;
  std::vector<TResult> results;
  bool closing = false;  // no job begins any more
};

TThumbnailWorkers::TThumbnailWorkers(QObject* parent)
    : QObject(parent), mailbox_(std::make_shared<TMailbox>()) {
  pool_.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, kMaxThreads));
}

TThumbnailWorkers::~TThumbnailWorkers() {
  pool_.clear();
  {
    const std::lock_guard lock(mailbox_->mutex);
    mailbox_->closing = true;
    for (TMailbox::TRunning& running : mailbox_->running) running.stop.request_stop();
  }
  pool_.waitForDone();
}

TThumbnailWorkers::TJob TThumbnailWorkers::Submit(TThumbnailRequest request) {
  const TJob job = nextJob_++;
  {
    const std::lock_guard lock(mailbox_->mutex);
    mailbox_->running.push_back({job, std::stop_source()});
  }
  pool_.start([this, job, drawer = drawer_, mailbox = mailbox_, request = std::move(request)] {
    TThumbnailRequest mine = request;
    {
      const std::lock_guard lock(mailbox->mutex);
      const auto entry = std::find_if(mailbox->running.begin(), mailbox->running.end(),
                                      [job](const TMailbox::TRunning& r) { return r.job == job; });
      if (mailbox->closing || entry == mailbox->running.end()) return;
      entry->started = true;
      mine.stop = entry->stop.get_token();
    }
    TResult result{job, mine.key, drawer(mine)};
    {
      const std::lock_guard lock(mailbox->mutex);
      std::erase_if(mailbox->running, [job](const TMailbox::TRunning& r) { return r.job == job; });
      mailbox->results.push_back(std::move(result));
    }
    mailbox->arrived.notify_all();
    // The destructor waits for this job, so the object is still there.
    emit ready();
  });
  return job;
}

std::vector<TThumbnailWorkers::TJob> TThumbnailWorkers::DropQueued() {
  pool_.clear();
  const std::lock_guard lock(mailbox_->mutex);
  // A job taken off the queue but not yet begun finds its entry gone and does nothing.
  std::erase_if(mailbox_->running, [](const TMailbox::TRunning& r) { return !r.started; });
  std::vector<TJob> kept;
  for (const TMailbox::TRunning& running : mailbox_->running) kept.push_back(running.job);
  for (const TResult& result : mailbox_->results) kept.push_back(result.job);
  return kept;
}

void TThumbnailWorkers::Stop(TJob job) {
  const std::lock_guard lock(mailbox_->mutex);
  for (TMailbox::TRunning& running : mailbox_->running)
    if (running.job == job) running.stop.request_stop();
}

std::vector<TThumbnailWorkers::TResult> TThumbnailWorkers::Take() {
  const std::lock_guard lock(mailbox_->mutex);
  return std::exchange(mailbox_->results, {});
}

bool TThumbnailWorkers::WaitForResult(std::optional<TClock::time_point> deadline) {
  std::unique_lock lock(mailbox_->mutex);
  const auto any = [this] { return !mailbox_->results.empty(); };
  if (!deadline) {
    mailbox_->arrived.wait(lock, any);
    return true;
  }
  return mailbox_->arrived.wait_until(lock, *deadline, any);
}
