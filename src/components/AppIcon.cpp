#include "components/AppIcon.h"

#include "components/Icons.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

QIcon AppIcon::icon() {
    QSvgRenderer logo(Icons::BraskLogo);
    QIcon icon;
    if (!logo.isValid()) return icon;
    // The logo's square mark only: the word marks beside it are unreadable at icon sizes.
    logo.setViewBox(QRectF(0, 0, 80, 80));
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap picture(size, size);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        logo.render(&painter);
        painter.end();
        icon.addPixmap(picture);
    }
    return icon;
}
