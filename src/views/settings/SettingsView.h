#pragma once

#include "views/BaseView.h"

#include <QPointer>
#include <QString>

class ConfigItem;

namespace platform {
class Timer;
}

// The settings hub, the entry to every settings screen: connection, profile, notifications,
// softphone, diagnostics, about and the help site, and the developer screen while developer mode
// is on. Seven quick taps on its content (each within 500 ms of the one before), confirmed, switch
// developer mode on; the hub cannot switch it off (the developer screen does).
class SettingsView : public BaseView {
    Q_OBJECT
public:
    static constexpr int CLICKS_TO_DEVELOPER_MODE = 7;
    static constexpr int CLICK_RESET_MILLISECONDS = 500;

    SettingsView();

    // One tap on the hub's content, counted towards developer mode.
    void contentTapped();
    // The developer-mode prompt's confirm action: developer mode inverted, made current, stored.
    void toggleDeveloperMode();
    // The help site's address for a version number and the first locale of the chain.
    static QString helpUrl(const QString& version, const QString& locale);
    void openHelp();

    unsigned clickCount() const { return _clickCount; }
    QString softphoneWithExtension() const { return _softphoneWithExtension; }
    ConfigItem* row(const QString& name) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onActivated();
    ConfigItem* addRow(const char* name, const char* captionKey, std::function<void()> open);
    void countTapsOn(QWidget* widget);
    void showDeveloperRow();

    unsigned _clickCount = 0;
    QPointer<platform::Timer> _clickTimeout;
    QString _softphoneWithExtension;
    QWidget* _content;
    ConfigItem* _developerRow = nullptr;
    ConfigItem* _softphoneRow = nullptr;
};
