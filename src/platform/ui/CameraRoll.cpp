/*
 * Lets the user choose a picture file and hands over its bytes as an event. browseForImage() opens
 * a dialog without blocking, and the chosen path goes to pick(), which reads the file and raises
 * either SELECT with the data or ERROR with a reason. Test hooks shared by the whole process can
 * replace the dialog's answer and the permission status.
 */
#include "platform/ui/CameraRoll.h"

#include "platform/runtime/Timer.h"
#include "platform/ui/CameraRollEvent.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QStandardPaths>

namespace platform {

namespace {
// nextPick serves one browse and is then cleared; permission stays in force until it is set again.
struct TestHooks {
    std::optional<QString> nextPick;
    std::optional<QString> permission;
};
TestHooks& hooks() {
    static TestHooks h;
    return h;
}
} // namespace

CameraRoll::CameraRoll(QObject* parent) : QObject(parent) {}

CameraRoll::~CameraRoll() {
    // The dialog's parent is the active window, not this object, so it has to be removed here. The
    // QPointer is already null if the dialog was closed and deleted before.
    if (_dialog) _dialog->deleteLater();
}

bool CameraRoll::supportsBrowseForImage() { return !QImageReader::supportedImageFormats().isEmpty(); }

QString CameraRoll::permissionStatus() { return hooks().permission.value_or(GRANTED); }

void CameraRoll::requestPermission() {
    // Read now, so a status changed before the event goes out does not alter this answer.
    const QString status = permissionStatus();
    callLater(this, [this, status] { dispatchEvent(CameraRollEvent(CameraRollEvent::PERMISSION_STATUS, {}, status)); });
}

QStringList CameraRoll::imageNameFilters() {
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        // Vector drawings and icon files are no photos.
        if (format == "svg" || format == "svgz" || format == "ico" || format == "cur") continue;
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
    }
    // With png and jpg readers, for example, the filter is "Pictures (*.png *.jpg)".
    return {QFileDialog::tr("Pictures (%1)").arg(patterns.join(QLatin1Char(' ')))};
}

void CameraRoll::browseForImage() {
    if (std::optional<QString> path = std::exchange(hooks().nextPick, std::nullopt)) {
        callLater(this, [this, file = *path] { pick(file); });
        return;
    }
    // A second call while the dialog is open brings it to the front instead of opening another.
    if (_dialog) {
        _dialog->raise();
        return;
    }
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    _dialog = new QFileDialog(QApplication::activeWindow(), QString(), pictures);
    // Deleting on close also clears _dialog, which lets the next browse open a new dialog.
    _dialog->setAttribute(Qt::WA_DeleteOnClose);
    _dialog->setFileMode(QFileDialog::ExistingFile);
    _dialog->setAcceptMode(QFileDialog::AcceptOpen);
    _dialog->setNameFilters(imageNameFilters());
    connect(_dialog, &QFileDialog::fileSelected, this, [this](const QString& file) { pick(file); });
    _dialog->open();
}

void CameraRoll::pick(const QString& path) {
    QFile file(path);
    QString failure;
    QByteArray data;
    if (!file.open(QIODevice::ReadOnly)) {
        failure = file.errorString();
    } else if (file.size() > MAX_FILE_BYTES) {
        failure = QStringLiteral("the file is larger than %1 bytes").arg(MAX_FILE_BYTES);
    } else {
        // Read no more than the limit even when the file grows while it is read.
        data = file.read(MAX_FILE_BYTES + 1);
        // The one byte read past the limit tells a file that is too large from one of exactly
        // 25165824 bytes, which is accepted.
        if (data.size() > MAX_FILE_BYTES) failure = QStringLiteral("the file is larger than %1 bytes").arg(MAX_FILE_BYTES);
        else if (file.error() != QFileDevice::NoError) failure = file.errorString();
    }
    if (!failure.isEmpty()) {
        dispatchEvent(CameraRollEvent(CameraRollEvent::ERROR, {}, failure));
        return;
    }
    dispatchEvent(CameraRollEvent(CameraRollEvent::SELECT, data, path));
}

void CameraRoll::setNextPickForTesting(const std::optional<QString>& path) { hooks().nextPick = path; }
void CameraRoll::setPermissionForTesting(const std::optional<QString>& status) { hooks().permission = status; }

} // namespace platform
