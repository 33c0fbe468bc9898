// One job of a machine's queue, named by what it is rather than where it stands: the entry
// number the queued copy got when it was queued (TStitchItem::QueueEntry). The design whose
// transfer runs is found by it when the transfer ends, whatever moved in the queue meanwhile;
// two copies of one file, recoloured or not, are two entries. The copies of one design queued
// on a synchronised group share their group id (TStitchItem::UniqueID) instead.
#pragma once

#include <cstdint>

#include "shared/stitch.h"
#include "shared/stitchlist.h"

struct TQueuedJob {
  std::uint64_t entry = 0;

  static TQueuedJob Of(const TStitchItem& design) { return {design.QueueEntry}; }
  bool Holds(const TStitchItem& design) const { return entry != 0 && design.QueueEntry == entry; }
  // The position of `queue` holding this job, or -1.
  int FindIn(const TStitch& queue) const {
    for (int i = 0; i < queue.GetCount(); ++i)
      if (Holds(*queue.GetItem(i))) return i;
    return -1;
  }
  friend bool operator==(const TQueuedJob&, const TQueuedJob&) = default;
};
