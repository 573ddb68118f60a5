/*
 * Fills, arranges and paints one reusable row of the call history and runs its two actions. New
 * data leads to dataChanged, which rewrites the widgets from the record; the actions fetch the
 * record again through call(), so they act on what the row holds at the moment of the click.
 * Calling back dials the stored number at once or, for a user of the system, first requests that
 * user's record and dials from the reply. Opening the card builds a contact from the call record
 * and loads the details view with it.
 */
#include "CallSummaryItemRenderer.h"

#include "Main.h"
#include "Telephony.h"
#include "User.h"
#include "WCF.h"
#include "components/Icons.h"
#include "dto/CallSummary.h"
#include "dto/ContactNumber.h"
#include "dto/ContactSummary.h"
#include "enums/DirectoryItemTypes.h"
#include "logging/LogHelper.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/TabbedViewNavigator.h"
#include "platform/ui/VerticalLayout.h"
#include "util/Helpers.h"
#include "views/ContactDetailsView.h"
#include "views/NotificationViewNavigator.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

using platform::DesignMetrics;

namespace {

QString resource(const char* key) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
}

// A party is a user of the system when the record names one; the all-zero id names none.
bool isUser(const CallSummary* call) { return !Helpers::isNullOrEmptyGuid(call->UserID()) && !call->UserID().isEmpty(); }

} // namespace

// The parts start without a parent and get one from the layouts; setLayout at the end ties the
// whole tree to the row, which then owns it.
CallSummaryItemRenderer::CallSummaryItemRenderer(QWidget* parent)
    : ItemRenderer(parent), _imgCallType(new platform::BitmapImage), _lblName(new platform::Label),
      _lblNumber(new platform::Label), _lblDate(new platform::Label), _btnInfo(new platform::Button) {
    setObjectName(QStringLiteral("CallSummaryItemRenderer"));
    setStyleName(QStringLiteral("listRow"));
    // paintEvent fills the whole row itself, so the base class need not draw a background.
    setAutoDrawBackground(false);
    dateFormatter.includeTime = true;

    _imgCallType->setObjectName(QStringLiteral("imgCallType"));
    _imgCallType->setFixedSize(DesignMetrics::px(32), DesignMetrics::px(32));
    _lblName->setObjectName(QStringLiteral("lblName"));
    _lblName->setStyleName(QStringLiteral("historyName"));
    _lblName->setPercentWidth(100);
    _lblNumber->setObjectName(QStringLiteral("lblNumber"));
    _lblNumber->setStyleName(QStringLiteral("historyDetail"));
    _lblNumber->setPercentWidth(100);
    _lblDate->setObjectName(QStringLiteral("lblDate"));
    _lblDate->setStyleName(QStringLiteral("historyDate"));
    _btnInfo->setObjectName(QStringLiteral("btnInfo"));
    _btnInfo->setStyleName(QStringLiteral("iconButton"));
    _btnInfo->setIconSource(Icons::Dial_48);
    _btnInfo->setToolTip(resource("History_CallBack"));
    _btnInfo->setFixedSize(DesignMetrics::px(88), DesignMetrics::px(88));
    _btnInfo->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { callBack(); }, this);

    auto* texts = new QWidget;
    auto* column = new platform::VerticalLayout(texts);
    column->setGap(DesignMetrics::px(6));
    column->setMainAlign(platform::BoxLayout::Align::Center);
    column->addWidget(_lblName);
    column->addWidget(_lblNumber);
    // The text column takes the spare width, which keeps the date and the button at the right
    // edge.
    texts->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* row = new platform::HorizontalLayout;
    row->setPaddings(DesignMetrics::px(30), 0, DesignMetrics::px(16), 0);
    row->setGap(DesignMetrics::px(22));
    row->setCrossAlign(platform::BoxLayout::Align::Center);
    row->addWidget(_imgCallType);
    row->addWidget(texts);
    row->addWidget(_lblDate);
    row->addWidget(_btnInfo);
    setLayout(row);
}

// Gives null when the data holds no object or an object of another class, so callers must check
// the result before using it.
CallSummary* CallSummaryItemRenderer::call() const { return qobject_cast<CallSummary*>(data().value<QObject*>()); }

// Rows are reused, so both branches write the icon and all three texts; nothing of the previous
// record may stay behind. ShowInfoButton is a plain field, and a change to it shows only when this
// method runs next.
void CallSummaryItemRenderer::dataChanged() {
    CallSummary* c = call();
    _btnInfo->setVisible(ShowInfoButton);
    _btnInfo->setIncludeInLayout(ShowInfoButton);
    if (!c) {
        _imgCallType->setSource(QString());
        _lblName->setText(QString());
        _lblNumber->setText(QString());
        _lblDate->setText(QString());
        return;
    }
    const bool missed = c->IsMissedCall();
    // Missed is tested first and wins over the direction: the outbound and inbound icons are left
    // for calls that were not missed.
    _imgCallType->setSource(missed ? Icons::MissedCall_32 : c->IsOutgoing() ? Icons::Outbound_32 : Icons::Inbound_32);
    // Set in both cases, because the row may have shown a missed call before and would otherwise
    // keep the error style.
    _lblName->setStyleName(missed ? QStringLiteral("historyName error") : QStringLiteral("historyName"));
    // A caller without a name is shown by number; without either, as unknown.
    nameFormatter.FallbackString = c->DisplayNumber().isEmpty() ? resource("Unknown") : c->DisplayNumber();
    // The fallback has to be in place before format() runs, as it differs from record to record.
    _lblName->setText(nameFormatter.format(c->Name()));
    // Without a name the number already stands in the name label and is not repeated. With the
    // name empty and the number 204, the upper line reads 204 and the lower one is blank.
    _lblNumber->setText(c->Name().isEmpty() ? QString() : c->DisplayNumber());
    _lblDate->setText(dateFormatter.format(c->StartTime()));
}

