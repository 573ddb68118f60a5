#pragma once

#include "platform/ui/ItemRenderer.h"

#include <QPointer>

class CollapsingLabel;
class ContactIcon;
class ContactSummary;
class NotificationViewNavigator;
namespace platform {
class BitmapImage;
class Button;
class Label;
} // namespace platform

// The row of one contact in the favourites, the contact list and the search results: picture and
// presence lamp, name, presence text, favourite mark and dial button. The dial button hands
// "call" to the list; a tap on the row opens the contact card on the contacts tab, or, while the
// softphone waits for a transfer target, uses the contact as that target. The row itself sends
// no request and places no call of its own choosing.
class ContactRenderer : public platform::ItemRenderer {
    Q_OBJECT
public:
    static constexpr int MIN_ROW_HEIGHT = 122;
    static inline const QString STYLE_FAVOURITE = QStringLiteral("favouritesItem");
    static inline const QString STYLE_OTHER = QStringLiteral("gridItem");

    explicit ContactRenderer(QWidget* parent = nullptr);

    // Show the favourite mark on favourites (true unless the list says otherwise).
    bool HighlightFavourites = true;
    // The tab the contact card returns to; null: the tab selected at the tap.
    QPointer<NotificationViewNavigator> ReturnTab;

    // The contact shown, or null when the item is not a contact.
    ContactSummary* contact() const { return _contact; }
    static QString getDialIcon(const ContactSummary* contact);
    static bool canDial(const ContactSummary* contact);
    // The presence text of a contact: name and detail on two lines, or whichever is set.
    static QString presenceText(const ContactSummary* contact);

    ContactIcon* imgProfilePic() const { return _imgProfilePic; }
    CollapsingLabel* lblName() const { return _lblName; }
    platform::Label* lblMessage() const { return _lblMessage; }
    platform::BitmapImage* imgFavourite() const { return _imgFavourite; }
    platform::Button* btnDial() const { return _btnDial; }

protected:
    void dataChanged() override;
    QSize measure() const override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void raiseCommand(const QString& command);
    void onTap();

    QPointer<ContactSummary> _contact;
    ContactIcon* _imgProfilePic;
    CollapsingLabel* _lblName;
    platform::Label* _lblMessage;
    platform::BitmapImage* _imgFavourite;
    platform::Button* _btnDial;
};
