// Build step: renders a launch image (SVG) into the picture the launcher shows, filling
// width x height while keeping its proportions ("zoom"), centred. Text in the image is drawn here,
// once, so that the launcher's first frame needs no fonts. The picture is written as raw pixels
// (32-bit 0xffRRGGBB, rows top to bottom, no padding), which the launcher shows in place: no
// image reader, no decoding. With a fifth argument it is also written as PNG, for a person.
//   launch-image-renderer IMAGE.svg OUT.rgb32 WIDTH HEIGHT [OUT.png]
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cstdio>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    const QStringList a = QGuiApplication::arguments();
    if (a.size() != 5 && a.size() != 6) {
        std::fprintf(stderr, "usage: launch-image-renderer IMAGE.svg OUT.rgb32 WIDTH HEIGHT [OUT.png]\n");
        return 2;
    }
    const int width = a.at(3).toInt();
    const int height = a.at(4).toInt();
    QSvgRenderer svg(a.at(1));
    if (!svg.isValid() || width <= 0 || height <= 0) {
        std::fprintf(stderr, "launch-image-renderer: cannot render %s\n", qPrintable(a.at(1)));
        return 1;
    }
    const QSizeF size = svg.viewBoxF().size();
    const double scale = std::max(width / size.width(), height / size.height());
    const QSizeF drawn = size * scale;
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::black);
    {
        QPainter painter(&picture);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        svg.render(&painter, QRectF((width - drawn.width()) / 2, (height - drawn.height()) / 2, drawn.width(), drawn.height()));
    }
    QFile raw(a.at(2));
    bool written = raw.open(QIODevice::WriteOnly | QIODevice::Truncate);
    for (int y = 0; written && y < height; ++y)
        written = raw.write(reinterpret_cast<const char*>(picture.constScanLine(y)), qint64(width) * 4) == qint64(width) * 4;
    written = written && raw.flush();
    if (written && a.size() == 6) written = picture.save(a.at(5), "PNG");
    if (!written) {
        std::fprintf(stderr, "launch-image-renderer: cannot write %s\n", qPrintable(a.at(2)));
        return 1;
    }
    return 0;
}
