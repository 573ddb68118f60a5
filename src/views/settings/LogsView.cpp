/*
 * Shows the log file being written, reading it from disk in pieces from the end backwards.
 * Activating the screen queues load(), which reads the last piece and scrolls to the bottom;
 * scrolling near the top then calls loadEarlier(), which puts the preceding piece above. Both go
 * through readPiece(), which moves _start back and keeps in _carry the tail of a line whose
 * beginning has not been read yet. The pieces must therefore be read in order, each ending where
 * the last one began.
 */
#include "views/settings/LogsView.h"

#include "Main.h"
#include "logging/FileTarget.h"
#include "logging/LogHelper.h"
#include "platform/runtime/NativeApplication.h"
#include "platform/runtime/Storage.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/VerticalLayout.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QScroller>
#include <QTextCursor>
#include <stdexcept>

namespace {

// Text from a log shows as it is, never as markup; a NUL would end the line on screen.
QString shown(const QByteArray& bytes) {
    QString text = QString::fromUtf8(bytes);
    text.replace(QChar(u'\0'), QChar(QChar::ReplacementCharacter));
    return text;
}

} // namespace

LogsView::LogsView() : _lblText(new QPlainTextEdit), _btnBack(new platform::Button) {
    setObjectName(QStringLiteral("LogsView"));
    setTitle(QStringLiteral("Logs"));
    setTabBarVisible(false);

    _btnBack->setObjectName(QStringLiteral("btnBack"));
    _btnBack->setStyleName(QStringLiteral("actionBarButton"));
    _btnBack->setLabel(QStringLiteral("\u2039 ") +
                       platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("Back")));
    _btnBack->addEventListener(platform::MouseEvent::CLICK, [](platform::Event&) { Main::Instance().PopViewFromActiveTab(); }, this);
    setNavigationContent({_btnBack});

    _lblText->setObjectName(QStringLiteral("lblText"));
    _lblText->setReadOnly(true);
    _lblText->setFrameShape(QFrame::NoFrame);
    _lblText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // With the horizontal scroll bar off, a long token without spaces has to break anywhere, or
    // its end could not be reached.
    _lblText->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // No undo history is kept, so the pieces inserted later are not held a second time for
    // undoing.
    _lblText->setUndoRedoEnabled(false);
    // Selecting with the mouse is left out because a left-button drag scrolls the text through
    // QScroller below.
    _lblText->setTextInteractionFlags(Qt::TextSelectableByKeyboard);
    _lblText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(platform::DesignMetrics::px(20));
    _lblText->setFont(font);
    _lblText->document()->setDocumentMargin(platform::DesignMetrics::px(16));
    _lblText->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #ffffff; color: #333333; }"));
    _lblText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A finger drags the text, as everywhere in the client.
    QScroller::grabGesture(_lblText->viewport(), QScroller::LeftMouseButtonGesture);
    contentLayout()->addWidget(_lblText);

    // With a page step of 40, for example, the earlier piece is read once the value is 20 or less.
    // The _loaded test keeps scroll changes made while load() clears and fills the text from
    // starting a read.
    connect(_lblText->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Near the top with more of the file above: read the piece before it.
        if (_loaded && _start > 0 && value <= _lblText->verticalScrollBar()->pageStep() / 2) loadEarlier();
    });

    addEventListener(platform::View::VIEW_ACTIVATE, [this](platform::Event&) {
        ShowLoading();
        // On the next turn, so the screen is up before the file is read.
        platform::callLater(this, [this] { load(); });
    }, this);
}

LogsView::~LogsView() = default;

// Returns the whole lines in bytes [from, to) of the file, followed by the text carried from the
// piece after it. Both throws come before _start and _carry change, so after a failed read the
// same piece can be asked for again.
QString LogsView::readPiece(qint64 from, qint64 to) {
    QFile file(_path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from))
        throw std::runtime_error(QString("cannot read " + _path + ": " + file.errorString()).toStdString());
    QByteArray bytes = file.read(to - from);
    if (bytes.size() != to - from) {
        if (file.error() != QFileDevice::NoError)
            throw std::runtime_error(QString("cannot read " + _path + ": " + file.errorString()).toStdString());
    }
    // The carried bytes follow directly on those just read, which completes the split line.
    // Emptying _carry here keeps them from being added twice.
    bytes += std::exchange(_carry, {});
    _start = from;
    if (from > 0) {
        // The text before the first line break belongs to a line that starts further back: it
        // waits for the piece before it.
        const qsizetype cut = bytes.indexOf('\n');
        // The cut falls after a line break, which is never part of a longer UTF-8 sequence, so no
        // character is split. For "tail\nnext\n" the carry becomes "tail\n" and "next\n" is
        // returned.
        if (cut >= 0) {
            _carry = bytes.left(cut + 1);
            bytes.remove(0, cut + 1);
        } else {
            // No line break at all: the whole piece waits, the result is empty, and the carry
            // grows until a break or the start of the file is reached.
            _carry = bytes;
            bytes.clear();
        }
    }
    return shown(bytes);
}

// Starts afresh at each activation, asking again for the current log path. A failure is reported
// and leaves _loaded false, which also blocks loadEarlier().
void LogsView::load() {
    _loaded = false;
    _carry.clear();
    _lblText->clear();
    _path = platform::Storage::resolve(FileTarget::CurrentLogPath());
    try {
        QFile file(_path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(QString("cannot read " + _path + ": " + file.errorString()).toStdString());
        const qint64 size = file.size();
        file.close();
        // A file of 600 KiB is read from 344 KiB to its end, then from 88 KiB, then from 0. A file
        // shorter than a chunk is read whole.
        const qint64 from = std::max<qint64>(0, size - CHUNK_BYTES);
        // The size taken above is the fixed upper end, so lines logged meanwhile are left out.
        QString text = readPiece(from, size);
        // A piece that was all one long line: show it rather than nothing.
        if (text.isEmpty() && !_carry.isEmpty() && from > 0) text = shown(std::exchange(_carry, {}));
        _lblText->setPlainText(text);
        _loaded = true;
        _lblText->verticalScrollBar()->setValue(_lblText->verticalScrollBar()->maximum());
        _lblText->moveCursor(QTextCursor::End);
    } catch (...) {
        platform::NativeApplication::reportUncaughtError(QStringLiteral("LogsView.load"), std::current_exception());
    }
    HideLoading();
}

void LogsView::loadEarlier() {
    if (_loading || !_loaded || _start <= 0) return;
    // Inserting text and moving the scroll bar can emit valueChanged again, and this flag stops
    // that from starting a nested read.
    _loading = true;
    try {
        QScrollBar* bar = _lblText->verticalScrollBar();
        // Both values must be taken before the insertion. If the maximum grows from 400 to 2900
        // while the value is 10, the new value is 2510, which is the same text.
        const int before = bar->maximum();
        const int value = bar->value();
        const qint64 end = _start;
        const QString text = readPiece(std::max<qint64>(0, end - CHUNK_BYTES), end);
        if (!text.isEmpty()) {
            QTextCursor cursor(_lblText->document());
            cursor.movePosition(QTextCursor::Start);
            cursor.insertText(text);
        }
        // What was shown stays where it was on the screen.
        bar->setValue(value + (bar->maximum() - before));
    } catch (...) {
        platform::NativeApplication::reportUncaughtError(QStringLiteral("LogsView.loadEarlier"), std::current_exception());
    }
    _loading = false;
}
