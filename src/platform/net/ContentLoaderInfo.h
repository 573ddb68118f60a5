#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>

namespace platform::net {

// The content information of a byte loader: it decodes a picture from bytes and tells whoever
// listens that the picture is there (complete) or that the bytes were no picture (ioError).
// One outcome per load; the picture stays for every image that shows it.
class ContentLoaderInfo : public QObject {
    Q_OBJECT
public:
    explicit ContentLoaderInfo(QObject* parent = nullptr) : QObject(parent) {}

    // Decodes at once and reports the outcome.
    void loadBytes(const QByteArray& bytes);

    bool isComplete() const { return _complete; }
    const QImage& content() const { return _content; }

Q_SIGNALS:
    void complete();
    void ioError(const QString& text);

private:
    QImage _content;
    bool _complete = false;
};

} // namespace platform::net
