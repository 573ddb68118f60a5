/*
 * Lays out and scrolls a multi-line text field whose height follows its text. Most handlers just
 * set flags and invalidate; the next updateDisplayList then runs layoutContents, which sizes the
 * field, carries out a pending change between tall and short form, and follows the caret. In the
 * tall form the field holds its full text and the clipping group scrolls; in the short form the
 * field is as high as the visible area and scrolls by lines. The scroll position therefore has to
 * be carried over whenever the form changes.
 */
#include "skins/TextAreaSkin.h"

#include "logging/LogHelper.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/ui/CaretBoundsChangeEvent.h"
#include "platform/ui/ClipGroup.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Scroller.h"
#include "platform/ui/SoftKeyboard.h"
#include "platform/ui/SoftKeyboardEvent.h"
#include "platform/ui/StyleManager.h"
#include "platform/ui/StyleableTextField.h"
#include "platform/ui/TextArea.h"

#include <QPainter>
#include <cmath>
#include <exception>

using namespace platform;

namespace {
// Runs one operation of the skin; a failure is logged with the operation's name and ends it.
template <class Fn>
void logged(const char* operation, Fn&& fn) {
    // What the operation changed before it failed stays changed, and the caller goes on. arg()
    // fills %1, while {0} and {1} stay in the text for LogHelper.
    try {
        fn();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("TextAreaSkin.%1:  exception {0}, {1}").arg(QString::fromLatin1(operation)), e.what(),
                         "no stack trace");
    }
}
} // namespace

TextAreaSkin::TextAreaSkin(QWidget* parent) : Skin(parent) { createChildren(); }

void TextAreaSkin::registerSkinClass() {
    StyleManager::instance().registerSkinClass(SKIN_CLASS, [] { return new TextAreaSkin; });
}

QMargins TextAreaSkin::paddings() const {
    const UIComponent* h = hostComponent();
    auto pad = [h](const char* name) {
        return DesignMetrics::px(h ? h->styleNumber(QString::fromLatin1(name), 0) : 0);
    };
    return QMargins(pad("paddingLeft"), pad("paddingTop"), pad("paddingRight"), pad("paddingBottom"));
}

bool TextAreaSkin::explicitLineBreak() const {
    const UIComponent* h = hostComponent();
    return h && h->styleString(QStringLiteral("lineBreak")) == u"explicit";
}

