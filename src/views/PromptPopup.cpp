/*
 * Asks the user for a line of text or a choice from a list and reports the outcome as a single
 * event. show() picks the state, fills the parts and opens the box over the active view;
 * confirmText() or pick() then stores the answer in _returnEvent and closes. onCloseComplete()
 * sends that answer, or CANCEL when none was stored. Sizing has two halves that must agree:
 * placement() adds up the parts to find the outer box, and layoutParts() divides the room inside
 * it.
 */
#include "views/PromptPopup.h"

#include "AppShell.h"
#include "Main.h"
#include "components/PromptListItemRenderer.h"
#include "components/PromptReturnEvent.h"
#include "logging/LogHelper.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/IndexChangeEvent.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/PopUpEvent.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/Stage.h"
#include "platform/ui/View.h"
#include "components/PopUpLayout.h"
#include "components/PopUpMessage.h"

#include <QEvent>
#include <QLayout>
#include <QLineEdit>
#include <cmath>

using platform::DesignMetrics;

namespace {

// Design pixels between the two buttons, converted where the row is laid out.
constexpr int BUTTON_GAP = 20;

QString text(const QString& key) { return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), key); }

// These hints only steer the input method towards a fitting keyboard; they do not validate the
// text. A type not listed gets a plain one.
Qt::InputMethodHints hintsFor(const QString& keyboardType) {
    if (keyboardType == u"number") return Qt::ImhDigitsOnly;
    if (keyboardType == u"phone") return Qt::ImhDialableCharactersOnly;
    if (keyboardType == u"email") return Qt::ImhEmailCharactersOnly;
    if (keyboardType == u"url") return Qt::ImhUrlCharactersOnly;
    return Qt::ImhNone;
}

} // namespace

PromptPopup::PromptPopup(QWidget* parent)
    : PopUp(parent), _itemList(new platform::ArrayCollection(this)), _lblTitle(new platform::Label),
      _lblMessage(new platform::Label), _messageArea(new PopUpMessage(_lblMessage)), _listControl(new platform::List), _txtValue(new QLineEdit),
      _buttonRow(new platform::UIComponent), _lblConfirm(new platform::Button(_buttonRow)),
      _lblCancel(new platform::Button(_buttonRow)) {
    setObjectName(QStringLiteral("promptPopup"));
    setStyleName(QStringLiteral("popup"));
    // layoutParts() sets each geometry by hand, and a layout left in place would move the parts
    // again.
    delete contentGroup()->layout();
    PopUpLayout::setUpTextPart(_lblTitle, QStringLiteral("lblTitle"), QStringLiteral("popupTitle"));
    PopUpLayout::setUpTextPart(_lblMessage, QStringLiteral("lblMessage"), QStringLiteral("popupMessage"));
    _listControl->setObjectName(QStringLiteral("listControl"));
    _listControl->setItemRenderer([] { return new PromptListItemRenderer; });
    _listControl->setLabelField(QStringLiteral("Text"));
    _listControl->setDataProvider(_itemList);
    _txtValue->setObjectName(QStringLiteral("txtValue"));
    // Bound once here, but run only from confirmText(), and only when IsRequired is set.
    _promptValidator.source = _txtValue;
    _promptValidator.property = QStringLiteral("text");
    _txtValue->setFixedHeight(DesignMetrics::px(80));
    _txtValue->setStyleSheet(QStringLiteral("QLineEdit { font-size: %1px; padding: 0 %2px; border: %3px solid #B8C2D0;"
                                            " border-radius: %4px; background: #FFFFFF; color: #1B2A41; }")
                                 .arg(DesignMetrics::px(28))
                                 .arg(DesignMetrics::px(14))
                                 .arg(std::max(1, DesignMetrics::px(2)))
                                 .arg(DesignMetrics::px(8)));
    _buttonRow->setObjectName(QStringLiteral("buttonRow"));
    _lblConfirm->setObjectName(QStringLiteral("lblConfirm"));
    _lblConfirm->setStyleName(QStringLiteral("popupButton popupDefaultButton"));
    _lblConfirm->setLabel(text(QStringLiteral("OK")));
    _lblCancel->setObjectName(QStringLiteral("lblCancel"));
    _lblCancel->setStyleName(QStringLiteral("popupButton"));
    _lblCancel->setLabel(text(QStringLiteral("Cancel")));
    for (QWidget* w : parts()) addElement(w);
    contentGroup()->installEventFilter(this);
    _buttonRow->installEventFilter(this);

    _listControl->addEventListener(
        platform::IndexChangeEvent::CHANGE,
        [this](platform::Event& e) { pick(static_cast<platform::IndexChangeEvent&>(e).newIndex()); }, this);
    connect(_txtValue, &QLineEdit::returnPressed, this, [this] { confirmText(); });
    _lblConfirm->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { confirmText(); }, this);
    _lblCancel->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { close(); }, this);
    addEventListener(platform::PopUpEvent::OPEN, [this](platform::Event&) { onOpenComplete(); }, this);
    // The handle is kept because onCloseComplete() uses it as its mark that the outcome has not
    // been sent yet.
    _closeListener = addEventListener(platform::PopUpEvent::CLOSE, [this](platform::Event&) { onCloseComplete(); }, this);
}

