#pragma once

#include "platform/ui/UIComponent.h"

#include <QPointer>

#include "dto/ContactSummary.h"

namespace platform {
class Image;
class RectGraphic;
} // namespace platform

// The round picture of a person or directory entry with its presence lamp. Users and business
// units show their server picture (through WcfImageCache, in the size class that suits the
// icon's width) clipped to a circle, with a lamp in their status colour; an address-book entry
// shows its own picture, or the grey phone; every other kind shows a status picture of the icon
// set. Icons are recycled in list rows: setting a contact only marks the icon, and the picture
// is drawn once at the next display update; a picture that arrives for an entry the icon no
// longer shows is dropped, and one that fails to load falls back to a picture of the set.
class ContactIcon : public platform::UIComponent {
    Q_OBJECT
public:
    explicit ContactIcon(QWidget* parent = nullptr);

    ContactSummary* Contact() const { return _contact; }
    void setContact(ContactSummary* contact);  // not owned
    void invalidateIcon();
    bool showStatusIcon() const { return _showStatusIcon; }
    void setShowStatusIcon(bool show);

    // The picture size asked of the server: 90, 180 or 320.
    int iconSize() const { return _iconSize; }
    static int sizeClassForWidth(double designWidth);
    static QColor lampColour(int status);
    static QString statusPicture(int type, int status);
    static QString profileImagePath(const QString& id, int sizeClass);

    platform::Image* imgIcon() const { return _imgIcon; }
    platform::RectGraphic* statusLamp() const { return _statusLamp; }
    bool isMasked() const { return _masked; }
    bool isDirty() const { return _dirty; }
    int redraws() const { return _redraws; }

protected:
    void updateDisplayList(int width, int height) override;

private:
    void redraw();
    void drawLamp();
    void applyMask();
    void fallBack();

    QPointer<ContactSummary> _contact;
    QString _id;
    int _status = 0;
    bool _showStatusIcon = true;
    int _iconSize = 90;
    bool _dirty = false;
    bool _masked = false;
    int _redraws = 0;
    platform::Image* _imgIcon;
    platform::RectGraphic* _statusLamp;
};
