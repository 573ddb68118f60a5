#pragma once

#include "views/BaseView.h"

#include <QStringList>

class QTextEdit;

namespace platform {
class Button;
}

// The first-run agreement: the licence, the emergency-calling warning and the data-usage warning,
// one page per screen, each accepted in turn. The page index comes as the screen's data. Accepting
// the last page records the acceptance and opens the first-run connection screen; the back key on
// the first page ends the application with EXIT_CODE_DECLINED.
class WarningsView : public BaseView {
    Q_OBJECT
public:
    static constexpr int EXIT_CODE_DECLINED = 100;
    static const QStringList& pageNames();

    WarningsView();

    int currentPage() const { return _currentPage; }
    // The accept control's tap.
    void Accept();

    platform::Button* btnSave() const { return _btnSave; }
    QTextEdit* txtPage() const { return _txtPage; }

    // Where an agreement page or the style sheet is read: the installation's assets folder when
    // the installation has one, else the assets built into the application.
    static QString installedFile(const QString& relativePath);

    bool backKeyHandledByView() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadStyleSheet();
    void loadPage();
    static QString readUtf8(const QString& path);

    int _currentPage = 0;
    platform::Button* _btnSave;
    QTextEdit* _txtPage;
    bool _dragging = false;
    double _dragStartY = 0;
    int _dragStartValue = 0;
};
