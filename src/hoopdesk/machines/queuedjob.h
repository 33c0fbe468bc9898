// One job of a machine's queue, named by what it is rather than where it stands: the group id
// queueing gave the design and the file it came from (its send file once that is written).
// The copies of one design queued on a synchronised group's machines are one job; the design
// whose transfer runs is found by its job when the transfer ends, whatever moved in the queue
// meanwhile. The native writer changes the record count of the copy it writes (long moves
// become jumps), so the records tell nothing about which queued designs are the same job.
#pragma once

#include <cstdint>
#include <string>

#include "shared/stitch.h"
#include "shared/stitchlist.h"

struct TQueuedJob {
  std::int32_t groupId = 0;
  std::string source;  // the design's own file path, or its send file once sent

  static TQueuedJob Of(const TStitchItem& design) { return {design.UniqueID, design.FileName}; }
  bool Holds(const TStitchItem& design) const {
    return design.UniqueID == groupId && design.FileName == source;
  }
  // The first position of `queue` holding this job, or -1.
  int FindIn(const TStitch& queue) const {
    for (int i = 0; i < queue.GetCount(); ++i)
      if (Holds(*queue.GetItem(i))) return i;
    return -1;
  }
  friend bool operator==(const TQueuedJob&, const TQueuedJob&) = default;
};
