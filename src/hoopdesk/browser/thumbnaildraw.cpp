/*
 * Reads one design into a stitch list and draws it onto a cleared bitmap of the key's size. It
 * reports whether the picture was drawn, failed, or was given up.
 */
#include "hoopdesk/browser/thumbnaildraw.h"

#include <exception>

#include "hoopdesk/controls/bitmapimage.h"
#include "platform/bitmap.h"
#include "shared/stitchlist.h"

namespace {

constexpr std::uint32_t kShadeSeed = 1;

}  // namespace

TThumbnail DrawThumbnail(const TThumbnailRequest& request) {
  const QSize size = request.key.size;
  platform::Bitmap bitmap(size.width(), size.height());
  TStitch list;
  TStitch::ClearBitmap(bitmap);
  bool read = false;
  try {
    // A negative result from AddFile means the file was not read; the stop token goes to both
    // reading and drawing, so either can give up early.
    read = list.AddFile(request.key.path, request.palette, 0, 0, request.stop) >= 0;
    if (read) list.DrawAll(bitmap, kShadeSeed, request.stop);
  } catch (const std::exception&) {
    // Out of memory for a huge design on a worker: that file fails, the program goes on.
    read = false;
    // Cleared again so that a failure shows only the background, as TThumbnail promises.
    TStitch::ClearBitmap(bitmap);
  }
  // Checked last: a stop asked for during either step makes the result Cancelled whatever `read`
  // says, so a half-drawn picture is never passed on as Drawn or Failed.
  if (request.stop.stop_requested()) return {TThumbnailStatus::Cancelled, {}};
  return {read ? TThumbnailStatus::Drawn : TThumbnailStatus::Failed, ToQImage(bitmap)};
}

QImage BlankThumbnail(QSize size) {
  QImage blank(size, QImage::Format_RGB32);
  blank.fill(Qt::white);
  return blank;
}
