#pragma once

#include "platform/events/EventDispatcher.h"

#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// The phone's photo library. On this machine the pictures are the user's own files: browsing
// opens a file dialog over the Pictures folder that offers the picture types this build can read
// (the desktop's own dialog where one is installed). Reading pictures needs no permission here,
// so the status is always "granted". A picked file is read whole, up to MAX_FILE_BYTES, and
// handed over as CameraRollEvent::SELECT on the next turn; a file that cannot be read, or is
// larger, gives CameraRollEvent::ERROR. Each picker serves one tap and goes with its owner.
class CameraRoll : public QObject, public EventDispatcher {
    Q_OBJECT
public:
    static inline const QString GRANTED = QStringLiteral("granted");
    static inline const QString DENIED = QStringLiteral("denied");
    // A photo a phone takes is a few megabytes; a file far beyond that is no photo to upload.
    static constexpr qint64 MAX_FILE_BYTES = 24LL * 1024 * 1024;

    explicit CameraRoll(QObject* parent = nullptr);
    ~CameraRoll() override;

    static bool supportsBrowseForImage();
    static QString permissionStatus();
    // Answers with CameraRollEvent::PERMISSION_STATUS on the next turn.
    void requestPermission();
    // Opens the picker; the choice arrives as an event. Cancelling raises nothing.
    void browseForImage();

    // The file dialog's name filters: the picture types the installed readers decode.
    static QStringList imageNameFilters();
    QFileDialog* dialog() const { return _dialog; }

    // For tests: the next browse picks this file at once instead of opening the dialog (a
    // path that does not exist stands for a failing read); and the permission answer to give.
    static void setNextPickForTesting(const std::optional<QString>& path);
    static void setPermissionForTesting(const std::optional<QString>& status);

private:
    void pick(const QString& path);

    QPointer<QFileDialog> _dialog;
};

} // namespace platform