PromptPopup::~PromptPopup() = default;

QList<QWidget*> PromptPopup::parts() const { return {_lblTitle, _messageArea, _listControl, _txtValue, _buttonRow}; }

// Whether items is present selects the state, not what it holds: an empty list still gives the
// list state, and only nullopt gives the text entry.
void PromptPopup::show(const std::optional<QVariantList>& items, const QString& message, const QString& title) {
    platform::View* view = AppShell::current() ? AppShell::current()->activeView() : nullptr;
    if (!view) {
        // With no active view the same call is handed over to be repeated later. If that ends
        // without a screen, the listener gets a RETURN event with no choice filled in, not CANCEL,
        // and the popup deletes itself.
        if (Main::exists())
            Main::Instance().showWhenScreenActive(this, [this, items, message, title] { show(items, message, title); },
                                                  [this, message] {
                                                      LogHelper::info(QStringLiteral("PromptPopup.show: no screen to show on - nothing chosen: {0}"), message);
                                                      _returnEvent = std::make_unique<PromptReturnEvent>(RETURN);
                                                      onCloseComplete();
                                                      deleteLater();
                                                  });
        return;
    }
    _activeView = view;
    Title = title;
    Message = message;
    _state = items ? STATE_LIST : STATE_TEXT;
    // Set before the box is placed, since placement() counts the rows to find the height.
    _itemList->setSource(items.value_or(QVariantList()));
    _lblTitle->setText(title);
    _lblTitle->setVisible(!title.isEmpty());
    _lblMessage->setText(message);
    _messageArea->setVisible(!message.isEmpty());
    const bool list = _state == STATE_LIST;
    _listControl->setVisible(list);
    _txtValue->setVisible(!list);
    // A tapped row is itself the answer in the list state, so only Cancel remains there and takes
    // the whole button row.
    _lblConfirm->setVisible(!list);
    _txtValue->setInputMethodHints(hintsFor(KeyboardType));
    resize(static_cast<int>(view->width() * 0.8), height());
    open(view, true);
    center();
}

// Whoever has an answer must put it in _returnEvent before calling this; closing without one is
// reported as CANCEL.
void PromptPopup::close() { PopUp::close(false); }

// In design pixels, and 0 when there is no application or stage to ask.
double PromptPopup::keyboardHeight() {
    const platform::Stage* stage = Main::exists() ? Main::Instance().stage() : nullptr;
    return stage ? DesignMetrics::toDesign(stage->softKeyboardHeight()) : 0;
}

