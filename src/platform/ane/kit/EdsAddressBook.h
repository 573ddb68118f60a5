#pragma once

#include "platform/ane/kit/AddressBook.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

namespace platform::ane::kit {

// The address book of a Linux phone or desktop: evolution-data-server's default address book,
// read through libebook on the main GLib event loop (Qt's event dispatcher here is GLib's), so
// every request to the service is asynchronous and nothing here waits for it.
//
// Supported once the source registry answers on the session bus and names a default address
// book; until then, and for good when it does not answer, the device has no address book. There
// is no desktop permission prompt: a request for access is granted when the address book opens
// and refused when the service refuses; a grant is kept in private storage, as a phone keeps it.
// Once granted, a live view of the whole book is kept in memory, so reading one entry by id
// never waits. The service's ids are texts; the integer ids handed out are kept, with the grant,
// in the small file STATE_FILE in private storage, so an entry keeps its id from run to run.
class EdsAddressBook : public AddressBook {
    Q_OBJECT
public:
    static inline const QString STATE_FILE = QStringLiteral("app-storage:/addressBook.json");
    // How long the service may take to open the book or to send its entries.
    static constexpr int OPEN_TIMEOUT_S = 15;
    static constexpr qint64 MAX_PICTURE_BYTES = 8 * 1024 * 1024;

    explicit EdsAddressBook(QObject* parent = nullptr);
    ~EdsAddressBook() override;

    bool isSupported() const override { return _supported; }
    Authorisation authorisationStatus() const override { return _authorisation; }
    void requestAccess() override;
    void getContactListAsync() override;
    std::optional<AddressBookEntry> getContactById(int contactId, bool withPicture) override;
    void getContactByIdAsync(int contactId, bool withPicture, QObject* owner, ContactCallback callback) override;

    // Whether the service has been asked yet (false until the registry answered or failed).
    bool probed() const { return _probed; }
    // Whether the whole book has been read into the live view.
    bool loaded() const { return _loaded; }
    int entryCount() const { return static_cast<int>(_order.size()); }

    // Tests put the book into any of the four states (kept only for this run).
    void setAuthorisationForTesting(Authorisation status);

    struct Glib;  // the libebook side, in the source file

private:
    struct Record {
        QString uid;
        AddressBookEntry entry;  // without picture
        QByteArray photo;        // inline picture bytes, or
        QString photoPath;       // a picture file the service keeps
    };
    struct PendingLookup {
        int contactId;
        bool withPicture;
        QPointer<QObject> owner;
        bool hasOwner;
        ContactCallback callback;
    };

    void onRegistry(bool ok, const QString& error);
    void open();
    void onOpened(bool ok, const QString& error);
    void onViewComplete(bool ok, const QString& error);
    void failOpen(const QString& error);
    void answerPending(const QString& error = QString());
    void upsert(Record record);
    void remove(const QString& uid);
    int idFor(const QString& uid);
    void loadState();
    void saveStateSoon();
    void saveState();
    std::optional<AddressBookEntry> lookup(int contactId, bool withPicture) const;
    QString whyNot() const;

    std::unique_ptr<Glib> _g;
    bool _probed = false;
    bool _supported = false;
    bool _opening = false;
    bool _loaded = false;
    bool _requestPending = false;
    bool _savePending = false;
    Authorisation _authorisation = Authorisation::NotDetermined;

    QHash<QString, int> _ids;  // service id -> our id
    int _nextId = 1;
    QHash<int, Record> _records;
    QList<int> _order;  // the book's order
    int _pendingLists = 0;
    QList<PendingLookup> _pendingLookups;

    friend struct Glib;
};

} // namespace platform::ane::kit