// Each part is built if still missing, in order of dependence: the group takes the field as its
// element, and the scroller takes the group as its viewport.
void TextAreaSkin::createChildren() {
    logged("createChildren", [&] {
        _isIOS = PlatformProfile::isIOS();
        if (!_textDisplay) {
            _textDisplay = new StyleableTextField;
            _textDisplay->setObjectName(QStringLiteral("textDisplay"));
            _textDisplay->scrollToRangeHandler = [this](int anchor, int active) { scrollToRange(anchor, active); };
            if (_isIOS) {
                // Room on the right for the system's text magnifier handles.
                const double margin = DesignMetrics::kDensity == 320 ? 19 : 20.6;
                _textDisplay->setRightMargin(DesignMetrics::px(margin));
            } else {
                // Arrow keys move the caret without changing the text, so onTextChange does not
                // cover them; the flag makes the next layout call trackCaret.
                connect(_textDisplay, &StyleableTextField::keyDown, this, [this](int key) {
                    logged("textDisplay_keyHandler", [&] {
                        if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
                            _invalidateCaretPosition = true;
                            invalidateDisplayList();
                        } else if (key == Qt::Key_Backspace) {
                            invalidateSize();
                            if (hostComponent()) hostComponent()->invalidateSize();
                        }
                    });
                });
            }
            connect(_textDisplay, &StyleableTextField::changed, this, [this] { onTextChange(); });
            connect(_textDisplay, &StyleableTextField::scrolled, this, [this] {
                logged("textDisplay_scrollHandler", [&] {
                    // Only the group moves the text while the field is tall.
                    if (_isIOS || !_isTextDisplayTall) return;
                    // The test for a non-zero offset keeps the reset from being answered with
                    // another reset. Lines count from 1 in setScrollV.
                    if (_textDisplay->ownScroll() != QPointF(0, 0)) {
                        _textDisplay->setScrollV(1);
                        _textDisplay->setScrollH(0);
                    }
                });
            });
            _textDisplay->addEventListener(
                SoftKeyboardEvent::SOFT_KEYBOARD_ACTIVATING,
                [this](Event& e) {
                    logged("textDisplay_softKeyboardActivatingHandler", [&] {
                        if (static_cast<SoftKeyboardEvent&>(e).isDefaultPrevented()) return;
                        if (_isIOS && _isTextDisplayTall) {
                            _shrinkTextDisplay = true;
                            // Laid out at once instead of invalidated, so the field is already
                            // short when this handler returns.
                            layoutContents(width(), height());
                        }
                    });
                },
                this, -100);
            _textDisplay->addEventListener(
                SoftKeyboardEvent::SOFT_KEYBOARD_ACTIVATE,
                [this](Event&) {
                    logged("textDisplay_softKeyboardActivateHandler", [&] {
                        const QRectF keyboard = SoftKeyboard::instance().keyboardRect();
                        if (keyboard.width() <= 0 || keyboard.height() <= 0) return;
                        // Passing true announces the caret even where it has not moved, which
                        // raiseCaretChange would otherwise drop.
                        if (const auto caret = caretBounds()) raiseCaretChange(convertBoundsToLocal(*caret), true);
                    });
                },
                this);
            _textDisplay->addEventListener(
                SoftKeyboardEvent::SOFT_KEYBOARD_DEACTIVATE,
                [this](Event&) {
                    logged("textDisplay_softKeyboardDeactivateHandler", [&] {
                        if (_isIOS && !_isTextDisplayTall) {
                            _growTextDisplay = true;
                            invalidateDisplayList();
                        }
                    });
                },
                this);
        }
        if (!_group) {
            _group = new ClipGroup;
            _group->setObjectName(QStringLiteral("textDisplayGroup"));
            _group->setElement(_textDisplay);
        }
        if (!_scroller) {
            _scroller = new Scroller(this);
            _scroller->setObjectName(QStringLiteral("scroller"));
        }
        if (!_scroller->viewport()) _scroller->setViewport(_group);
    });
}

void TextAreaSkin::attached() {
    logged("createChildren", [&] {
        applyAnchors();
        if (UIComponent* h = hostComponent()) {
            _textDisplay->setFont(h->styleFont());
            QPalette palette = _textDisplay->palette();
            palette.setColor(QPalette::Text, h->styleColor(QStringLiteral("color"), QColor(0x1B2A41)));
            _textDisplay->setPalette(palette);
        }
        if (auto* area = qobject_cast<TextArea*>(hostComponent())) {
            connect(area, &TextArea::promptShownChanged, this, [this] {
                ensurePrompt();
                invalidateDisplayList();
            });
        }
        ensurePrompt();
    });
}

// Brings the prompt field in line with the host: created when first needed and removed once the
// prompt is no longer shown. Its colour is read at creation, its text on each call.
void TextAreaSkin::ensurePrompt() {
    auto* area = qobject_cast<TextArea*>(hostComponent());
    const bool shows = area && area->showsPrompt();
    if (shows && !_promptDisplay) {
        _promptDisplay = new StyleableTextField(this);
        _promptDisplay->setObjectName(QStringLiteral("promptDisplay"));
        _promptDisplay->setEditable(true);
        _promptDisplay->setWordWrap(true);
        // Taps go through to the text field beneath.
        _promptDisplay->setAttribute(Qt::WA_TransparentForMouseEvents);
        _promptDisplay->setFocusPolicy(Qt::NoFocus);
        QPalette palette = _promptDisplay->palette();
        palette.setColor(QPalette::Text, area->styleColor(QStringLiteral("promptColor"), QColor(0x8A97AA)));
        _promptDisplay->setPalette(palette);
        _promptDisplay->setFont(area->styleFont());
    }
    if (_promptDisplay) {
        if (area) _promptDisplay->setText(area->prompt());
        _promptDisplay->setVisible(shows);
        if (!shows) {
            // This can run inside a signal handler, so deletion waits for the event loop; clearing
            // the pointer now lets a later call create a fresh field.
            _promptDisplay->deleteLater();
            _promptDisplay = nullptr;
        }
    }
}