// Works in design pixels and converts at the end. In the text state with H 1000, no reported
// keyboard and a box 300 high, K is 300 and y is (1000 - 300 - 300) / 2 = 200 plus TOP_OFFSET.
QRect PromptPopup::placement() const {
    if (!_activeView) return geometry();
    const double W = DesignMetrics::toDesign(_activeView->width());
    const double H = DesignMetrics::toDesign(_activeView->height());
    // The same width as show() sets. The parts are measured at this width less the side paddings,
    // because wrapped text grows taller as it gets narrower.
    const int widthPx = static_cast<int>(_activeView->width() * 0.8);
    const double w = DesignMetrics::toDesign(widthPx);
    const int inner = widthPx - DesignMetrics::px(styleNumber(QStringLiteral("paddingLeft"), 0)) -
                      DesignMetrics::px(styleNumber(QStringLiteral("paddingRight"), 0));
    auto h = [inner](const QWidget* part) { return DesignMetrics::toDesign(PopUpLayout::partHeight(part, inner)); };
    const bool list = _state == STATE_LIST;
    // The parts and the room between them, inside the box's own paddings.
    double height = h(_lblCancel) + h(_lblTitle) + h(_messageArea) + EXTRA_HEIGHT +
                    styleNumber(QStringLiteral("paddingTop"), 0) + styleNumber(QStringLiteral("paddingBottom"), 0);
    height += list ? ROW_HEIGHT * _itemList->length() : h(_txtValue);
    // A long message or list stops at nine tenths of the view; layoutParts() then shares out what
    // is short.
    height = std::min(height, 0.9 * std::trunc(H));
    double K = keyboardHeight();
    // The text state keeps three tenths of the height free while no keyboard height is reported,
    // so the box already sits high when the keyboard appears.
    if (!list && K == 0) K = 0.3 * H;
    const double x = (W - w) / 2;
    // A box raised above a keyboard by more than the room there is would lose its title off the
    // top of the screen: it stops at the top edge.
    const double y = std::max(0.0, (H - K - height) / 2 + PopUpLayout::TOP_OFFSET);
    return QRect(DesignMetrics::px(x), DesignMetrics::px(y), widthPx, DesignMetrics::px(height));
}

void PromptPopup::center() { setGeometry(placement()); }

// The box is placed again now that it is open, and the entry takes the focus only in the text
// state, as it is hidden in the other.
void PromptPopup::onOpenComplete() {
    center();
    if (_state == STATE_TEXT) _txtValue->setFocus();
    setCloseOnBackKey(true);
    setCloseOnTap(TapClose::Outside, this);
}

// Reached from both the Return key and the OK button. The guard keeps a second trigger during
// closing from replacing the stored answer.
void PromptPopup::confirmText() {
    if (!isOpen() || isClosing() || _state != STATE_TEXT) return;
    // A required entry that fails leaves the box open with the focus back in the field, and no
    // event is sent.
    if (IsRequired && _promptValidator.validate().type() == QLatin1String(ValidationResultEvent::INVALID)) {
        _txtValue->setFocus();
        return;
    }
    _returnEvent = std::make_unique<PromptReturnEvent>(RETURN);
    _returnEvent->returnValue = _txtValue->text();
    // An empty entry is an answer too: the empty text, never null.
    if (_returnEvent->returnValue.isNull()) _returnEvent->returnValue = QStringLiteral("");
    close();
}

// A negative index means that no row is selected and is ignored. The answer carries the position,
// not the item: the third row gives 2.
void PromptPopup::pick(int index) {
    if (!isOpen() || isClosing() || index < 0) return;
    _returnEvent = std::make_unique<PromptReturnEvent>(RETURN);
    _returnEvent->selectedItem = index;
    close();
}

// Runs at most once per popup, called by the CLOSE event or directly by show() when no screen
// came. The handle is cleared before dispatching, so a listener that causes another close cannot
// bring a second outcome.
void PromptPopup::onCloseComplete() {
    if (!_closeListener) return;
    removeEventListener(_closeListener);
    _closeListener = 0;
    if (_returnEvent)
        dispatchEvent(*_returnEvent);
    else
        dispatchEvent(platform::PopUpEvent(CANCEL));
}

