/*
 * Carries a contact number and its list index between two screens, with setters that signal real
 * changes only, and copies one number's values into another.
 */
#include "viewModels/OutsideNumberViewData.h"

#include "platform/json/Record.h"

// The entry is held weakly and reads as null once it is destroyed elsewhere.
OutsideNumberViewData::OutsideNumberViewData(ContactNumber* outsideNumber, int itemIndex, QObject* parent)
    : QObject(parent), _outsideNumber(outsideNumber), _itemIndex(itemIndex) {}

void OutsideNumberViewData::setOutsideNumber(ContactNumber* number) {
    if (number == _outsideNumber) return;
    _outsideNumber = number;
    emit outsideNumberChanged();
}

void OutsideNumberViewData::setItemIndex(int index) {
    if (index == _itemIndex) return;
    _itemIndex = index;
    emit itemIndexChanged();
}

void OutsideNumberViewData::copyNumber(const ContactNumber& from, ContactNumber& to) {
    // Record is given a non-const pointer, hence the cast; the source is only read here.
    const platform::json::Record source(const_cast<ContactNumber*>(&from));
    const platform::json::Record target(&to);
    for (const auto& member : source.type()->members())
        if (member.readable && member.writable && !member.transient) target.write(member, source.read(member));
}
