#pragma once

#include <QMetaType>
#include <QString>

// Marks the screen that opened another one (the call screen passes "SoftphoneCallView" to the
// dial pad). The dial pad reads only a number from its data, so nothing reads view yet.
class ReturnView {
    Q_GADGET
    Q_PROPERTY(QString view MEMBER view)

public:
    ReturnView() = default;
    explicit ReturnView(QString viewName);

    QString view;
};
