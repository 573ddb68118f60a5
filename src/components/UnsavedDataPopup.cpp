/*
 * Asks whether to save, discard or cancel, in a modal box over the active view. show() sets the
 * text, opens the popup, sizes it and registers key and tap listeners on the stage; a deferred
 * center() then limits the height, places the box and arms closing by a tap elsewhere. The answers
 * are plain labels that onStageTap() recognises by pointer, and save and discard are reported as
 * events after closing. stopListening() undoes the stage registration on the ways out.
 */
#include "components/UnsavedDataPopup.h"

#include "AppShell.h"
#include "logging/LogHelper.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/KeyboardEvent.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/PopUpEvent.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/Stage.h"
#include "platform/ui/View.h"
#include "skins/PopupSkin.h"
#include "components/PopUpLayout.h"
#include "components/PopUpMessage.h"

#include <QEvent>
#include <QLayout>

#include <exception>

using platform::DesignMetrics;

namespace {

constexpr int kPadding = 30;       // around the question
constexpr int kActionHeight = 90;  // each answer is a full-width row, easy to hit

QString text(const char* key) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
}

// The label gets no handler of its own: the stage listener compares the click's target with it, so
// it has to be able to receive the mouse.
platform::Label* actionLabel(const QString& caption, bool strong) {
    auto* label = new platform::Label(caption);
    // Labels let taps through by default; these answer them.
    label->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    label->setFixedHeight(DesignMetrics::px(kActionHeight));
    label->setStyle(QStringLiteral("textAlign"), QStringLiteral("center"));
    label->setStyle(QStringLiteral("color"), QColor(0x00A1E0));
    if (strong) label->setStyle(QStringLiteral("fontWeight"), QStringLiteral("bold"));
    return label;
}

} // namespace

UnsavedDataPopup::UnsavedDataPopup(QWidget* parent)
    : PopUp(parent), _lblMessage(new platform::Label), _messageArea(new PopUpMessage(_lblMessage)),
      _lblSave(actionLabel(text("UnsavedDataPopup_Save"), true)),
      _lblDiscard(actionLabel(text("UnsavedDataPopup_Discard"), false)),
      _lblCancel(actionLabel(text("UnsavedDataPopup_Cancel"), false)) {
    setStyleName(QStringLiteral("popup"));
    _lblSave->setObjectName(QStringLiteral("lblSave"));
    _lblDiscard->setObjectName(QStringLiteral("lblDiscard"));
    _lblCancel->setObjectName(QStringLiteral("lblCancel"));
    _lblMessage->setObjectName(QStringLiteral("lblMessage"));
    _lblMessage->setMaxDisplayedLines(0);
    _lblMessage->setStyle(QStringLiteral("textAlign"), QStringLiteral("center"));

    // The parts are placed by hand in layoutParts(), and a layout left on the group would compete
    // with it over their geometry.
    delete contentGroup()->layout();
    addElement(_messageArea);
    addElement(_lblSave);
    addElement(_lblDiscard);
    addElement(_lblCancel);
    contentGroup()->installEventFilter(this);

    // However the popup closes, it stops listening to the stage.
    addEventListener(platform::PopUpEvent::CLOSE, [this](platform::Event&) { stopListening(); }, this);
}

// The stage listeners are tied to this popup and die with it; the stage may already be going.
UnsavedDataPopup::~UnsavedDataPopup() = default;

platform::Skin* UnsavedDataPopup::createDefaultSkin() { return new PopupSkin; }

void UnsavedDataPopup::setMessage(const QString& message) {
    // An unchanged text emits no signal.
    if (message == _message) return;
    _message = message;
    _lblMessage->setText(message);
    Q_EMIT MessageChanged();
}

// Adds up the same distances that layoutParts() uses, so the two must change together. Without
// style paddings and at a scale of 1, a width of 600 leaves 540 for the question; if that needs
// 100, the result is 30 + 100 + 3 * 90 = 400. No padding is added below, because the last answer
// reaches the bottom edge.
int UnsavedDataPopup::heightForPopupWidth(int width) const {
    const int sides = DesignMetrics::px(styleNumber(QStringLiteral("paddingLeft"), 0)) +
                      DesignMetrics::px(styleNumber(QStringLiteral("paddingRight"), 0));
    const int ends = DesignMetrics::px(styleNumber(QStringLiteral("paddingTop"), 0)) +
                     DesignMetrics::px(styleNumber(QStringLiteral("paddingBottom"), 0));
    // Kept at 1 or more, so a very narrow view does not ask for the text's height at a negative
    // width.
    const int inner = std::max(1, width - sides - 2 * DesignMetrics::px(kPadding));
    return ends + DesignMetrics::px(kPadding) + PopUpLayout::partHeight(_messageArea, inner) + 3 * DesignMetrics::px(kActionHeight);
}

