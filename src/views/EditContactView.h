#pragma once

#include "views/BaseView.h"

#include <QList>
#include <QPointer>
#include <memory>

class ChangeTracker;
class ConfigItem;
class ContactRecord;
#include "dto/DirectorySummary.h"

namespace platform {
class Button;
namespace net {
struct FaultEvent;
struct ResultEvent;
} // namespace net
} // namespace platform

// Creates, changes and deletes one contact record of a directory on the server: a new record
// goes to the user's personal directory. Back offers the discard prompt when the record differs
// from its snapshot; the card beneath learns "UpdateDirectories" after a save or a delete.
//
// Navigation data: a positive record id (edit), a ContactSummary (a new record prefilled from
// it) or anything else (a new, empty record).
class EditContactView : public BaseView {
    Q_OBJECT
public:
    EditContactView();
    ~EditContactView() override;

    // Requests that record; Save waits for its arrival.
    void GetContact(int recordId);
    void back();
    void saveContact();

    ContactRecord* contact() const { return _contact; }
    DirectorySummary* directory() const { return _directory; }
    bool hasChanged() const;
    bool isSaving() const { return _saving; }
    // True once the record can be saved: a new record at once, an existing one once it arrived.
    bool isReady() const { return _ready; }

    QVariant createReturnObject() override;

    platform::Button* btnBack() const { return _btnBack; }
    platform::Button* btnSave() const { return _btnSave; }
    ConfigItem* btnDelete() const { return _btnDelete; }
    // The form's rows, one per record member, by member name ("Name", "Number1", "Field1", ...).
    ConfigItem* row(const QString& member) const;

private:
    struct Row {
        QString member;
        ConfigItem* item;
    };

    void create();
    void newRecord(const QVariant& data);
    void chooseNewRecordDirectory();
    void takeSnapshot();
    void showRecord();
    void onRecord(const platform::net::ResultEvent& event);
    void onSaved();
    void onSaveFault(const platform::net::FaultEvent& event);
    void deleteContact();
    void onDeleted();

    ContactRecord* _contact;
    QPointer<DirectorySummary> _directory;
    std::unique_ptr<ChangeTracker> _tracker;
    bool _requiresDirectoryUpdate = false;
    bool _saving = false;
    bool _ready = false;
    QList<Row> _rows;
    platform::Button* _btnBack;
    platform::Button* _btnSave;
    ConfigItem* _btnDelete;
};
