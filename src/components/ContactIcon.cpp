/*
 * Shows a contact as a picture with a status lamp, in two steps. The setters store what changed,
 * set _dirty and ask for a display update; updateDisplayList then derives the size class from the
 * width and calls redraw if the icon is dirty. redraw picks the source by the contact's type and
 * sets _masked before applyMask, which reads it. A load error comes back later through fallBack,
 * which judges by the contact held at that moment.
 */
#include "components/ContactIcon.h"

#include "WcfImageCache.h"
#include "components/Icons.h"
#include "dto/ContactSummary.h"
#include "enums/DirectoryItemTypes.h"
#include "logging/LogHelper.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectGraphic.h"
#include "skins/ProfileImageSkin.h"

#include <cmath>

using namespace platform;

namespace {
// Compared with the plain int from ContactSummary::Status(), so the numbers have to keep their
// values.
enum Status { Unknown = 0, Free = 1, Busy = 2, DND = 3, WrapUp = 4 };
}

ContactIcon::ContactIcon(QWidget* parent) : UIComponent(parent), _imgIcon(new Image(this)), _statusLamp(new RectGraphic(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _imgIcon->setObjectName(QStringLiteral("imgIcon"));
    _imgIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    // While there is no picture, or it is still on its way, the person's placeholder shows.
    _imgIcon->setSkin(new ProfileImageSkin);
    _imgIcon->setScaleMode(QStringLiteral("zoom"));
    _imgIcon->setContentLoader([](const QString& source) { return WcfImageCache::Instance().load(source); });
    _statusLamp->setObjectName(QStringLiteral("statusLamp"));
    _statusLamp->setEllipse(true);
    _statusLamp->setStrokeColor(QColor(0xFFFFFF));
    _statusLamp->setStrokeWeight(2.5);
    _statusLamp->hide();
    // A server picture that fails, or decodes to nothing, gives way to a picture of the set.
    _imgIcon->addEventListener(Image::IO_ERROR, [this](Event&) { fallBack(); }, this);
}

// A limit belongs to the larger class, in design pixels: 179 gives 90, 180 gives 180, 319 gives
// 180 and 320 gives 320.
int ContactIcon::sizeClassForWidth(double designWidth) {
    if (designWidth < 180) return 90;
    if (designWidth < 320) return 180;
    return 320;
}

QColor ContactIcon::lampColour(int status) {
    switch (status) {
    case Free: return QColor(0x3FAC49);
    case Busy: return QColor(0xED1C24);
    case DND: return QColor(0x00A1E0);
    case WrapUp: return QColor(0xF8CA00);
    default: return QColor(0xCCCDCE);
    }
}

QString ContactIcon::statusPicture(int type, int status) {
    switch (status) {
    case Free: return Icons::Extension_Free;
    case Busy: return Icons::Extension_Busy;
    case DND: return Icons::Extension_DND;
    case WrapUp: return Icons::Extension_Wrap;
    default: return type == DirectoryItemTypes::Contact ? Icons::Contact_Unknown : Icons::Extension_Unknown;
    }
}

// Id "AB12" in class 180 gives "user/ab12/profileimage?size=180&base64=true"; ids that differ only
// in case ask for the same picture.
QString ContactIcon::profileImagePath(const QString& id, int sizeClass) {
    return QStringLiteral("user/%1/profileimage?size=%2&base64=true").arg(id.toLower()).arg(sizeClass);
}

void ContactIcon::setContact(ContactSummary* contact) {
    try {
        // Id and status are compared with copies taken when the contact was stored, so a status
        // that changed inside the same object is noticed when it is set again. _contact turns null
        // when its object is destroyed, and the next contact then counts as a change.
        if (!contact || !_contact || contact->ID() != _id || contact->Status() != _status) {
            _dirty = true;
            _contact = contact;
            _id = contact ? contact->ID() : QString();
            _status = contact ? contact->Status() : 0;
            invalidateDisplayList();
        }
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("ContactIcon.Contact:  exception {0}, {1}"), e.what(), "no stack trace");
    }
}

// Empties the picture at once instead of at the next display update, and lifts the clip with it.
void ContactIcon::invalidateIcon() {
    setContact(nullptr);
    _imgIcon->clear();
    _masked = false;
    applyMask();
}

