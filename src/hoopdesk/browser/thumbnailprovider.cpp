/*
 * Caches thumbnails in a most-recently-used list, indexed by a hash of list iterators, and tracks
 * which worker job draws each key. Request submits at most one job per key. The workers' ready
 * signal leads to TakeResults, which clears the key's entry in drawing_ when the job matches,
 * caches the picture and calls onDrawn.
 */
#include "hoopdesk/browser/thumbnailprovider.h"

#include <algorithm>

#include "shared/colorinfo.h"

TThumbnailProvider::TThumbnailProvider(const TColorInfo& palette, QObject* parent)
    : QObject(parent), palette_(palette), workers_(std::make_unique<TThumbnailWorkers>()) {
  connect(workers_.get(), &TThumbnailWorkers::ready, this, [this] { TakeResults(); });
}

std::optional<TThumbnailKey> TThumbnailProvider::KeyFor(const std::string& path, QSize size) const {
  return ThumbnailKeyFor(path, size, PaletteColours(palette_));
}

std::optional<TThumbnail> TThumbnailProvider::Cached(const TThumbnailKey& key) {
  const auto found = index_.find(key);
  if (found == index_.end()) return std::nullopt;
  // splice moves the node to the front without invalidating the iterator kept in index_.
  cache_.splice(cache_.begin(), cache_, found.value());
  return found.value()->thumbnail;
}

void TThumbnailProvider::Request(const TThumbnailKey& key) {
  if (drawing_.contains(key)) return;
  // The stop token is left empty; the workers put in one of their own when the job begins.
  drawing_.insert(key, workers_->Submit({key, palette_, {}}));
}

void TThumbnailProvider::Retain(const std::vector<TThumbnailKey>& wanted) {
  // The queue is emptied first, so `begun` lists only jobs that a worker has begun or finished.
  const std::vector<TThumbnailWorkers::TJob> begun = workers_->DropQueued();
  for (auto it = drawing_.begin(); it != drawing_.end();) {
    // For example: key A running and wanted stays; key B running but not wanted is stopped and
    // erased; key C only queued is erased even when wanted, so it must be requested again.
    const bool running = std::find(begun.begin(), begun.end(), it.value()) != begun.end();
    if (running && std::find(wanted.begin(), wanted.end(), it.key()) != wanted.end()) {
      ++it;
      continue;
    }
    if (running) workers_->Stop(it.value());
    it = drawing_.erase(it);
  }
}

void TThumbnailProvider::WaitFor(const std::vector<TThumbnailKey>& keys,
                                 std::optional<TClock::time_point> deadline) {
  const auto pending = [&] {
    return std::any_of(keys.begin(), keys.end(),
                       [&](const TThumbnailKey& key) { return drawing_.contains(key); });
  };
  while (pending() && workers_->WaitForResult(deadline)) TakeResults();
}

void TThumbnailProvider::TakeResults() {
  for (TThumbnailWorkers::TResult& result : workers_->Take()) {
    // A job that was let go is no longer what the key waits for; a request made since runs on.
    if (const auto it = drawing_.find(result.key); it != drawing_.end() && it.value() == result.job)
      drawing_.erase(it);
    // Cancelled results leave drawing_ but are neither cached nor reported.
    if (result.thumbnail.status == TThumbnailStatus::Cancelled) continue;
    Store(result.key, result.thumbnail);
    if (onDrawn) onDrawn(result.key, result.thumbnail);
  }
}

void TThumbnailProvider::Store(const TThumbnailKey& key, const TThumbnail& thumbnail) {
  // Replacing an existing entry keeps one list node per key.
  if (const auto found = index_.find(key); found != index_.end()) {
    cache_.erase(found.value());
    index_.erase(found);
  }
  cache_.push_front({key, thumbnail});
  index_.insert(key, cache_.begin());
  // One entry goes in per call, so at most one is over capacity: the least recently used, at the
  // back.
  if (static_cast<int>(cache_.size()) > kCapacity) {
    index_.remove(cache_.back().key);
    cache_.pop_back();
  }
}

void TThumbnailProvider::Clear() {
  cache_.clear();
  index_.clear();
}

void TThumbnailProvider::Forget(const std::string& path) {
  for (auto it = cache_.begin(); it != cache_.end();) {
    // The whole list is walked, since one file can have pictures at several sizes or palettes.
    if (it->key.path == path) {
      index_.remove(it->key);
      it = cache_.erase(it);
    } else {
      ++it;
    }
  }
}
