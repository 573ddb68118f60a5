/*
 * Draws a placeholder portrait: a shaded background, a pale head and shoulders, and up to two
 * initials on top, encoded as JPEG. The hue comes from a hash of the key and the letters from the
 * name, with nothing random in between.
 */
#include "Portrait.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QStringList>

namespace qsvsim {

namespace {

// Takes the first character of the first two words: "anna maria berg" gives "AM", and a name
// without words gives "?".
QString initialsOf(const QString& name) {
    QString out;
    for (const QString& word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (out.size() == 2) break;
        out += word.at(0).toUpper();
    }
    return out.isEmpty() ? QStringLiteral("?") : out;
}

} // namespace

QByteArray Portrait::jpeg(const QString& name, const QString& key, int size) {
    size = qBound(16, size, 512);
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1);
    // Two hash bytes form a number up to 65535, reduced to a hue in degrees: 0x12 and 0x34 make
    // 4660, which leaves 340.
    const int hue = (quint8(hash.at(0)) << 8 | quint8(hash.at(1))) % 360;
    QImage image(size, size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor base = QColor::fromHsv(hue, 110, 200);
    QLinearGradient shade(0, 0, 0, size);
    shade.setColorAt(0, base.lighter(115));
    shade.setColorAt(1, base.darker(125));
    painter.fillRect(image.rect(), shade);
    // A head-and-shoulders shape behind the initials reads as a person even at thumbnail size.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 40));
    painter.drawEllipse(QRectF(size * 0.3, size * 0.16, size * 0.4, size * 0.4));
    // The shoulders reach down to 1.3 times the size, so the image's lower edge cuts them off.
    painter.drawEllipse(QRectF(size * 0.12, size * 0.6, size * 0.76, size * 0.7));
    QFont font = painter.font();
    font.setPixelSize(qMax(8, size * 34 / 100));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, initialsOf(name));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

} // namespace qsvsim