void PromptPopup::layoutParts() {
    const QRect area = contentGroup()->rect();
    const int row = PopUpLayout::partHeight(_lblCancel, area.width());
    // EXTRA_HEIGHT is the room between the parts: a small step from the title to its message,
    // the rest shared above and below the entry or list.
    const bool both = !_lblTitle->isHidden() && !_messageArea->isHidden();
    const int gapTitle = both ? DesignMetrics::px(TITLE_GAP) : 0;
    const int gapAbove = (DesignMetrics::px(EXTRA_HEIGHT) - gapTitle) / 2;
    // Found by subtraction so that no pixel is lost in the halving: 51 pixels to share give 25
    // above and 26 below.
    const int gapBelow = DesignMetrics::px(EXTRA_HEIGHT) - gapTitle - gapAbove;
    const int title = PopUpLayout::partHeight(_lblTitle, area.width());
    const int message = PopUpLayout::partHeight(_messageArea, area.width());
    const bool list = _state == STATE_LIST;
    // What the title and the buttons leave is shared by the message and the entry or list. The
    // entry keeps its height; the list keeps all its rows when it can, and at least half of that
    // room, so a long message cannot squeeze it away. The message scrolls in what remains.
    const int room = std::max(0, area.height() - title - gapTitle - gapAbove - gapBelow - row);
    int entry = 0;
    if (list) {
        const int rows = DesignMetrics::px(ROW_HEIGHT) * static_cast<int>(_itemList->length());
        // With room 400 and rows 240, a message of 100 fits and the list gets the remaining 300. A
        // message of 300 does not: the list gets max(100, min(240, 200)) = 200, and the message
        // shrinks to 200.
        entry = message + rows <= room ? room - message : std::max(room - message, std::min(rows, (room + 1) / 2));
    } else {
        entry = std::min(room, PopUpLayout::partHeight(_txtValue, area.width()));
    }
    const int shownMessage = std::max(0, std::min(message, room - entry));
    int y = area.y();
    _lblTitle->setGeometry(area.x(), y, area.width(), title);
    if (!_lblTitle->isHidden()) y += title + gapTitle;
    _messageArea->setGeometry(area.x(), y, area.width(), shownMessage);
    if (!_messageArea->isHidden()) y += shownMessage;
    y += gapAbove;
    QWidget* control = list ? static_cast<QWidget*>(_listControl) : _txtValue;
    control->setGeometry(area.x(), y, area.width(), entry);
    // QRect::bottom() is the last row inside the rectangle, hence the 1. In an area 400 high from
    // 0, a row of 80 starts at 320 and ends flush with the edge.
    _buttonRow->setGeometry(area.x(), area.bottom() + 1 - row, area.width(), row);
}

bool PromptPopup::eventFilter(QObject* watched, QEvent* event) {
    // Sizes are only known once the containers are resized, so the parts and the buttons are
    // placed from here. The event still goes on to the base class.
    if (event->type() == QEvent::Resize) {
        if (watched == contentGroup()) {
            layoutParts();
        } else if (watched == _buttonRow) {
            const int gap = DesignMetrics::px(BUTTON_GAP);
            const QRect r = _buttonRow->rect();
            QList<platform::Button*> shown;
            for (platform::Button* b : {_lblConfirm, _lblCancel})
                if (!b->isHidden()) shown.append(b);
            if (!shown.isEmpty()) {
                const int n = static_cast<int>(shown.size());
                // A row of 420 with a gap of 20 gives two buttons 200 each, the second at 220; a
                // single button has no gap to give up and gets all 420.
                const int w = (r.width() - gap * (n - 1)) / n;
                for (int i = 0; i < n; ++i) shown[i]->setGeometry(i * (w + gap), 0, w, r.height());
            }
        }
    }
    return PopUp::eventFilter(watched, event);
}
