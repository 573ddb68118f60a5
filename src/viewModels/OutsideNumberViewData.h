#pragma once

#include "dto/ContactNumber.h"

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <memory>

// What the profile screen hands to the outside-number editor, and what the editor hands back on
// its save: the entry (for an existing number the profile's own entry going in, the edited copy
// coming back; none once the user deleted it) and its index in the profile's list, -1 for a new
// number.
class OutsideNumberViewData : public QObject {
    Q_OBJECT
    Q_PROPERTY(ContactNumber* outsideNumber READ outsideNumber WRITE setOutsideNumber NOTIFY outsideNumberChanged)
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex NOTIFY itemIndexChanged)
public:
    explicit OutsideNumberViewData(ContactNumber* outsideNumber = nullptr, int itemIndex = -1, QObject* parent = nullptr);

    ContactNumber* outsideNumber() const { return _outsideNumber; }
    void setOutsideNumber(ContactNumber* number);  // not owned
    int itemIndex() const { return _itemIndex; }
    void setItemIndex(int index);

    // Every member of from that the server knows, written into to.
    static void copyNumber(const ContactNumber& from, ContactNumber& to);

Q_SIGNALS:
    void outsideNumberChanged();
    void itemIndexChanged();

private:
    QPointer<ContactNumber> _outsideNumber;
    int _itemIndex;
};

// Navigation data and return objects travel as shared pointers: the screen that made one may be
// gone by the time the other reads it.
using OutsideNumberViewDataPtr = std::shared_ptr<OutsideNumberViewData>;
Q_DECLARE_METATYPE(OutsideNumberViewDataPtr)
