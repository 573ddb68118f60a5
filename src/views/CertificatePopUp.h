#pragma once

#include "platform/ui/PopUp.h"
#include "platform/ui/Stage.h"

#include <QPointer>

namespace platform {
class Button;
class Label;
class View;
} // namespace platform

// What the two certificate prompts have in common: a title and a message, a default button and
// Cancel, opened over the screen shown at 80% of its width, at most 95% of its height, closed by
// the Back key or a tap outside. A prompt adds its own parts, measures and places them.
class CertificatePopUp : public platform::PopUp {
    Q_OBJECT
public:
    void close();

protected:
    CertificatePopUp(const QString& objectName, const char* titleKey, const char* messageKey, const QString& defaultName,
                     const char* defaultKey, QWidget* parent);

    // Opens over the screen shown, sized by measuredHeight; false (nothing opened) without one.
    bool openOverActiveView();
    // The popup's height for width: its paddings and contentHeight, within the screen's limit.
    int measuredHeight(int width) const;
    // What the parts inside the paddings need at inner width.
    virtual int contentHeight(int innerWidth) const = 0;
    // Where the popup goes over the screen, for its size.
    virtual QRect placement(const QSize& size, const QSize& screen) const = 0;

    QPointer<platform::View> activeView;
    platform::Label* _lblTitle;
    platform::Label* _lblMessage;
    platform::Button* _btnDefault;
    platform::Button* _btnCancel;

private:
    void layOut();
};
