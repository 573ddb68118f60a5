#include "platform/net/ContentLoaderInfo.h"

#include "platform/image/PictureDecoder.h"

namespace platform::net {

void ContentLoaderInfo::loadBytes(const QByteArray& bytes) {
    // The bytes come from outside: decoded with a bound on size and memory.
    const QImage picture = PictureDecoder::decode(bytes);
    if (picture.isNull()) {
        Q_EMIT ioError(QStringLiteral("ContentLoaderInfo.loadBytes: the bytes are no picture"));
        return;
    }
    _content = picture;
    _complete = true;
    Q_EMIT complete();
}

} // namespace platform::net
