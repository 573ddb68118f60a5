#pragma once

#include "platform/ui/UIComponent.h"

#include <QColor>

class QMouseEvent;

namespace platform {
class Label;
} // namespace platform

// A full-width coloured strip at the top of a screen with one line or two of text in it, tapped
// as a whole: the skeleton of the call banner and the error notification. The strip draws its
// fill and bottom rule from its style ("backgroundColor", "borderColor", falling back to the
// colours it was made with), lays the label out with side padding, and hands a release inside it
// to tapped(); the label and its box never take a press for themselves.
class NotificationStrip : public platform::UIComponent {
    Q_OBJECT
public:
    platform::UIComponent* container() const { return _container; }
    platform::Label* label() const { return _label; }

protected:
    struct Look {
        QColor background;
        QColor border;
    };
    NotificationStrip(const QString& name, const QString& labelName, const QString& textStyle, Look look,
                      QWidget* parent);

    // A release of the left button inside the strip.
    virtual void tapped(QMouseEvent* event) = 0;

    void updateDisplayList(int width, int height) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    platform::UIComponent* _container;
    platform::Label* _label;
    Look _look;
};