// The height comes from wrapping the text at an assumed width: a last layout 600 wide with 20 of
// padding on either side gives 560. The width stays at the default, and so does the height if
// measuring throws.
QSize TextAreaSkin::measure() const {
    QSize size(DesignMetrics::px(DEFAULT_WIDTH), DesignMetrics::px(DEFAULT_HEIGHT));
    logged("measure", [&] {
        const QMargins m = paddings();
        // The last layout's width stands in for the coming one; free before the first layout.
        const double estimated = (_oldUnscaledWidth < 0 || explicitLineBreak()) ? -1 : _oldUnscaledWidth - m.left() - m.right();
        const double height = estimated < 0 ? _textDisplay->textHeightFor(explicitLineBreak() ? -1 : _textDisplay->width())
                                            : _textDisplay->textHeightFor(estimated);
        size.setHeight(static_cast<int>(std::ceil(height)) + m.top() + m.bottom());
    });
    return size;
}

void TextAreaSkin::updateDisplayList(int width, int height) { layoutContents(width, height); }

void TextAreaSkin::resizeEvent(QResizeEvent* event) {
    // Set before the base handler runs, so a layout started from there already follows the caret.
    logged("resizeHandler", [&] { _invalidateCaretPosition = true; });
    Skin::resizeEvent(event);
}

// The order matters: the scroll position of the old form is read before the field is resized and
// written back after the scroller has taken in the new size. The caret is followed after that,
// when the field has its final height.
void TextAreaSkin::layoutContents(int w, int h) {
    logged("layoutContents", [&] {
        _scroller->setGeometry(0, 0, w, h);
        const QMargins m = paddings();
        const int tw0 = w - m.left() - m.right();
        const int th0 = h - m.top() - m.bottom();
        const bool explicitBreaks = explicitLineBreak();
        _textDisplay->setWordWrap(!explicitBreaks);
        // Without wrapping the field is as wide as its text plus 2: a text width of 300.4 gives
        // 301 + 2 = 303.
        const int tw = explicitBreaks ? static_cast<int>(std::ceil(_textDisplay->textWidth())) + 2 : tw0;
        const double noted = _textDisplay->textHeightFor(_textDisplay->width());

        if (_isIOS && _shrinkTextDisplay) {
            const double s = _group->verticalScrollPosition();
            const double lh = _textDisplay->firstLineHeight();
            _rememberedLine = _textDisplay->lineIndexAtPoint(QPointF(2, s + lh / 2)) + 1;
            _group->setVerticalScrollPosition(0);
            _isTextDisplayTall = false;
        } else if (_isIOS && _growTextDisplay) {
            // The reverse step: keeps the rectangle of the first character in the top visible
            // line, whose top later becomes the group's scroll position. Without such a character
            // that position is 0.
            const int first = _textDisplay->lineOffset(_textDisplay->scrollV() - 1);
            const auto r = first >= 0 ? _textDisplay->charBoundaries(first) : std::nullopt;
            _rememberedChar = r ? *r : QRectF(0, 0, 0, 0);
            _textDisplay->setScrollV(1);
            _isTextDisplayTall = true;
        }

        // With a visible height of 100, a text of 240 makes the tall field 240 high and a text of
        // 60 makes it 100. The short form is 100 high in both cases.
        const double textHeight =
            _isTextDisplayTall ? std::max(_textDisplay->textHeightFor(tw), static_cast<double>(th0)) : th0;
        if (_promptDisplay && _promptDisplay->isVisibleTo(this)) {
            _promptDisplay->setFont(_textDisplay->font());
            _promptDisplay->setGeometry(m.left(), m.top(), std::max(0, tw0), static_cast<int>(std::ceil(textHeight)));
            _promptDisplay->raise();
            return;
        }
        _oldUnscaledWidth = w;
        const QSize field(std::max(0, tw), static_cast<int>(std::ceil(textHeight)));
        // The minimum changes first, because QWidget::resize does not go below it and an old,
        // larger minimum would stop the field from shrinking.
        _textDisplay->setMinimumSize(field);
        _textDisplay->resize(field);
        _group->place();
        // A new width can rewrap the text, for example from three lines to five, which makes the
        // measured size out of date. At an unchanged width both heights agree, so the cycle of
        // measuring and layout ends.
        if (_textDisplay->textHeightFor(tw) != noted) {
            invalidateSize();
            if (hostComponent()) hostComponent()->invalidateSize();
        }
        if (_isIOS && (_shrinkTextDisplay || _growTextDisplay)) {
            // The scroller takes in the new sizes before the remembered line or character is put
            // at the top. Clearing the flags afterwards makes each request change the form once.
            _scroller->validateNow();
            if (_shrinkTextDisplay)
                _textDisplay->setScrollV(_rememberedLine);
            else
                _group->setVerticalScrollPosition(_rememberedChar.top());
            _shrinkTextDisplay = false;
            _growTextDisplay = false;
        }
        // In the short form a request to follow the caret stays pending until the field is tall
        // again.
        if (_invalidateCaretPosition && _isTextDisplayTall) trackCaret(h);
        if (_isTextDisplayTall) snapTextScrollPosition();
    });
}

