/*
 * Measures and paints plain text, either on one elided line or wrapped over several. measure() and
 * heightForWidth() each keep their last result with the text, font, line limit and width it came
 * from. The font is fetched from the style on each call, so a changed font misses the kept result
 * by itself. Painting and isTruncated() both go through shownText(), so they agree on what is cut.
 */
#include "platform/ui/Label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace platform {

Label::Label(QWidget* parent) : UIComponent(parent) {
    // Mouse events go to the widget underneath, so a label inside a row does not swallow the row's
    // taps.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

Label::Label(const QString& text, QWidget* parent) : Label(parent) { _text = text; }

void Label::setText(const QString& text) {
    if (text == _text) return;
    _text = text;
    updateGeometry();
    update();
    Q_EMIT textChanged();
}

void Label::setMaxDisplayedLines(int lines) {
    // A negative limit counts as 0, which means no limit. The size policy is kept in step with
    // hasHeightForWidth().
    _maxLines = std::max(0, lines);
    QSizePolicy p = sizePolicy();
    p.setHeightForWidth(_maxLines != 1);
    setSizePolicy(p);
    updateGeometry();
    update();
}

Qt::Alignment Label::alignment() const {
    Qt::Alignment a;
    const QString h = styleString(QStringLiteral("textAlign"), QStringLiteral("left"));
    a |= h == u"center" ? Qt::AlignHCenter : h == u"right" ? Qt::AlignRight : Qt::AlignLeft;
    const QString v = styleString(QStringLiteral("verticalAlign"), QStringLiteral("middle"));
    a |= v == u"top" ? Qt::AlignTop : v == u"bottom" ? Qt::AlignBottom : Qt::AlignVCenter;
    return a;
}

namespace {
// The valid flag matters for a fresh record, which could otherwise match an empty label with no
// line limit and width 0, and hand out an unset size.
bool sameInputs(const auto& kept, const QString& text, const QFont& font, int maxLines, int width) {
    return kept.valid && kept.maxLines == maxLines && kept.width == width && kept.text == text && kept.font == font;
}
} // namespace

QSize Label::measure() const {
    const QFont font = styleFont();
    // The width matters only to a label of several lines, whose height follows it.
    const int shown = _maxLines == 1 ? 0 : width();
    if (sameInputs(_measured, _text, font, _maxLines, shown)) return _measured.size;
    const QFontMetrics fm(font);
    QSize size;
    if (_maxLines == 1) {
        size = QSize(fm.horizontalAdvance(_text) + 1, fm.height());
    } else {
        const int w = std::max(fm.horizontalAdvance(_text) + 1, 1);
        // The width asked for is that of the unwrapped text, but the height is for the current
        // width if that is narrower: a text 300 wide in a label 100 wide gives 300 by the height
        // at 100. Before the label has a width, the full text width serves for both.
        size = QSize(w, heightForWidth(std::min(w, shown > 0 ? shown : w), font));
    }
    _measured = {true, _text, font, _maxLines, shown, 0, size};
    return size;
}

int Label::heightForWidth(int width) const { return heightForWidth(width, styleFont()); }

int Label::heightForWidth(int width, const QFont& font) const {
    const QFontMetrics fm(font);
    if (_maxLines == 1 || width <= 0) return fm.height();
    if (sameInputs(_heightFor, _text, font, _maxLines, width)) return _heightFor.value;
    const QRect r = fm.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, _text);
    // Rounds up to whole lines: a height of 58 with a line spacing of 20 gives (58 + 19) / 20 = 3
    // lines, so 60. A limit of 2 would make it 40.
    int lines = std::max(1, (r.height() + fm.lineSpacing() - 1) / fm.lineSpacing());
    if (_maxLines > 1) lines = std::min(lines, _maxLines);
    const int height = lines * fm.lineSpacing();
    _heightFor = {true, _text, font, _maxLines, width, height, QSize()};
    return height;
}

QString Label::shownText(int width, int height, const QFont& font) const {
    const QFontMetrics fm(font);
    if (_maxLines == 1) return fm.elidedText(_text, Qt::ElideRight, width);
    // Text without a line limit is still cut when the label is too low for it: a height of 50 with
    // a line spacing of 20 leaves 2 lines. At least one line is kept.
    if (_maxLines == 0 && height >= heightForWidth(width)) return _text;
    // Cut after the last line that fits, with an ellipsis on it.
    const int maxLines = _maxLines == 0 ? std::max(1, height / fm.lineSpacing()) : _maxLines;
    QTextLayout layout(_text, font);
    layout.beginLayout();
    QString out;
    for (int n = 0;; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (n == maxLines - 1) {
            // The last line gets all the remaining text, not just its own stretch, so that there
            // is an overflow to elide. A rest that fits stays as it is.
            out += fm.elidedText(_text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        // No line breaks are added between the pieces: paintEvent() wraps the joined text again at
        // the same width, and a text that was not cut still compares equal in isTruncated().
        out += _text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return out;
}

bool Label::isTruncated() const {
    const QFont f = styleFont();
    return shownText(width(), height(), f) != _text;
}

void Label::paintEvent(QPaintEvent*) {
    if (_text.isEmpty()) return;
    QPainter p(this);
    const QFont f = styleFont();
    p.setFont(f);
    p.setPen(styleColor(QStringLiteral("color"), Qt::black));
    Qt::Alignment a = alignment();
    int flags = static_cast<int>(a);
    if (_maxLines != 1) flags |= Qt::TextWordWrap;
    p.drawText(rect(), flags, shownText(width(), height(), f));
}

} // namespace platform