// Does nothing on an empty row. Otherwise a contact is made for the call display, and the record's
// user id decides between dialling now and dialling after a lookup.
void CallSummaryItemRenderer::callBack() {
    CallSummary* c = call();
    if (!c) return;
    _callingBack = c;
    auto* contact = new ContactSummary(qApp);  // the call display keeps it for the call's life
    contact->setID(c->UserID());
    contact->setName(c->Name());
    _callContact = contact;
    if (!isUser(c)) {
        dial(c->StoreNumber(), contact);
        return;
    }
    contact->setType(DirectoryItemTypes::User);
    contact->setHasProfileImage(true);
    const WCF::Token token = WCF::Instance().GetUser(c->UserID(), QStringLiteral("Numbers"));
    if (!token) return;
    // The reply comes later, when the contact or the record may be gone. The guarded pointer turns
    // null with the contact, and the number is copied out of the record; the handlers use neither
    // the row nor the record.
    const QPointer<ContactSummary> shown(contact);
    const QString stored = c->StoreNumber();
    // The row may show another record by the time the reply comes: the reply dials on its own.
    token->addResponder({[shown, stored](const platform::net::ResultEvent& e) {
                             QString number;
                             // An exception while the reply is read is logged and leaves the
                             // number empty, so the call still goes out through the fallback
                             // below.
                             try {
                                 std::unique_ptr<User> user(User::FromJSON(e.result));
                                 if (user) number = user->PrimaryDevice();
                             } catch (const std::exception& ex) {
                                 LogHelper::error(QStringLiteral("CallSummaryItemRenderer.callBack: {0}"), ex.what());
                             }
                             // Covers three cases alike: a reply that could not be read, one
                             // without a user, and a user without a primary device.
                             if (number.isEmpty()) number = stored;
                             Telephony::MakeCall(number, shown);
                         },
                         [shown, stored](const platform::net::FaultEvent&) {
                             // A failed request does not stop the call; it goes to the number from
                             // the history.
                             LogHelper::info(QStringLiteral("Failed to get user. Ringing call history number instead."));
                             Telephony::MakeCall(stored, shown);
                         }});
}

void CallSummaryItemRenderer::dial(const QString& number, ContactSummary* contact) {
    _callingBack = nullptr;
    Telephony::MakeCall(number, contact);
}

void CallSummaryItemRenderer::openContactCard() {
    CallSummary* c = call();
    if (!c || !Main::exists()) return;
    Main& main = Main::Instance();
    // The contacts tab owns the contact and the contact owns its number, by Qt parentage, so both
    // outlive this row.
    auto* contact = new ContactSummary(main.tabContacts());
    contact->setName(c->Name().isEmpty() ? resource("Unknown") : c->Name());
    auto* number = new ContactNumber(contact);
    number->setNumber(c->StoreNumber());
    number->setDisplayNumber(c->DisplayNumber());
    contact->setNumbers({number});
    // Other parties get no id and no type; their card has just the name and the number from the
    // record.
    if (isUser(c)) {
        contact->setID(c->UserID());
        contact->setType(DirectoryItemTypes::User);
    }
    // Determined before the card is loaded, so it is still the tab the user tapped in. A selected
    // navigator of another class gives null here.
    NotificationViewNavigator* back =
        ReturnTab ? ReturnTab.data() : qobject_cast<NotificationViewNavigator*>(main.tabbedNavigator()->selectedNavigator());
    main.LoadTabView(main.tabContacts(), platform::ViewClass::of<ContactDetailsView>(), QVariant::fromValue(contact), 0, back);
}

void CallSummaryItemRenderer::mouseReleaseEvent(QMouseEvent* event) {
    // Read before the base class handles the release, which may end the down state. Letting go
    // outside the row cancels the tap.
    const bool tapped = event->button() == Qt::LeftButton && isDown() && rect().contains(event->position().toPoint());
    ItemRenderer::mouseReleaseEvent(event);
    if (tapped) openContactCard();
}

// The fill depends on isDown(), so a state change needs a repaint.
void CallSummaryItemRenderer::stateChanged(const QString&, const QString&) { update(); }

QSize CallSummaryItemRenderer::measure() const { return {DesignMetrics::px(300), DesignMetrics::px(ROW_HEIGHT)}; }

void CallSummaryItemRenderer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), isDown() ? styleColor(QStringLiteral("downColor"), QColor(0xE4EDF8))
                                : styleColor(QStringLiteral("contentBackgroundColor"), Qt::white));
    // Drawn after the fill, which would otherwise cover this one-pixel separator.
    p.fillRect(QRect(0, height() - 1, width(), 1), styleColor(QStringLiteral("borderColor"), QColor(0xE1E5EB)));
}
