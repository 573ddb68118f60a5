#pragma once

#include "dto/ContactNumber.h"
#include "dto/DeviceContact.h"
#include "dto/RecordProperty.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

// One directory entry or device contact as the lists show it, with its numbers and presence.
// It picks the number to dial for a dialling mode and hands its calls to Telephony.
class ContactSummary : public QObject {
    Q_OBJECT
    // The picture comes from the address book, never from the server; device contacts are made
    // again from the address book whenever they are needed, so it is not stored either.
    Q_CLASSINFO("Transient", "MobileImage,PrimaryNumber")

public:
    Q_INVOKABLE explicit ContactSummary(QObject* parent = nullptr);

    RECORD_PROPERTY(QString, ID)
    RECORD_PROPERTY(QString, Name)
    RECORD_PROPERTY(int, Type)
    RECORD_PROPERTY(QString, PresenceName)
    RECORD_PROPERTY(QString, PresenceDetail)
    RECORD_PROPERTY(int, Status)
    RECORD_PROPERTY(bool, IsInFavourites)
    RECORD_PROPERTY(QString, Email)

    // The numbers belong to the contact: a number without a parent is adopted, and a number the
    // contact owned that is not in the new list is deleted once control returns to the event loop.
    Q_PROPERTY(QList<ContactNumber*> Numbers READ Numbers WRITE setNumbers NOTIFY NumbersChanged)
    QList<ContactNumber*> Numbers() const { return _numbers; }
    void setNumbers(const QList<ContactNumber*>& numbers);

    RECORD_PROPERTY(bool, HasProfileImage)
    RECORD_PROPERTY(QImage, MobileImage)
    RECORD_PROPERTY(bool, IsEditable)
    RECORD_PROPERTY(QString, DirectoryID)

    // The number for the current dialling mode (Preferences.DiallingMode).
    Q_PROPERTY(ContactNumber* PrimaryNumber READ PrimaryNumber NOTIFY NumbersChanged)
    ContactNumber* PrimaryNumber() const;

    // The contact's number for a DiallingModes value, or null when it has none.
    ContactNumber* primaryNumberForDialMode(int mode) const;

    // Dials this contact at number, or at its primary number; a device contact without a number
    // is looked up in the address book first. The call is handed over even without a number, so
    // that the dialling service tells the user there is nothing to dial.
    void Call(ContactNumber* number = nullptr);

    // One contact from the server's JSON (owned by the caller, or parented to parent). A text that
    // is not JSON, the empty text included, throws the parser's error.
    static ContactSummary* FromJSON(const QString& json, QObject* parent = nullptr);
    // The contacts of a JSON array, in order, as a plain list (each a QVariant holding a
    // ContactSummary*) or as a typed list; nothing unless the JSON is an array with at least one
    // element. The caller owns the contacts; a text that is not JSON throws the parser's error.
    static std::optional<QVariantList> ArrayFromJSON(const QString& json);
    static std::optional<QList<ContactSummary*>> VectorFromJSON(const QString& json);

    // A new contact (owned by the caller) made from an entry of the phone's address book.
    static ContactSummary* FromDeviceContact(const DeviceContact& record);

    // Where FromDeviceContact finds the signed-in user's favourites; without a source there are
    // none.
    static void setFavouritesSource(std::function<QList<ContactSummary*>()> source);

signals:
    void NumbersChanged();

private:
    QList<ContactNumber*> _numbers;
};
