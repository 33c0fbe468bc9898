/*
 * Paints the send tab's panel images into RGB32 images and loads the sew button pictures from a Qt
 * resource bundle. PaintPanel fills the panel white or silver by canTake, then either passes it to
 * PaintThumbnails or writes the note. PaintThumbnails asks TPanelGeometry where each queued design
 * lands and has the queue draw it into a square bitmap. The border is drawn last so that nothing
 * covers it. SewPicture registers the resources once, on its first call, before any lookup.
 */
#include "hoopdesk/panels/panelpicture.h"

#include <QPainter>

#include "hoopdesk/controls/bitmapimage.h"
#include "platform/bitmap.h"
#include "shared/stitchlist.h"

namespace {

constexpr QRgb kPanelWhite = 0xFFFFFF;
constexpr QRgb kPanelSilver = 0xC0C0C0;
constexpr QRgb kThumbnailFrame = 0x808080;
constexpr int kNumberPointSize = 7;
constexpr int kNoteMargin = 4;  // the note keeps off the border

// A rectangle outline covering columns left..right - 1 and rows top..bottom - 1.
void Outline(QPainter& painter, int left, int top, int right, int bottom, QRgb colour) {
  painter.setPen(QColor::fromRgb(colour));
  painter.setBrush(Qt::NoBrush);
  // With a one-pixel pen drawRect covers w + 1 columns, hence the minus one: Outline(0, 0, 100,
  // 50) draws drawRect(0, 0, 99, 49), which covers columns 0..99 and rows 0..49.
  painter.drawRect(left, top, right - left - 1, bottom - top - 1);
}

void PaintThumbnails(QPainter& painter, const TPanelGeometry& geometry, TStitch& queue,
                     const TColorInfo* palette) {
  const int s = geometry.Side();
  // A side below one pixel fits no thumbnail, so no bitmap is made and no number is written.
  if (s < 1) return;
  QFont font = painter.font();
  font.setPointSize(kNumberPointSize);
  painter.setFont(font);
  for (int j = 0; j < queue.GetCount(); ++j) {
    if (!geometry.ThumbnailVisible(j)) continue;
    const int x = geometry.ThumbnailLeft(j);
    const int right = x + s;
    platform::Bitmap thumbnail(s, s);
    queue.DrawItem(j, thumbnail, palette);
    painter.drawImage(x, TPanelGeometry::kTop, ToQImage(thumbnail));
    Outline(painter, x, TPanelGeometry::kTop, right, s + TPanelGeometry::kTop, kThumbnailFrame);
    const int centre = (x + right) / 2;
    // The number sits in a box one pitch wide, centred under the thumbnail: x 10, s 40 and pitch
    // 48 give right 50, centre 30 and a box spanning 6..54.
    const QRect below(centre - geometry.Pitch() / 2, s + 6, geometry.Pitch(),
                      painter.fontMetrics().height());
    painter.setPen(Qt::black);
    // Numbers are one-based.
    painter.drawText(below, Qt::AlignHCenter | Qt::AlignTop, QString::number(j + 1));
  }
}

}  // namespace

QImage PaintPanel(int width, int height, int off, bool canTake, TStitch& queue,
                  const TColorInfo* palette, const QString& note) {
  QImage image(width, height, QImage::Format_RGB32);
  // A null image, for example one of zero width, is returned unpainted.
  if (image.isNull()) return image;
  image.fill(QColor::fromRgb(canTake ? kPanelWhite : kPanelSilver));
  QPainter painter(&image);
  if (canTake) {
    PaintThumbnails(painter, TPanelGeometry(width, height, off), queue, palette);
  } else if (!note.isEmpty()) {
    painter.setPen(Qt::black);
    painter.drawText(
        QRect(kNoteMargin, kNoteMargin, width - 2 * kNoteMargin, height - 2 * kNoteMargin),
        Qt::AlignCenter | Qt::TextWordWrap, note);
  }
  Outline(painter, 0, 0, width, height, 0x000000);
  return image;
}

// The pictures live in a static library: its resources are registered on first use.
static bool RegisterSewPictures() {
  Q_INIT_RESOURCE(sewpictures);
  return true;
}

QPixmap SewPicture(std::uint32_t resId) {
  // A function-local static is initialised once, so the resources are registered only on the first
  // call.
  static const bool registered = RegisterSewPictures();
  (void)registered;
  return QPixmap(QStringLiteral(":/sew/%1.png").arg(resId));
}
