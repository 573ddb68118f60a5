/*
 * Drives a popup through its four states. open() and close() do the immediate part and queue
 * completeOpen() and completeClose() for the rest; each of those first checks that the state is
 * still the one it was queued for. A close() made before the opening has finished therefore
 * cancels it, and no open event is raised. The stage listeners live from open() to close(), and
 * the mask goes to the stage together with the popup.
 */
#include "platform/ui/PopUp.h"

#include "platform/logging/Log.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/KeyboardEvent.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/PopUpEvent.h"
#include "platform/ui/Stage.h"

#include <QMouseEvent>
#include <QPainter>

namespace platform {

namespace {

// Lies between a modal popup and the content, taking the taps meant for the content.
class ModalMask : public QWidget {
public:
    ModalMask(const QColor& color, QWidget* parent = nullptr) : QWidget(parent), _color(color) {}

protected:
    void paintEvent(QPaintEvent*) override {
        // With modalTransparency at its default of 0 nothing is painted, but the mask still takes
        // the presses.
        if (_color.alpha() == 0) return;
        QPainter(this).fillRect(rect(), _color);
    }
    // An ignored mouse event would travel on to the parent widget; accepting it ends it here.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }

private:
    QColor _color;
};

} // namespace

PopUp::PopUp(QWidget* parent) : SkinnableContainer(parent) { hide(); }

PopUp::~PopUp() {
    // The stage may be destroyed before the popup; the QPointer is then null.
    if (_stage) _stage->removePopUp(this);
}

QString PopUp::getCurrentSkinState() const {
    if (_state == State::Closed) return QStringLiteral("closed");
    return isEnabled() ? QStringLiteral("normal") : QStringLiteral("disabled");
}

QRect PopUp::ownerRect() const {
    if (!_owner || !_stage) return {};
    return QRect(_owner->mapTo(_stage.data(), QPoint(0, 0)), _owner->size());
}

void PopUp::setCloseOnTap(TapClose mode, QWidget* region) {
    _tapClose = mode;
    _tapRegion = region;
}

void PopUp::open(QWidget* owner, bool modal) {
    // A popup that is still closing is refused too, not only an open one.
    if (_state != State::Closed) return;
    Stage* stage = owner ? Stage::of(owner) : nullptr;
    if (!stage) {
        logging::Log::getLogger(QStringLiteral("platform.ui"))
            .info(QStringLiteral("PopUp.open: no owner on a stage - nothing shown"));
        return;
    }
    _owner = owner;
    _stage = stage;
    _modal = modal;
    _state = State::Opening;
    if (modal) {
        QColor c = styleColor(QStringLiteral("modalTransparencyColor"), Qt::black);
        // The style may hold any number: 0.4 gives an alpha of 102 out of 255, while 1.5 is cut to
        // fully opaque.
        c.setAlphaF(static_cast<float>(std::clamp(styleNumber(QStringLiteral("modalTransparency"), 0), 0.0, 1.0)));
        _mask = new ModalMask(c);
        _mask->setObjectName(QStringLiteral("modalMask"));
    }
    initialize();
    // Qt sets WA_Resized once a widget has been given a size, so a size chosen by the caller is
    // kept.
    if (!testAttribute(Qt::WA_Resized)) resize(sizeHint());
    stage->addPopUp(this, _mask);
    invalidateSkinState();
    listenToStage();
    callLater(this, [this] { completeOpen(); });
}

void PopUp::completeOpen() {
    if (_state != State::Opening) return;
    _state = State::Open;
    dispatchEvent(PopUpEvent(PopUpEvent::OPEN));
}

void PopUp::close(bool commit, const QVariant& data) {
    if (_state == State::Closed || _state == State::Closing) return;
    _state = State::Closing;
    _commit = commit;
    _closeData = data;
    // Listening stops now rather than on completion, so taps and keys during the closing turn no
    // longer reach this popup.
    stopListeningToStage();
    callLater(this, [this] { completeClose(); });
}

void PopUp::completeClose() {
    if (_state != State::Closing) return;
    _state = State::Closed;
    hide();
    if (_stage) _stage->removePopUp(this);
    _mask = nullptr;  // the stage deletes it
    invalidateSkinState();
    // The state is already Closed here, so listeners see isOpen() as false. deleteLater() keeps
    // the popup alive until they have all returned.
    dispatchEvent(PopUpEvent(PopUpEvent::CLOSE, _commit, _closeData));
    if (_deleteOnClose) deleteLater();
}

void PopUp::listenToStage() {
    if (!_stage) return;
    _keyListener = _stage->addEventListener(
        KeyboardEvent::KEY_DOWN,
        [this](Event& e) {
            auto& key = static_cast<KeyboardEvent&>(e);
            if (!key.isBackKey() || !_closeOnBack || _state == State::Closing || !_stage) return;
            if (_stage->topPopUp() != this) return;
            key.preventDefault();
            key.stopImmediatePropagation();
            close(false);
        },
        this);
    _tapListener = _stage->addEventListener(
        MouseEvent::CLICK,
        [this](Event& e) {
            if (_tapClose == TapClose::Never || _state == State::Closing) return;
            if (_tapClose == TapClose::Outside) {
                // The popup stands in for a region that was never given or has since been deleted.
                // A tap without a target counts as outside.
                QWidget* region = _tapRegion ? _tapRegion.data() : this;
                QWidget* target = static_cast<MouseEvent&>(e).target();
                if (target && (target == region || region->isAncestorOf(target))) return;
            }
            close(false);
        },
        this);
}

void PopUp::stopListeningToStage() {
    if (!_stage) return;
    if (_keyListener) _stage->removeEventListener(_keyListener);
    if (_tapListener) _stage->removeEventListener(_tapListener);
    _keyListener = _tapListener = 0;
}

} // namespace platform
