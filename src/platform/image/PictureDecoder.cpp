#include "platform/image/PictureDecoder.h"

#include <QBuffer>
#include <QImageReader>

namespace platform {

QImage PictureDecoder::decode(const QByteArray& bytes) {
    if (bytes.isEmpty()) return QImage();
    // The limit is process-wide; every picture the client reads from outside goes through here,
    // so keeping it at our bound on each call is enough.
    if (QImageReader::allocationLimit() != kAllocationLimitMb) QImageReader::setAllocationLimit(kAllocationLimitMb);
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return QImage();
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // The picture as stored: a caller that wants it upright reads the orientation itself.
    reader.setAutoTransform(false);
    if (!reader.canRead()) return QImage();
    const QSize declared = reader.size();
    if (declared.isValid()) {
        if (declared.width() <= 0 || declared.height() <= 0 || declared.width() > kMaxSide ||
            declared.height() > kMaxSide || qint64(declared.width()) * declared.height() > kMaxPixels)
            return QImage();
    }
    QImage picture;
    if (!reader.read(&picture)) return QImage();
    if (picture.isNull() || picture.width() > kMaxSide || picture.height() > kMaxSide) return QImage();
    return picture;
}

} // namespace platform
