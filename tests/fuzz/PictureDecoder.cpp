// Profile pictures arrive from the server as bytes: whatever they hold, decoding ends with a
// picture of bounded size or a null image, never a crash or an unbounded allocation.
#include "platform/image/PictureDecoder.h"

#include <QByteArray>
#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    const QImage picture =
        platform::PictureDecoder::decode(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!picture.isNull() &&
        (picture.width() > platform::PictureDecoder::kMaxSide || picture.height() > platform::PictureDecoder::kMaxSide))
        abort();
    return 0;
}