// Measures at the lower end of the selection and returns text coordinates. The line is written
// just when this succeeds, so a caller must give it a start value.
std::optional<QRectF> TextAreaSkin::caretBounds(int* line) const {
    std::optional<QRectF> found;
    logged("getCaretBounds", [&] {
        const int c = _textDisplay->selectionAnchorPosition() < _textDisplay->selectionActivePosition()
                          ? _textDisplay->selectionAnchorPosition()
                          : _textDisplay->selectionActivePosition();
        found = _textDisplay->charBoundaries(c);
        if (found) {
            if (line) *line = _textDisplay->lineIndexOfChar(c);
            return;
        }
        // After the last character (or in an empty text) there is no character to measure:
        // measure one put there for the moment.
        _textDisplay->probeInsert(c, QStringLiteral("W"), [&] {
            found = _textDisplay->charBoundaries(c);
            if (line) *line = _textDisplay->lineIndexOfChar(c);
        });
    });
    return found;
}

// Brings the caret into view, then announces its place. h is the full skin height, paddings
// included. If the caret cannot be measured nothing is scrolled or announced, yet the request is
// cleared.
void TextAreaSkin::trackCaret(int h) {
    int line = 0;
    const auto rect = caretBounds(&line);
    const QMargins m = paddings();
    const double th0 = h - m.top() - m.bottom();
    const double textHeight = _textDisplay->height();
    if (rect && textHeight > th0) {
        const int c = std::min(_textDisplay->selectionAnchorPosition(), _textDisplay->selectionActivePosition());
        if (c == _textDisplay->length()) {
            _group->validateNow();
            // This can lie past the scroll range; layoutContents calls snapTextScrollPosition
            // next, which cuts it to the largest valid position.
            _group->setVerticalScrollPosition(textHeight);
        } else {
            const bool lastLine = line == _textDisplay->numLines() - 1;
            const double caretTop = (rect->top() < 0 || line == 0) ? 0 : rect->top();
            const double caretBottom = rect->top() + rect->height();
            const double s = _group->verticalScrollPosition();
            const double visibleBottom = s + h - m.top() - m.bottom();
            // With a height of 120, paddings of 10 and a scroll of 0, the visible text ends at
            // 100, so a caret bottom of 130 scrolls to 0 + 130 - 100 = 30. On the last line the
            // group goes to the end of the content, bottom padding included.
            if (caretBottom > visibleBottom) {
                if (lastLine)
                    _group->setVerticalScrollPosition(textHeight + m.top() + m.bottom() - _group->height());
                else
                    _group->setVerticalScrollPosition(s + caretBottom - visibleBottom);
            } else if (caretTop < s) {
                _group->setVerticalScrollPosition(caretTop);
            }
        }
        _scroller->validateNow();
    }
    if (rect) raiseCaretChange(convertBoundsToLocal(*rect));
    _invalidateCaretPosition = false;
}

// Moves the rectangle from text to skin coordinates and keeps its size. Mapping works in whole
// pixels, so the fraction is added back: 12.4 is mapped as 12, and if that lands on 40 the result
// is 40.4.
QRectF TextAreaSkin::convertBoundsToLocal(const QRectF& textRect) const {
    QRectF local = textRect;
    logged("convertBoundsToLocal", [&] {
        const QPointF inField = textRect.topLeft() - _textDisplay->ownScroll();
        const QPoint global = _textDisplay->viewport()->mapToGlobal(inField.toPoint());
        local.moveTopLeft(QPointF(mapFromGlobal(global)) + (inField - inField.toPoint()));
    });
    return local;
}

