#pragma once

#include <QMetaType>
#include <QString>

// One option of a pick list: the text shown and the value kept for the choice.
class ListItem {
    Q_GADGET
    Q_PROPERTY(QString Text MEMBER Text)
    Q_PROPERTY(QString Value MEMBER Value)

public:
    ListItem() = default;
    ListItem(QString text, QString value);

    QString Text;
    QString Value;
};
