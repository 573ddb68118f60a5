#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace support {

// A private evolution-data-server for one test: a private session bus (without service
// activation, so nothing else is started on it; one per test process), a private home, the
// source registry and the address-book factory, this process pointed at that bus for as long as
// the object lives.
// Seeds and changes the default address book with vCards, through libebook's own client.
class PrivateAddressBook {
public:
    PrivateAddressBook();
    ~PrivateAddressBook();
    PrivateAddressBook(const PrivateAddressBook&) = delete;
    PrivateAddressBook& operator=(const PrivateAddressBook&) = delete;

    // The bus alone: an address book that does not answer (bounded; false with why).
    bool startBus(QString* why);
    // The bus, the registry and the factory, up and answering (bounded; false with why).
    bool start(QString* why);

    // Adds the vCards to the default address book; their service ids, in order, or none (why).
    QStringList add(const QStringList& vcards, QString* why);
    bool remove(const QStringList& uids, QString* why);

    const QString& busAddress() const { return _address; }
    QString home() const { return _home.path(); }

    // A vCard 3.0 text from lines without BEGIN/VERSION/END; lines end with CR LF.
    static QString vcard(const QStringList& lines);

private:
    bool startService(QProcess& process, const QString& program, const QString& busName, QString* why);
    void stopProcess(QProcess& process);

    QTemporaryDir _home;
    QProcess _registry;
    QProcess _factory;
    QString _address;
    QByteArray _savedAddress;
    bool _hadAddress = false;
    void* _client = nullptr;      // the seeding client
};

} // namespace support
