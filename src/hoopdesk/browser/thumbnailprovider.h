// Thumbnails of design files, kept by what their pictures depend on (TThumbnailKey): a file
// rewritten, its control file rewritten or the colour table changed draws anew. The cache
// holds a bounded number of pictures, so browsing a large folder does not grow memory without
// end. Pictures not cached are drawn on worker threads; the owner may wait for them a short
// while (a page drawn at once looks whole) and gets the rest through `onDrawn` as they come.
// Cache and bookkeeping belong to the owner's thread.
#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hoopdesk/browser/thumbnaildraw.h"
#include "hoopdesk/browser/thumbnailkey.h"
#include "hoopdesk/browser/thumbnailworkers.h"

class TColorInfo;

class TThumbnailProvider : public QObject {
  Q_OBJECT
 public:
  using TClock = TThumbnailWorkers::TClock;
  static constexpr int kCapacity = 64;

  explicit TThumbnailProvider(const TColorInfo& palette, QObject* parent = nullptr);

  // The key of the file's picture now, with the palette as it is now; none without a file.
  std::optional<TThumbnailKey> KeyFor(const std::string& path, QSize size) const;
  // The cached picture of the key, which becomes the most recently used.
  std::optional<TThumbnail> Cached(const TThumbnailKey& key);
  // Starts drawing the key's picture unless it is under way already.
  void Request(const TThumbnailKey& key);
  // Forgets every request but those of `wanted` (pages scrolled past, a folder left): those
  // no worker has begun are dropped, those under way are stopped. Only what is still asked for
  // is drawn, and a huge design left behind does not hold a thread.
  void Retain(const std::vector<TThumbnailKey>& wanted);
  // Takes the pictures drawn, until none of `keys` is under way or the deadline (none: no
  // deadline) passed.
  void WaitFor(const std::vector<TThumbnailKey>& keys, std::optional<TClock::time_point> deadline);
  bool IsDrawing(const TThumbnailKey& key) const { return drawing_.contains(key); }
  int DrawingCount() const { return static_cast<int>(drawing_.size()); }

  int CachedCount() const { return static_cast<int>(cache_.size()); }
  void Clear();
  // Drops every picture of one file (the folder watch saw it change).
  void Forget(const std::string& path);
  // Draws with `drawer` from the next request on (tests hold designs back with it).
  void SetDrawer(TThumbnailDrawer drawer) { workers_->SetDrawer(std::move(drawer)); }

  // A picture came back, on the owner's thread; it is cached already.
  std::function<void(const TThumbnailKey&, const TThumbnail&)> onDrawn;

 private:
  struct TEntry {
    TThumbnailKey key;
    TThumbnail thumbnail;
  };
  void TakeResults();
  void Store(const TThumbnailKey& key, const TThumbnail& thumbnail);

  const TColorInfo& palette_;
  std::list<TEntry> cache_;  // most recently used first
  QHash<TThumbnailKey, std::list<TEntry>::iterator> index_;
  QHash<TThumbnailKey, TThumbnailWorkers::TJob> drawing_;  // each key's job under way
  // Last, so it goes first: its threads are stopped and done before the cache they report to
  // goes.
  std::unique_ptr<TThumbnailWorkers> workers_;
};
