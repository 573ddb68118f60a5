#pragma once

#include "platform/events/Event.h"

#include <QByteArray>
#include <QString>

namespace platform {

// What the photo library tells its listener: a picked picture (SELECT, with the file's bytes), a
// failure to read one (ERROR, with its text), or the answer to a permission request
// (PERMISSION_STATUS, with the status).
class CameraRollEvent : public Event {
public:
    static inline const QString SELECT = QStringLiteral("select");
    static inline const QString ERROR = QStringLiteral("error");
    static inline const QString PERMISSION_STATUS = QStringLiteral("permissionStatus");

    CameraRollEvent(const QString& type, QByteArray data, QString text)
        : Event(type), data(std::move(data)), text(std::move(text)) {}

    QByteArray data;  // SELECT: the picked file's bytes
    QString text;     // SELECT: the file's path; ERROR: what went wrong; PERMISSION_STATUS: the status

    std::unique_ptr<Event> clone() const override { return std::make_unique<CameraRollEvent>(*this); }
};

} // namespace platform