// A move along the same line changes neither top nor bottom, so it is recorded but not sent unless
// always is set. The first call is sent whatever its bounds.
void TextAreaSkin::raiseCaretChange(const QRectF& newBounds, bool always) {
    if (!always && _caretAnnounced && newBounds.top() == _oldCaretBounds.top() && newBounds.bottom() == _oldCaretBounds.bottom()) {
        _oldCaretBounds = newBounds;
        return;
    }
    CaretBoundsChangeEvent event(CaretBoundsChangeEvent::CARET_BOUNDS_CHANGE, true, true, _oldCaretBounds, newBounds);
    // Updated before the dispatch, so a listener that reads oldCaretBounds() gets the new bounds.
    _oldCaretBounds = newBounds;
    _caretAnnounced = true;
    dispatchEvent(event);
    // It bubbles: the box and whatever encloses it hear it too.
    for (QWidget* w = parentWidget(); w && !event.isImmediatePropagationStopped(); w = w->parentWidget())
        if (auto* c = qobject_cast<UIComponent*>(w)) c->dispatchEvent(event);
}

// Content 400 high in a group of 120 can scroll to 280, so a position of 400 becomes 280. Content
// smaller than the group gives a limit of 0, since std::clamp needs an upper bound that is not
// below the lower one.
void TextAreaSkin::snapTextScrollPosition() {
    logged("snapTextScrollPosition", [&] {
        const double maxH = std::max(0, _group->contentWidth() - _group->width());
        const double maxV = std::max(0, _group->contentHeight() - _group->height());
        _group->setHorizontalScrollPosition(std::clamp(_group->horizontalScrollPosition(), 0.0, maxH));
        _group->setVerticalScrollPosition(std::clamp(_group->verticalScrollPosition(), 0.0, maxV));
    });
}

// Checks the character at the lower end of the range. With paddings of 10, a height of 120 and a
// scroll of 0, text down to 100 is visible; a character from 110 to 130 sets the position to 110 +
// 10 = 120, which is then cut to the valid range.
void TextAreaSkin::scrollToRange(int anchor, int active) {
    logged("scrollToRange", [&] {
        const auto rect = _textDisplay->charBoundaries(std::min(anchor, active));
        const double s = std::floor(_group->verticalScrollPosition());
        const QMargins m = paddings();
        if (rect && (rect->top() < s - m.top() || rect->bottom() > s + height() - m.top() - m.bottom())) {
            _group->setVerticalScrollPosition(rect->top() + m.top());
            snapTextScrollPosition();
        }
    });
}

// Typing that leaves the text height as it was asks for no layout; the width counts just with
// explicit line breaks. The stored values start at -1, so the first change gets through.
void TextAreaSkin::onTextChange() {
    logged("textDisplay_changeHandler", [&] {
        const double th = _textDisplay->textHeightFor(_textDisplay->width());
        const double tw = _textDisplay->textWidth();
        if (th != _lastTextHeight || (explicitLineBreak() && tw != _lastTextWidth)) {
            invalidateSize();
            if (hostComponent()) hostComponent()->invalidateSize();
            invalidateDisplayList();
            _invalidateCaretPosition = true;
        }
        _lastTextHeight = th;
        _lastTextWidth = tw;
    });
}

void TextAreaSkin::applyAnchors() {
    const QMargins m = paddings();
    _group->setAnchors(m);
}

void TextAreaSkin::styleChanged(const QString& name) {
    logged("styleChanged", [&] {
        Skin::styleChanged(name);
        if (UIComponent* h = hostComponent()) _textDisplay->setFont(h->styleFont());
        // An empty name or styleName can stand for several styles at once, so the paddings are
        // read again then too.
        if (name.isEmpty() || name == u"styleName" || name.contains(u"padding")) applyAnchors();
    });
}

void TextAreaSkin::paintEvent(QPaintEvent*) {
    const UIComponent* h = hostComponent();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(h ? h->styleColor(QStringLiteral("contentBackgroundColor"), Qt::white) : QColor(Qt::white));
    // drawRoundedRect takes radii, hence the half: an ellipse of 24 at scale 1 gives 12.
    const double r = DesignMetrics::scale() * CORNER_ELLIPSE / 2;
    p.drawRoundedRect(QRectF(rect()), r, r);
}
