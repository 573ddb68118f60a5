#include "platform/net/ContentLoaderInfo.h"

namespace platform::net {

void ContentLoaderInfo::loadBytes(const QByteArray& bytes) {
    QImage picture;
    if (bytes.isEmpty() || !picture.loadFromData(bytes)) {
        Q_EMIT ioError(QStringLiteral("ContentLoaderInfo.loadBytes: the bytes are no picture"));
        return;
    }
    _content = picture;
    _complete = true;
    Q_EMIT complete();
}

} // namespace platform::net