void ContactIcon::setShowStatusIcon(bool show) {
    if (show == _showStatusIcon) return;
    _showStatusIcon = show;
    _dirty = true;
    invalidateDisplayList();
}

void ContactIcon::updateDisplayList(int width, int height) {
    _imgIcon->setGeometry(0, 0, width, height);
    try {
        const int size = sizeClassForWidth(DesignMetrics::toDesign(width));
        // The class is part of the picture's path, so growing from 170 to 200 design pixels, class
        // 90 to 180, needs another picture.
        if (size != _iconSize) {
            _iconSize = size;
            _dirty = true;
        }
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("ContactIcon.commitProperties:  exception {0}, {1}"), e.what(), "no stack trace");
    }
    // Without a width the mark stays set, so drawing waits for a real size.
    if (!_dirty || width <= 0) return;
    // Cleared first, so that a redraw that throws is not repeated at each later update.
    _dirty = false;
    try {
        redraw();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("ContactIcon.updateDisplayList:  exception {0}, {1}"), e.what(), "no stack trace");
        _imgIcon->clear();
    }
}

void ContactIcon::applyMask() {
    BitmapImage* display = _imgIcon->imageDisplay();
    if (!display) return;
    if (!_masked) {
        display->setClipPath(QPainterPath());
        return;
    }
    // Half the icon's width, cut to a whole number, around (radius, radius).
    const int radius = DesignMetrics::px(std::floor(DesignMetrics::toDesign(width()) / 2));
    // A design width of 181 gives 90.5, cut to 90: a circle around (90, 90), 180 design pixels
    // across.
    QPainterPath circle;
    circle.addEllipse(QPointF(radius, radius), radius, radius);
    display->setClipPath(circle);
}

void ContactIcon::redraw() {
    ++_redraws;
    if (!_contact) {
        _imgIcon->clear();
        return;
    }
    const int type = _contact->Type();
    if (type == DirectoryItemTypes::User || type == DirectoryItemTypes::BusinessUnit) {
        if (_contact->HasProfileImage() && !_contact->ID().isEmpty())
            _imgIcon->setSource(profileImagePath(_contact->ID(), _iconSize));
        else
            _imgIcon->clear();
        _masked = true;
        applyMask();
        if (_showStatusIcon) {
            drawLamp();
        } else {
            _statusLamp->hide();
        }
        return;
    }
    _statusLamp->hide();
    if (type == DirectoryItemTypes::MobileDeviceContact) {
        const QImage own = _contact->MobileImage();
        // Only the entry's own picture is cut to the circle; the grey phone shows whole.
        _masked = !own.isNull();
        if (own.isNull())
            _imgIcon->setSource(Icons::Mobile_Grey);
        else
            _imgIcon->setBitmap(own);
        applyMask();
        return;
    }
    _masked = false;
    applyMask();
    _imgIcon->setSource(statusPicture(type, _contact->Status()));
}

void ContactIcon::drawLamp() {
    // Class 90 gives 11, raised to 15, so the centre is 76 and the lamp spans 61 to 91. Class 320
    // gives 40, centre 281, span 241 to 321.
    const int radius = std::max(_iconSize / 8, 15);
    const int centre = _iconSize - radius + 1;
    _statusLamp->setFillColor(lampColour(_contact->Status()));
    _statusLamp->setGeometry(DesignMetrics::px(centre - radius), DesignMetrics::px(centre - radius),
                             DesignMetrics::px(2 * radius), DesignMetrics::px(2 * radius));
    _statusLamp->show();
    _statusLamp->raise();
}

void ContactIcon::fallBack() {
    // The contact may have been taken away or destroyed before the error arrives.
    if (!_contact) return;
    const int type = _contact->Type();
    if (type != DirectoryItemTypes::User && type != DirectoryItemTypes::BusinessUnit) return;
    // The person's placeholder in the size class, inside the same circle.
    const QString placeholder = _iconSize <= 90 ? Icons::ProfilePlaceholder_90
                                : _iconSize <= 180 ? Icons::ProfilePlaceholder_180
                                                   : Icons::ProfilePlaceholder_320;
    _imgIcon->setSource(placeholder);
}
