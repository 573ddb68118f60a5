/*
 * Shows one contact as a row of a list and turns taps into a command for the list, a transfer
 * target or a move to the contact card. The constructor builds the child widgets once, with the
 * optional ones hidden, and dataChanged fills them again from the item each time the row is given
 * other data. What a tap does is decided at the tap: the pending transfer is read from the
 * softphone then and is not kept in the row. The row's height leaves room for the longest text it
 * can show, not for the contact at hand.
 */
#include "ContactRenderer.h"

#include "ISIPCallHandler.h"
#include "ISoftphone.h"
#include "Main.h"
#include "components/CollapsingLabel.h"
#include "components/ContactIcon.h"
#include "components/Icons.h"
#include "components/ListItemCommandEvent.h"
#include "dto/ContactSummary.h"
#include "enums/ViewTransitionTypes.h"
#include "events/TransferStates.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/VerticalLayout.h"
#include "views/ContactDetailsView.h"
#include "views/NotificationViewNavigator.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

using platform::DesignMetrics;

namespace {
// Sizes in design pixels; each goes through DesignMetrics::px before it reaches a widget or a
// painter.
constexpr int kIconSize = 90;
constexpr int kDialSize = 84;
constexpr int kStarSize = 28;
constexpr int kTextGap = 4;
constexpr int kRowPadding = 16;  // above and below the row's content

// The pending transfer of the softphone's call handler; none while there is no handler.
int pendingTransfer() {
    ISoftphone* softphone = ISoftphone::Instance();
    ISIPCallHandler* handler = softphone ? softphone->SIPHandler() : nullptr;
    return handler ? handler->TransferState() : TransferStates::None;
}

// With no softphone or no call handler the answer is true, so the dial button still appears; the
// softphone's own setting counts once a handler exists.
bool dialingEnabled() {
    ISoftphone* softphone = ISoftphone::Instance();
    if (!softphone || !softphone->SIPHandler()) return true;
    return softphone->enableDialing();
}
} // namespace

ContactRenderer::ContactRenderer(QWidget* parent)
    : ItemRenderer(parent), _imgProfilePic(new ContactIcon), _lblName(new CollapsingLabel), _lblMessage(new platform::Label),
      _imgFavourite(new platform::BitmapImage), _btnDial(new platform::Button) {
    setObjectName(QStringLiteral("ContactRenderer"));
    setStyleName(STYLE_OTHER);
    _imgProfilePic->setObjectName(QStringLiteral("imgProfilePic"));
    _imgProfilePic->setFixedSize(DesignMetrics::px(kIconSize), DesignMetrics::px(kIconSize));
    _lblName->setObjectName(QStringLiteral("lblName"));
    _lblName->setStyleName(QStringLiteral("contactRowName"));
    _lblName->setPercentWidth(100);
    _lblMessage->setObjectName(QStringLiteral("lblMessage"));
    _lblMessage->setStyleName(QStringLiteral("contactRowMessage"));
    _lblMessage->setMaxDisplayedLines(2);
    _lblMessage->setPercentWidth(100);
    _lblMessage->setVisible(false);
    _lblMessage->setIncludeInLayout(false);
    _imgFavourite->setObjectName(QStringLiteral("imgFavourite"));
    _imgFavourite->setSource(Icons::Star_Solid_18);
    _imgFavourite->setFixedSize(DesignMetrics::px(kStarSize), DesignMetrics::px(kStarSize));
    _imgFavourite->setVisible(false);
    _imgFavourite->setIncludeInLayout(false);
    _btnDial->setObjectName(QStringLiteral("btnDial"));
    _btnDial->setIconSource(Icons::Dial_64_Grey);
    _btnDial->setFixedSize(DesignMetrics::px(kDialSize), DesignMetrics::px(kDialSize));
    _btnDial->setStyle(QStringLiteral("chromeColor"), QColor(0, 0, 0, 0));
    for (const char* side : {"paddingLeft", "paddingTop", "paddingRight", "paddingBottom"})
        _btnDial->setStyle(QString::fromLatin1(side), 10);
    // A tap on the dial button, grey or not, is never a tap on the row.
    _btnDial->setAttribute(Qt::WA_NoMousePropagation);
    // Disabled and hidden until dataChanged has a contact to judge by.
    _btnDial->setEnabled(false);
    _btnDial->setVisible(false);
    _btnDial->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event& e) {
        e.stopImmediatePropagation();
        raiseCommand(QStringLiteral("call"));
    }, this);

    auto* text = new platform::VerticalLayout;
    text->setGap(DesignMetrics::px(kTextGap));
    text->setMainAlign(platform::BoxLayout::Align::Center);
    text->addWidget(_lblName);
    text->addWidget(_lblMessage);
    auto* textBox = new QWidget;
    // A press on the name or the presence text falls through to the row, whose mouseReleaseEvent
    // decides whether it was a tap.
    textBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    textBox->setLayout(text);
    textBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* row = new platform::HorizontalLayout;
    row->setPaddings(DesignMetrics::px(24), DesignMetrics::px(kRowPadding), DesignMetrics::px(16), DesignMetrics::px(kRowPadding));
    row->setGap(DesignMetrics::px(20));
    row->setCrossAlign(platform::BoxLayout::Align::Center);
    row->addWidget(_imgProfilePic);
    row->addWidget(textBox);
    row->addWidget(_imgFavourite);
    row->addWidget(_btnDial);
    // The child widgets were made without a parent; installing the layout makes the row own them,
    // so they are deleted with it.
    setLayout(row);
}