void UnsavedDataPopup::layoutParts() {
    const QRect area = contentGroup()->rect().adjusted(DesignMetrics::px(kPadding), DesignMetrics::px(kPadding),
                                                       -DesignMetrics::px(kPadding), 0);
    // The answers keep their full height at the bottom of the box; when the box is cut to the
    // screen, the question gives up the room and scrolls.
    PopUpLayout::place({_messageArea, _lblSave, _lblDiscard, _lblCancel}, area, 0, _messageArea);
}

bool UnsavedDataPopup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == contentGroup() && event->type() == QEvent::Resize) layoutParts();
    // The resize is only observed; the base class still decides whether the event is consumed.
    return PopUp::eventFilter(watched, event);
}

void UnsavedDataPopup::show(const QString& msg) {
    try {
        AppShell* shell = AppShell::current();
        _activeView = shell ? shell->activeView() : nullptr;
        if (!_activeView) {
            LogHelper::info(QStringLiteral("UnsavedDataPopup.show: no active view - nothing shown"));
            return;
        }
        // The text has to be in place before heightForPopupWidth() measures it further down.
        setMessage(msg);
        open(_activeView, true);
        platform::Stage* stage = popUpStage();
        // Returning here leaves no listeners behind, as none has been added yet.
        if (!isOpen() || !stage) return;
        // Four fifths of the view: a view 1000 wide gives a popup 800 wide. The height follows
        // from this width and is limited later in center().
        const int width = static_cast<int>(_activeView->width() * 0.8);
        resize(width, heightForPopupWidth(width));
        _keyListener = stage->addEventListener(
            platform::KeyboardEvent::KEY_DOWN, [this](platform::Event& e) { onStageKey(e); }, this);
        // The answers work at once; any other tap closes the popup only once center() has armed it.
        _tapListener = stage->addEventListener(
            platform::MouseEvent::CLICK, [this](platform::Event& e) { onStageTap(e); }, this);
        // Deferred so that a tap still being delivered while show() runs, such as the one that led
        // to it, finds the popup unarmed and does not close it.
        platform::callLater(this, [this] { center(); });
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("UnsavedDataPopup.show: exception - {0}"), e.what());
    }
}

void UnsavedDataPopup::center() {
    // The popup may have been closed, or its view may have gone, between show() and this deferred
    // call.
    if (!_activeView || !isOpen() || isClosing()) return;
    const int viewWidth = _activeView->width();
    const int viewHeight = _activeView->height();
    const int top = DesignMetrics::px(TOP_OFFSET);
    const int room = viewHeight - top;
    int h = height();
    // At most 95% of the room below the top offset is used: with 1000 available, a popup of 1200
    // is cut to 950, and the question loses the 250.
    if (h > 0.95 * room) h = static_cast<int>(0.95 * room);
    resize(width(), h);
    move((viewWidth - width()) / 2, (viewHeight - h) / 2 + top);
    _tapArmed = true;
}

void UnsavedDataPopup::close() {
    // Done before the base class starts closing, so no further key or tap is handled here. The
    // CLOSE listener may run it again, which does nothing because the listener ids are then 0.
    stopListening();
    PopUp::close(false);
}

void UnsavedDataPopup::onStageTap(platform::Event& event) {
    // A second tap during the closing is ignored, so one question cannot yield two answers.
    if (isClosing()) return;
    QWidget* target = static_cast<platform::MouseEvent&>(event).target();
    if (target == _lblSave) {
        // Closing comes before the event, so a listener that navigates or opens another popup
        // finds this one already on its way out.
        close();
        dispatchEvent(platform::Event(ON_SAVE));
    } else if (target == _lblDiscard) {
        close();
        dispatchEvent(platform::Event(ON_DISCARD));
    } else if (target == _lblCancel || _tapArmed) {
        close();
    }
}

void UnsavedDataPopup::onStageKey(platform::Event& event) {
    auto& key = static_cast<platform::KeyboardEvent&>(event);
    if (!key.isBackKey() || isClosing()) return;
    // With another popup over this one, the back key is that one's.
    platform::Stage* stage = popUpStage();
    if (stage && stage->topPopUp() != this) return;
    // The key is used up here, so that closing the popup does not also make the view below go
    // back. Like cancel, it reports no answer.
    key.preventDefault();
    key.stopImmediatePropagation();
    close();
}

void UnsavedDataPopup::stopListening() {
    platform::Stage* stage = popUpStage();
    if (stage) {
        if (_keyListener) stage->removeEventListener(_keyListener);
        if (_tapListener) stage->removeEventListener(_tapListener);
    }
    // 0 stands for no listener, which makes repeated calls harmless. Disarming means that the next
    // show() again waits for center() before outside taps count.
    _keyListener = _tapListener = 0;
    _tapArmed = false;
}
