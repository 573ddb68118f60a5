// A 4000 x 3000 camera photo (Exif orientation 6) from the picked file to the bytes the upload
// sends: decode through the client's decoder, the white ground, the quarter turn and the shrink
// to 1125 x 1500, the JPEG at quality 100. Beside it, in the same run and on the same file, Qt's
// own road to a picture of that size: QImageReader with its Exif auto-transform and a scaled read.
// Counters: client_ms and qt_ms per photo, and ratio = client_ms / qt_ms.
#include "views/settings/Profile.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

QByteArray cameraPhoto() {
    QImage picture(4000, 3000, QImage::Format_RGB32);
    QPainter p(&picture);
    // Something like a photo: soft gradients with detail, so the coder has real work to do.
    QLinearGradient sky(0, 0, 0, 3000);
    sky.setColorAt(0, QColor(90, 140, 210));
    sky.setColorAt(1, QColor(200, 170, 120));
    p.fillRect(picture.rect(), sky);
    for (int i = 0; i < 400; ++i) {
        p.setPen(QColor::fromHsv((i * 37) % 360, 120, 200));
        p.drawEllipse(QPoint((i * 997) % 4000, (i * 613) % 3000), 20 + i % 90, 10 + i % 60);
    }
    p.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 92);
    // An Exif segment with Orientation 6 (little-endian TIFF, IFD0 with one entry) after the SOI.
    const QByteArray tiff("II\x2a\x00\x08\x00\x00\x00\x01\x00\x12\x01\x03\x00\x01\x00\x00\x00\x06\x00\x00\x00\x00\x00\x00\x00", 26);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1("\xFF\xE1", 2);
    app1.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xFF)).append(payload);
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

void BM_ProfilePhotoPickedToUpload(benchmark::State& state) {
    const QByteArray file = cameraPhoto();
    double clientMs = 0;
    double qtMs = 0;
    qint64 uploaded = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const auto prepared = Profile::preparePhoto(file);
        const qint64 client = t.nsecsElapsed();
        if (!prepared || prepared->shown.size() != QSize(1125, 1500)) {
            state.SkipWithError("the photo was not prepared");
            return;
        }
        uploaded = prepared->upload.size();
        benchmark::DoNotOptimize(prepared->upload.constData());

        t.restart();
        QBuffer buffer;
        buffer.setData(file);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        reader.setScaledSize(QSize(1500, 1125));  // before the turn
        const QImage qt = reader.read();
        const qint64 qtNs = t.nsecsElapsed();
        if (qt.size() != QSize(1125, 1500)) {
            state.SkipWithError("Qt's read gave another size");
            return;
        }
        benchmark::DoNotOptimize(qt.constBits());
        state.SetIterationTime(double(client) / 1e9);
        clientMs += client / 1e6;
        qtMs += qtNs / 1e6;
    }
    const double n = double(state.iterations());
    state.counters["client_ms"] = clientMs / n;
    state.counters["qt_ms"] = qtMs / n;
    state.counters["ratio"] = qtMs > 0 ? clientMs / qtMs : 0;
    state.counters["upload_bytes"] = double(uploaded);
}
BENCHMARK(BM_ProfilePhotoPickedToUpload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace
