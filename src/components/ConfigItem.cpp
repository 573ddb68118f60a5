/*
 * Draws one settings row, a caption with a value, a text box or a switch beside it, and reports
 * taps anywhere on it as one click. The constructor builds the parts and hides all but the
 * caption; when creation completes, arrange runs once and shows what the mode asks for. Edits flow
 * from the controls into the stored value or checked state and out as change signals, while
 * setValue and setIsChecked push the other way. Presses on the row and on its controls meet in
 * notePress and endPress.
 */
#include "components/ConfigItem.h"

#include "components/ConfigItemMode.h"
#include "logging/LogHelper.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/Stage.h"
#include "platform/ui/ToggleSwitch.h"

#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <exception>
#include <limits>

using platform::DesignMetrics;

namespace {

const QString kChevron = QStringLiteral(":/assets/icons/Chevron_Right.svg");
const QColor kBackground(0xFFFFFF);
const QColor kBorder(0xE0E2E4);

// The match is exact and case-sensitive: "done" gives the Done key, while "Done" or an unknown
// word gives the default one.
Qt::EnterKeyType enterKeyFor(const QString& label) {
    if (label == u"done") return Qt::EnterKeyDone;
    if (label == u"go") return Qt::EnterKeyGo;
    if (label == u"next") return Qt::EnterKeyNext;
    if (label == u"search") return Qt::EnterKeySearch;
    if (label == u"send") return Qt::EnterKeySend;
    return Qt::EnterKeyDefault;
}

} // namespace

ConfigItem::ConfigItem(QWidget* parent)
    : UIComponent(parent), _labelDisplay(new platform::Label), _valueDisplay(new platform::Label),
      _textDisplay(new QLineEdit), _toggleDisplay(new platform::ToggleSwitch), _spacer(new platform::UIComponent),
      _chevronIcon(new platform::BitmapImage), _borderLine(new QWidget(this)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _labelDisplay->setObjectName(QStringLiteral("labelDisplay"));
    _valueDisplay->setObjectName(QStringLiteral("valueDisplay"));
    _textDisplay->setObjectName(QStringLiteral("textDisplay"));
    _toggleDisplay->setObjectName(QStringLiteral("toggleDisplay"));
    _spacer->setObjectName(QStringLiteral("spacer"));
    _chevronIcon->setObjectName(QStringLiteral("chevronIcon"));
    _borderLine->setObjectName(QStringLiteral("borderLine"));

    // Applied directly, because setValueStyle skips a style equal to the stored one and would
    // never apply the initial style.
    _valueDisplay->setStyleName(_valueStyle);
    _valueDisplay->setPercentWidth(100);
    _valueDisplay->setStyle(QStringLiteral("textAlign"), QStringLiteral("right"));
    _spacer->setPercentWidth(100);
    _chevronIcon->setSource(kChevron);
    _chevronIcon->setFixedSize(DesignMetrics::px(36), DesignMetrics::px(36));
    _textDisplay->setFrame(false);
    // A box of its own, its text set in from the edge.
    _textDisplay->setStyleSheet(QStringLiteral("QLineEdit { min-height: %1px; border: %2px solid #D5DBE3;"
                                               " border-radius: %3px; background: #F7F8FA; color: #1B2A41; }"
                                               " QLineEdit:focus { border-color: #2A6FC9; background: #FFFFFF; }")
                                    .arg(DesignMetrics::px(60))
                                    .arg(std::max(1, DesignMetrics::px(2)))
                                    .arg(DesignMetrics::px(8)));
    _textDisplay->setTextMargins(DesignMetrics::px(TEXT_INSET), 0, DesignMetrics::px(TEXT_INSET), 0);
    _borderLine->setAutoFillBackground(true);
    QPalette palette = _borderLine->palette();
    palette.setColor(QPalette::Window, kBorder);
    _borderLine->setPalette(palette);

    // Parts stand in the row in the order they are added. The spacer comes before the switch and
    // asks for the full width, which pushes the switch to the far end.
    auto* row = new platform::HorizontalLayout;
    row->setGap(DesignMetrics::px(20));
    row->setCrossAlign(platform::BoxLayout::Align::Center);
    row->addWidget(_labelDisplay);
    row->addWidget(_valueDisplay);
    row->addWidget(_textDisplay);
    row->addWidget(_spacer);
    row->addWidget(_toggleDisplay);
    row->addWidget(_chevronIcon);
    // The layout makes this row the parent of the parts created without one. The border line is
    // not in the layout, which is why it was given its parent when created.
    setLayout(row);
    // Until the row is arranged from its mode, it shows only its caption.
    for (QWidget* part : std::initializer_list<QWidget*>{_valueDisplay, _textDisplay, _spacer, _toggleDisplay, _chevronIcon, _borderLine})
        part->hide();
    applyPaddings();

    // textEdited fires only for the user's typing, not for setText, so showValue cannot loop back
    // into this slot. From the first edit on, the stored value is a text, even if a number was set
    // before.
    connect(_textDisplay, &QLineEdit::textEdited, this, [this](const QString& text) {
        _value = text;
        Q_EMIT valueChanged();
    });
    _toggleDisplay->addEventListener(
        platform::ToggleSwitch::CHANGE,
        [this](platform::Event&) {
            _isChecked = _toggleDisplay->selected();
            Q_EMIT isCheckedChanged();
        },
        this);
    // The two controls take mouse events for themselves; the filter lets the row see those presses
    // and releases too.
    _textDisplay->installEventFilter(this);
    _toggleDisplay->installEventFilter(this);
    // Arranging waits for creation to complete, so that the properties set after construction are
    // taken into account.
    addEventListener(platform::UIComponent::CREATION_COMPLETE, [this](platform::Event&) { arrange(); }, this);
}

ConfigItem::~ConfigItem() = default;

// ---- arrangement -----------------------------------------------------------------------------

void ConfigItem::arrange() {
    // The flag is set before the work, so a failure below is logged and not tried again. A mode,
    // read-only state or character limit set after this point changes the property and emits its
    // signal, but the row stays as arranged.
    if (_arranged) return;
    _arranged = true;
    // Paddings and input hints go by this copy, so they keep matching the parts on show when the
    // mode property changes later.
    _arrangedMode = _mode;
    try {
        // The text box is the toolkit's own drawn field on every platform here, which is the
        // look Android asks for instead of a native text field.
        if (styleName().isEmpty()) setStyleName(QStringLiteral("itemRow"));
        setPercentWidth(100);
        const bool toggle = _mode == ConfigItemMode::Toggle;
        const bool textBox = _mode == ConfigItemMode::TextBox || _mode == ConfigItemMode::Password;
        const bool valueLabel = _mode == ConfigItemMode::Label || _mode == ConfigItemMode::Button;
        _toggleDisplay->setVisible(toggle);
        _spacer->setVisible(toggle);
        // Only a read-only Label row goes without the line; a Label row that is not read-only has
        // both the line and the chevron.
        _borderLine->setVisible(!(_mode == ConfigItemMode::Label && _isReadOnly));
        _valueDisplay->setVisible(valueLabel);
        _textDisplay->setVisible(textBox);
        _textDisplay->setEchoMode(_mode == ConfigItemMode::Password ? QLineEdit::Password : QLineEdit::Normal);
        // Zero or less means no limit. It has to be set explicitly, because QLineEdit by itself
        // stops at 32767 characters.
        _textDisplay->setMaxLength(_maxChars > 0 ? _maxChars : std::numeric_limits<int>::max());
        _chevronIcon->setVisible(_mode == ConfigItemMode::Label && !_isReadOnly);
        // Beside a text box the caption keeps one width, so every box of a screen starts at the
        // same place whatever its caption.
        if (textBox) _labelDisplay->setFixedWidth(DesignMetrics::px(TEXT_CAPTION_WIDTH));
        // Repeated after the constructor's call, because the choice of padding depends on the
        // arranged mode, which is known only now.
        applyPaddings();
        // A caption style chosen by the caller wins. Going through setLabelStyle also stores and
        // signals the default.
        if (_mode == ConfigItemMode::Button && _labelStyle.isEmpty()) setLabelStyle(QStringLiteral("button"));
        _toggleDisplay->setSelected(_isChecked);
        applyInputHints();
        applyTextFont();
        showValue();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("ConfigItem.arrange: exception - {0}"), e.what());
    }
}

void ConfigItem::applyPaddings() {
    auto* row = qobject_cast<platform::BoxLayout*>(layout());
    if (!row) return;
    // With a switch or a text box, top and bottom padding are fixed and the style's values are
    // ignored. Before arranging, and in the other modes, they come from the style, with 25 design
    // pixels to fall back on; left and right follow the style in every mode.
    const bool control = _arranged && (_arrangedMode == ConfigItemMode::Toggle || _arrangedMode == ConfigItemMode::TextBox ||
                                       _arrangedMode == ConfigItemMode::Password);
    const int top = control ? ROW_PADDING_WITH_CONTROL : static_cast<int>(styleNumber(QStringLiteral("paddingTop"), 25));
    const int bottom = control ? ROW_PADDING_WITH_CONTROL : static_cast<int>(styleNumber(QStringLiteral("paddingBottom"), 25));
    row->setPaddings(DesignMetrics::px(styleNumber(QStringLiteral("paddingLeft"), 30)), DesignMetrics::px(top),
                     DesignMetrics::px(styleNumber(QStringLiteral("paddingRight"), 30)), DesignMetrics::px(bottom));
}

void ConfigItem::applyTextFont() { _textDisplay->setFont(styleFont()); }

void ConfigItem::applyInputHints() {
    // Built afresh on each call and set as a whole, so a hint whose setting was taken back does
    // not linger. At most one keyboard type applies, and an unknown type adds no hint.
    Qt::InputMethodHints hints;
    if (_softKeyboardType == u"number")
        hints |= Qt::ImhDigitsOnly;
    else if (_softKeyboardType == u"decimalpad")
        hints |= Qt::ImhFormattedNumbersOnly;
    else if (_softKeyboardType == u"phone")
        hints |= Qt::ImhDialableCharactersOnly;
    else if (_softKeyboardType == u"email")
        hints |= Qt::ImhEmailCharactersOnly;
    else if (_softKeyboardType == u"url")
        hints |= Qt::ImhUrlCharactersOnly;
    if (!_autoCorrect) hints |= Qt::ImhNoPredictiveText;
    if (_autoCapitalize == u"none")
        hints |= Qt::ImhNoAutoUppercase;
    else if (_autoCapitalize == u"all")
        hints |= Qt::ImhPreferUppercase;
    // A masked entry is a secret: the keyboard may neither learn nor suggest it.
    if (_arranged && _arrangedMode == ConfigItemMode::Password)
        hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
    _textDisplay->setInputMethodHints(hints);
}

void ConfigItem::showValue() {
    const QString text = _value.toString();
    _valueDisplay->setText(text);
    // Setting an equal text again would move the caret to the end and drop the undo history, so
    // the box is touched only when its text differs.
    if (_textDisplay->text() != text) _textDisplay->setText(text);
}

// ---- properties ------------------------------------------------------------------------------

void ConfigItem::setLabel(const QString& label) {
    if (label == _label) return;
    _label = label;
    _labelDisplay->setText(label);
    Q_EMIT labelChanged();
}

void ConfigItem::setValue(const QVariant& value) {
    // QVariant compares numbers by value across types: an int 5 equals a double 5.0. The type is
    // compared as well, so going from one to the other still counts as a change.
    if (value == _value && value.metaType() == _value.metaType()) return;
    _value = value;
    showValue();
    Q_EMIT valueChanged();
}

void ConfigItem::setIsChecked(bool checked) {
    if (checked == _isChecked) return;
    _isChecked = checked;
    _toggleDisplay->setSelected(checked);
    Q_EMIT isCheckedChanged();
}

void ConfigItem::setMode(int mode) {
    if (mode == _mode) return;
    _mode = mode;
    Q_EMIT modeChanged();
}

void ConfigItem::setValueStyle(const QString& style) {
    if (style == _valueStyle) return;
    _valueStyle = style;
    _valueDisplay->setStyleName(style);
    Q_EMIT valueStyleChanged();
}

void ConfigItem::setLabelStyle(const QString& style) {
    if (style == _labelStyle) return;
    _labelStyle = style;
    _labelDisplay->setStyleName(style);
    Q_EMIT labelStyleChanged();
}

void ConfigItem::setIsReadOnly(bool readOnly) {
    if (readOnly == _isReadOnly) return;
    _isReadOnly = readOnly;
    Q_EMIT isReadOnlyChanged();
}

void ConfigItem::setMaxChars(int maxChars) {
    if (maxChars == _maxChars) return;
    _maxChars = maxChars;
    Q_EMIT maxCharsChanged();
}

void ConfigItem::setSoftKeyboardType(const QString& type) {
    if (type == _softKeyboardType) return;
    _softKeyboardType = type;
    applyInputHints();
    Q_EMIT softKeyboardTypeChanged();
}

void ConfigItem::setAutoCorrect(bool autoCorrect) {
    if (autoCorrect == _autoCorrect) return;
    _autoCorrect = autoCorrect;
    applyInputHints();
    Q_EMIT autoCorrectChanged();
}

void ConfigItem::setAutoCapitalize(const QString& autoCapitalize) {
    if (autoCapitalize == _autoCapitalize) return;
    _autoCapitalize = autoCapitalize;
    applyInputHints();
    Q_EMIT autoCapitalizeChanged();
}

void ConfigItem::setReturnKeyLabel(const QString& label) {
    if (label == _returnKeyLabel) return;
    // Nothing is pushed to the text box: eventFilter reads the label each time the input method
    // asks for the Enter key type.
    _returnKeyLabel = label;
    Q_EMIT returnKeyLabelChanged();
}

// ---- drawing ---------------------------------------------------------------------------------

