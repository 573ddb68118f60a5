#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

namespace platform {
class ArrayCollection;
}

// What the contacts tab keeps across the times its navigator makes the screen anew: the chosen
// directory, the directory's entries and the menu's entries, and the list's scroll position.
// The screen holds it in its navigation data; the entries are owned here.
class ContactsViewData : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString directoryID READ directoryID WRITE setDirectoryID NOTIFY directoryIDChanged)
    Q_PROPERTY(int scrollY READ scrollY WRITE setScrollY NOTIFY scrollYChanged)
public:
    explicit ContactsViewData(QObject* parent = nullptr);
    ~ContactsViewData() override;

    QString directoryID() const { return _directoryID; }
    void setDirectoryID(const QString& id);
    int scrollY() const { return _scrollY; }
    void setScrollY(int y);

    platform::ArrayCollection* contactsList() const { return _contactsList; }
    platform::ArrayCollection* directoryList() const { return _directoryList; }

    // Replaces the entries (taking ownership of the ContactSummary records among them), sorted by
    // name in the user's language; the entries they replace go once control returns to the loop.
    void replaceContacts(const QVariantList& contacts);
    // Replaces the menu's entries, taking ownership of them.
    void replaceDirectories(const QVariantList& directories);

    // Sorts contacts by Name as the user's language orders names (stable).
    static void sortByName(QVariantList& contacts);

signals:
    void directoryIDChanged();
    void scrollYChanged();

private:
    QString _directoryID;
    int _scrollY = 0;
    platform::ArrayCollection* _contactsList;
    platform::ArrayCollection* _directoryList;
    QPointer<QObject> _contactsOwner;
    QPointer<QObject> _directoriesOwner;
};