void ContactRenderer::dataChanged() {
    // An item that is not a ContactSummary gives null here, and each step below then shows the
    // empty state. The member is a QPointer, so a contact deleted while the row still shows it
    // reads as null at the next tap.
    _contact = qobject_cast<ContactSummary*>(data().value<QObject*>());
    ContactSummary* contact = _contact;
    // Cleared first, so that a recycled row draws the picture again even for the same person.
    _imgProfilePic->invalidateIcon();
    if (contact) _imgProfilePic->setContact(contact);
    const bool favourite = contact && contact->IsInFavourites();
    setStyleName(favourite ? STYLE_FAVOURITE : STYLE_OTHER);
    // The style follows the contact alone, the star needs the list's consent as well: with
    // HighlightFavourites false a favourite keeps its style but has no star.
    const bool markShown = HighlightFavourites && favourite;
    _imgFavourite->setVisible(markShown);
    _imgFavourite->setIncludeInLayout(markShown);
    // Shown and enabled are separate questions: a contact without numbers still gets the button,
    // but grey and disabled.
    const bool dialShown = contact && dialingEnabled();
    _btnDial->setVisible(dialShown);
    _btnDial->setIncludeInLayout(dialShown);
    _lblName->setText(contact ? contact->Name() : QString());
    const QString message = presenceText(contact);
    _lblMessage->setText(message);
    _lblMessage->setVisible(!message.isEmpty());
    _lblMessage->setIncludeInLayout(!message.isEmpty());
    _btnDial->setIconSource(getDialIcon(contact));
    _btnDial->setEnabled(canDial(contact));
    update();
}

bool ContactRenderer::canDial(const ContactSummary* contact) { return contact && !contact->Numbers().isEmpty(); }

QString ContactRenderer::getDialIcon(const ContactSummary* contact) {
    return canDial(contact) ? Icons::Dial_64 : Icons::Dial_64_Grey;
}

// Name "Away" with detail "Lunch" gives two lines, which is the most the label displays; with only
// one of them set the text is that one, without a line break.
QString ContactRenderer::presenceText(const ContactSummary* contact) {
    if (!contact) return {};
    const QString name = contact->PresenceName();
    const QString detail = contact->PresenceDetail();
    if (name.isEmpty()) return detail;
    if (detail.isEmpty()) return name;
    return name + QLatin1Char('\n') + detail;
}

void ContactRenderer::raiseCommand(const QString& command) {
    // The event lives on the stack and carries the item and its index, so the list can tell which
    // row asked. A row without an owner drops the command.
    ListItemCommandEvent event(command, true, false, data(), itemIndex());
    if (platform::UIComponent* list = owner()) list->dispatchEvent(event);
}

void ContactRenderer::mouseReleaseEvent(QMouseEvent* event) {
    // Judged before the base class handles the release, because that call may change the pressed
    // state that isDown reports.
    const bool tapped = event->button() == Qt::LeftButton && isDown() && rect().contains(event->position().toPoint());
    ItemRenderer::mouseReleaseEvent(event);
    if (tapped) platform::guarded("ContactRenderer.onTap", [this] { onTap(); });
}

void ContactRenderer::onTap() {
    const int transfer = pendingTransfer();
    if (transfer == TransferStates::AwaitingBlindTransfer || transfer == TransferStates::AwaitingAnnouncedTransfer) {
        ContactNumber* number = _contact ? _contact->PrimaryNumber() : nullptr;
        if (!number) {
            if (Main::exists())
                Main::Instance().Alert(platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("NothingToDial")));
            return;
        }
        if (transfer == TransferStates::AwaitingBlindTransfer) {
            // Softphone and handler both exist here: a state other than None can only have come
            // from a handler in pendingTransfer.
            ISoftphone::Instance()->SIPHandler()->completeTransfer(number->Number());
        } else {
            // The enquiry call to the target, which the call screen later joins with the held call.
            _contact->Call();
        }
        return;
    }
    if (!Main::exists()) return;
    Main& main = Main::Instance();
    // A null ReturnTab makes LoadTabView take the tab selected at this moment as the one to return
    // to.
    main.LoadTabView(main.tabContacts(), platform::ViewClass::of<ContactDetailsView>(), data(), ViewTransitionTypes::None,
                     ReturnTab.data());
}

QSize ContactRenderer::measure() const {
    QSize size = ItemRenderer::measure();
    // A list gives every row the height its first row measures, so each row has room for the
    // name and a presence text of two lines, whatever its own contact shows.
    const int text = QFontMetrics(_lblName->styleFont()).height() + DesignMetrics::px(kTextGap) +
                     2 * QFontMetrics(_lblMessage->styleFont()).lineSpacing();
    // At a scale of 1, a name 30 high with message lines of 24 needs 30 + 4 + 48 = 82, plus 32 of
    // padding = 114, so the minimum of 122 wins. With 36 and 28 the sum is 128 and the row grows.
    size.setHeight(std::max({size.height(), DesignMetrics::px(MIN_ROW_HEIGHT), 2 * DesignMetrics::px(kRowPadding) + text}));
    return size;
}

void ContactRenderer::paintEvent(QPaintEvent* event) {
    ItemRenderer::paintEvent(event);
    // A hairline between the rows.
    QPainter p(this);
    // At small scales one design pixel may round to nothing; the line stays at least one pixel
    // thick.
    const int line = std::max(1, DesignMetrics::px(1));
    p.fillRect(QRect(0, height() - line, width(), line), styleColor(QStringLiteral("borderColor"), QColor(0xE1E5EB)));
}
