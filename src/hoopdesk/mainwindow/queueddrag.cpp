/*
 * Locates the dragged design in the queue by its copy's queue entry.
 */
#include "hoopdesk/mainwindow/queueddrag.h"

#include "hoopdesk/machines/queuedjob.h"

int FindQueuedDesign(const TStitch& queue, const TQueuedDrag& drag) {
  return TQueuedJob::Of(drag.design).FindIn(queue);
}
