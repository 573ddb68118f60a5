#pragma once

#include "dto/RecordProperty.h"

#include <QObject>
#include <QString>

// One entry of the server's do-not-disturb message list.
class DndMessage : public QObject {
    Q_OBJECT

public:
    explicit DndMessage(int number = 0, const QString& name = QString(), QObject* parent = nullptr);

    RECORD_PROPERTY(QString, Name)
    RECORD_PROPERTY(int, Number)
};
