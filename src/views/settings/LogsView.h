#pragma once

#include "views/BaseView.h"

#include <QByteArray>
#include <QString>

class QPlainTextEdit;

namespace platform {
class Button;
}

// The log viewer: the log file being written, as plain text. It opens on the end of the file
// and reads further back, a piece at a time, as the user scrolls up, so that a log of the full
// size opens at once and never sits in memory whole; what the logging writes after the screen
// opened is not followed.
class LogsView : public BaseView {
    Q_OBJECT
public:
    static constexpr qint64 CHUNK_BYTES = 256 * 1024;

    LogsView();
    ~LogsView() override;

    // The text shown, with its own scrolling.
    QPlainTextEdit* lblText() const { return _lblText; }
    platform::Button* btnBack() const { return _btnBack; }
    // Where in the file the text shown begins; 0 once the whole file is shown.
    qint64 shownFrom() const { return _start; }
    bool loaded() const { return _loaded; }
    // Reads the piece before what is shown and puts it above, keeping the view where it was.
    void loadEarlier();

private:
    void load();
    QString readPiece(qint64 from, qint64 to);

    QPlainTextEdit* _lblText;
    platform::Button* _btnBack;
    QString _path;
    qint64 _start = 0;    // the file offset of the first byte shown (or carried)
    QByteArray _carry;    // the start of a line whose beginning lies before _start
    bool _loaded = false;
    bool _loading = false;
};
