/*
 * Shows a message that scrolls when its box is lower than the text. The viewport keeps the label
 * at its full text height and shifts it up by the scroll position, while an overlay as large as
 * the scroller paints the fades. Each change of scroll position moves the label and repaints the
 * overlay; each new size lays out the scroller first and then the overlay.
 */
#include "components/PopUpMessage.h"

#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Label.h"
#include "platform/ui/Viewport.h"

#include <QLinearGradient>
#include <QPainter>
#include <cmath>

using platform::DesignMetrics;

namespace {

// Holds the text at its full height and moves it as the scroller asks.
class MessageViewport : public platform::Viewport {
public:
    explicit MessageViewport(platform::Label* label) : _label(label) {
        label->setParent(this);
        // setParent() hides a widget, so it has to be shown again.
        label->show();
        connect(label, &platform::Label::textChanged, this, [this] {
            place();
            Q_EMIT contentHeightChanged();
        });
    }
    int contentHeight() const override { return _label->heightForWidth(width()); }

protected:
    void scrollPositionChanged() override { place(); }
    void updateDisplayList(int, int) override {
        // A taller box may leave the text scrolled past its end.
        const double end = maxVerticalScrollPosition();
        if (verticalScrollPosition() > end) setVerticalScrollPosition(end);
        place();
    }

private:
    void place() {
        const int offset = static_cast<int>(std::lround(verticalScrollPosition()));
        // Scrolled by 30 in a box 200 high, a text of 500 lies at -30 with height 500; a shorter
        // text gets the full 200.
        _label->setGeometry(0, -offset, width(), std::max(height(), contentHeight()));
    }
    platform::Label* _label;
};

// Fades the text out towards an edge beyond which more of it lies, so a cut message reads as one
// that scrolls rather than as one that ends mid-line.
class EdgeFade : public QWidget {
public:
    explicit EdgeFade(PopUpMessage* message) : QWidget(message), _message(message) {
        // The overlay covers the whole message, so presses must pass through it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const int end = _message->maxScrollPosition();
        if (end <= 0) return;
        QColor box = Qt::white;
        // The fade has to match what lies behind the text: the nearest ancestor with an opaque
        // background, or white.
        for (const QWidget* w = _message->parentWidget(); w; w = w->parentWidget()) {
            const auto* c = qobject_cast<const platform::UIComponent*>(w);
            const QColor bg = c ? c->declaredBackground() : QColor();
            if (bg.isValid() && bg.alpha() == 255) {
                box = bg;
                break;
            }
        }
        QColor clear = box;
        clear.setAlpha(0);
        // At most a third of the height each, so the middle third stays clear of both fades.
        const int depth = std::min(DesignMetrics::px(48), height() / 3);
        QPainter p(this);
        const double at = _message->scrollPosition();
        // The text is placed at whole pixels, so a rest under half a pixel does not count as more
        // text.
        if (at < end - 0.5) {
            QLinearGradient g(0, height() - depth, 0, height());
            g.setColorAt(0, clear);
            g.setColorAt(1, box);
            p.fillRect(QRect(0, height() - depth, width(), depth), g);
        }
        if (at > 0.5) {
            QLinearGradient g(0, 0, 0, depth);
            g.setColorAt(0, box);
            g.setColorAt(1, clear);
            p.fillRect(QRect(0, 0, width(), depth), g);
        }
    }

private:
    PopUpMessage* _message;
};

} // namespace

PopUpMessage::PopUpMessage(platform::Label* label, QWidget* parent) : Scroller(parent), _label(label) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* viewport = new MessageViewport(label);
    setViewport(viewport);
    _fade = new EdgeFade(this);
    connect(viewport, &platform::Viewport::verticalScrollPositionChanged, _fade, [this] { _fade->update(); });
}

int PopUpMessage::heightForWidth(int width) const {
    // An empty message asks for no height, whatever the label would answer.
    if (_label->text().isEmpty()) return 0;
    return _label->heightForWidth(width);
}

int PopUpMessage::maxScrollPosition() const { return viewport() ? viewport()->maxVerticalScrollPosition() : 0; }

double PopUpMessage::scrollPosition() const { return viewport() ? viewport()->verticalScrollPosition() : 0; }

void PopUpMessage::updateDisplayList(int width, int height) {
    Scroller::updateDisplayList(width, height);
    _fade->setGeometry(0, 0, width, height);
    // Above the viewport, or the text would cover the fades.
    _fade->raise();
    _fade->update();
}