void ConfigItem::updateDisplayList(int width, int height) {
    // At least one pixel, so the line does not vanish where the scale brings 2 design pixels down
    // to 0.
    const int line = std::max(1, DesignMetrics::px(2));
    // Placed by hand, being outside the layout: with a height of 100 and a line of 2, it covers
    // pixel rows 98 and 99. Raising it keeps the other parts from covering it.
    _borderLine->setGeometry(0, height - line, width, line);
    _borderLine->raise();
}

void ConfigItem::styleChanged(const QString& name) {
    UIComponent::styleChanged(name);
    // Paddings and font both depend on styles, so both are worked out again whichever style
    // changed.
    applyPaddings();
    applyTextFont();
}

void ConfigItem::paintEvent(QPaintEvent*) {
    // The row keeps its white background even while pressed: it has no pressed look.
    QPainter(this).fillRect(rect(), kBackground);
}

// ---- taps and focus --------------------------------------------------------------------------

void ConfigItem::notePress(const QPoint& globalPos) {
    _pressing = true;
    // Kept in global coordinates, because the press may arrive at the row or at one of its
    // controls, each with its own origin.
    _pressGlobal = globalPos;
}

void ConfigItem::endPress(const QPoint& globalPos) {
    // A release with no press noted before it is not a tap of this row.
    if (!_pressing) return;
    // Cleared before the checks, so that a release that fails them still ends the press.
    _pressing = false;
    // The distance is the sum of both axes: with a drag distance of 10, a release 6 pixels across
    // and 5 down gives 11 and counts as a drag, not a tap.
    if ((globalPos - _pressGlobal).manhattanLength() > QGuiApplication::styleHints()->startDragDistance()) return;
    // A release beyond the row's edge is no tap either, however short the movement.
    if (!rect().contains(mapFromGlobal(globalPos))) return;
    platform::Stage* s = stage();
    // Listeners get the position in stage coordinates, or in global ones while the row is on no
    // stage.
    dispatchEvent(platform::MouseEvent(platform::MouseEvent::CLICK, s ? s->mapFromGlobal(globalPos) : globalPos, this));
}

void ConfigItem::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // An ignored press goes on to the parent widget.
        event->ignore();
        return;
    }
    notePress(event->globalPosition().toPoint());
    // Having accepted the press, the row also receives the release, even when the pointer has left
    // it by then; endPress relies on that.
    event->accept();
}

void ConfigItem::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) endPress(event->globalPosition().toPoint());
}

void ConfigItem::placeCaretAtEnd() {
    try {
        // Focus that arrives by the keyboard can select the whole text, and the next key would
        // then replace it. The caret goes behind the last character: position 3 for "abc".
        _textDisplay->deselect();
        _textDisplay->setCursorPosition(static_cast<int>(_textDisplay->text().size()));
        _textDisplay->repaint();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("ConfigItem.placeCaretAtEnd: exception - {0}"), e.what());
    }
}

bool ConfigItem::eventFilter(QObject* watched, QEvent* event) {
    if (watched != _textDisplay && watched != _toggleDisplay) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton) notePress(me->globalPosition().toPoint());
        // Passed on, so the control still handles the press itself; the row only notes where it
        // began.
        return false;
    }
    case QEvent::MouseButtonRelease: {
        // The control handles its own tap first (the toggle flips), then the tap reaches the
        // screen as the row's click, as it would had it bubbled up.
        auto* me = static_cast<QMouseEvent*>(event);
        // The event function is protected in the widget classes but public in QObject, hence the
        // cast; the virtual call still reaches the control's own version. Calling it directly also
        // bypasses the event filters, so this one is not entered again.
        static_cast<QObject*>(watched)->event(event);
        if (me->button() == Qt::LeftButton) endPress(me->globalPosition().toPoint());
        // The control has already had the event; returning false would deliver it a second time.
        return true;
    }
    case QEvent::FocusIn:
        if (watched != _textDisplay) return false;
        // The text box handles the focus first, because its own handling may select the text and
        // would undo a caret placed earlier.
        static_cast<QObject*>(watched)->event(event);
        placeCaretAtEnd();
        return true;
    case QEvent::InputMethodQuery: {
        if (watched != _textDisplay) return false;
        auto* query = static_cast<QInputMethodQueryEvent*>(event);
        static_cast<QObject*>(watched)->event(event);
        // Set after the text box has filled in its answers, which would otherwise overwrite the
        // Enter key type. The other queried values stay as the box gave them.
        if (query->queries() & Qt::ImEnterKeyType) query->setValue(Qt::ImEnterKeyType, enterKeyFor(_returnKeyLabel));
        return true;
    }
    default:
        return false;
    }
}
