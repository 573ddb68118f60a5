#pragma once

#include "views/BaseView.h"

#include <QPointer>
#include <QSharedPointer>
#include <QVariantList>

class CallSummary;
class ContactIcon;
class ContactSummary;

namespace platform {
class ArrayCollection;
class BusyIndicator;
class Button;
class ButtonBar;
class Label;
class List;
namespace net {
struct FaultEvent;
struct ResultEvent;
} // namespace net
} // namespace platform

// The contact card: one contact's picture and presence, its distinct numbers and its recent calls
// with the user, and the actions that fit the kind of contact (call, chat, e-mail, edit, add as a
// personal contact, favourite).
//
// The card works on its own copy of the contact it is given, held in its navigation data: the
// list row that opened it belongs to a screen that is discarded meanwhile.
class ContactDetailsView : public BaseView {
    Q_OBJECT
public:
    static inline const QString UPDATE_DIRECTORIES = QStringLiteral("UpdateDirectories");

    ContactDetailsView();
    ~ContactDetailsView() override;

    // What the edit and add buttons do.
    void Edit();
    void Add();

    // The shown contact (never null once the card has been created).
    ContactSummary* contact() const { return _contact.data(); }
    platform::ArrayCollection* numbers() const { return _numbers; }
    platform::ArrayCollection* contactCallHistory() const { return _contactCallHistory; }
    bool requiresDirectoryUpdate() const { return _requiresDirectoryUpdate; }

    QVariant createReturnObject() override;

    // The numbers of a contact with each Number text once, the first of each kept.
    static QList<class ContactNumber*> distinctNumbers(const ContactSummary* contact);
    // The records of calls with contact among records, newest first as they come.
    static QVariantList matchActivity(const QVariantList& records, const ContactSummary* contact);
    // The mailto: address for an e-mail address, as one well-formed URL.
    static QUrl mailtoUrl(const QString& email);
    // A contact of the card's own, equal in every member to source (its picture included).
    static QSharedPointer<ContactSummary> copyOf(const ContactSummary* source);
    static ContactSummary* copyContact(const ContactSummary* source);  // owned by the caller

    platform::Button* btnBack() const { return _btnBack; }
    platform::Button* btnCall() const { return _btnCall; }
    platform::Button* btnChat() const { return _btnChat; }
    platform::Button* btnEmail() const { return _btnEmail; }
    platform::Button* btnEdit() const { return _btnEdit; }
    platform::Button* btnAdd() const { return _btnAdd; }
    platform::Button* btnToggleFavourites() const { return _btnToggleFavourites; }
    platform::ButtonBar* panelSwitch() const { return _panelSwitch; }
    QWidget* pnlNumbers() const { return _pnlNumbers; }
    QWidget* pnlActivity() const { return _pnlActivity; }
    platform::List* listNumbers() const { return _listNumbers; }
    platform::List* listActivity() const { return _listActivity; }
    platform::BusyIndicator* biNumbers() const { return _biNumbers; }
    platform::BusyIndicator* biActivity() const { return _biActivity; }
    ContactIcon* contactIcon() const { return _contactIcon; }
    platform::Label* lblName() const { return _lblName; }

private:
    void onAddedToStage();
    void load();
    void showContact(QSharedPointer<ContactSummary> contact);
    void bindNumbers();
    void loadActivity();
    void setActivity(const QVariantList& records);
    void setButtons();
    void onUserContact(const platform::net::ResultEvent& event);
    void onCallHistory(const platform::net::ResultEvent& event);
    void onCallHistoryFault(const platform::net::FaultEvent& event);
    void onNumberCommand(platform::Event& event);
    void btnBack_click();
    void btnCall_click();
    void btnChat_click();
    void btnEmail_click();
    void btnToggleFavourites_click();
    void showPanel(int index);
    void showFavouriteState();

    QSharedPointer<ContactSummary> _contact;
    platform::ArrayCollection* _numbers;
    platform::ArrayCollection* _contactCallHistory;
    bool _requiresDirectoryUpdate = false;
    bool _loaded = false;

    ContactIcon* _contactIcon;
    platform::Label* _lblName;
    platform::Label* _lblPresence;
    platform::Button* _btnBack;
    platform::Button* _btnCall;
    platform::Button* _btnChat;
    platform::Button* _btnEmail;
    platform::Button* _btnEdit;
    platform::Button* _btnAdd;
    platform::Button* _btnToggleFavourites;
    platform::ButtonBar* _panelSwitch;
    platform::ArrayCollection* _panels;
    QWidget* _pnlNumbers;
    QWidget* _pnlActivity;
    platform::List* _listNumbers;
    platform::List* _listActivity;
    platform::BusyIndicator* _biNumbers;
    platform::BusyIndicator* _biActivity;
};
