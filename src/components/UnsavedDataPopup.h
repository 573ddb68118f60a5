#pragma once

#include "platform/ui/PopUp.h"
#include "platform/ui/Stage.h"
#include "platform/ui/View.h"

#include <QPointer>

namespace platform {
class Label;
}
class PopUpMessage;

// The modal question whether to save, discard or stay, which edit screens put up when the user
// leaves with unsaved changes (through Main.DiscardPrompt). Save raises "onSave", discard
// "onDiscard"; the cancel label, the back key and any other tap close it without an event.
// Used once: every prompt makes a new popup, which deletes itself after closing.
class UnsavedDataPopup : public platform::PopUp {
    Q_OBJECT
    Q_PROPERTY(QString Message READ Message WRITE setMessage NOTIFY MessageChanged)
public:
    static inline const QString ON_SAVE = QStringLiteral("onSave");
    static inline const QString ON_DISCARD = QStringLiteral("onDiscard");
    static constexpr int TOP_OFFSET = 134;

    explicit UnsavedDataPopup(QWidget* parent = nullptr);
    ~UnsavedDataPopup() override;

    platform::View* activeView() const { return _activeView; }
    QString Message() const { return _message; }
    void setMessage(const QString& message);

    // Opens over the active screen with the question msg; nothing when no screen is active.
    void show(const QString& msg = QString());
    // Sizes and places the popup against activeView and arms the closing by an outside tap.
    void center();
    // Stops listening to the stage and closes; raises nothing.
    void close();

    platform::Label* messageDisplay() const { return _lblMessage; }
    // The question's part: it scrolls when the box cut to the screen cannot show all of it.
    PopUpMessage* messageArea() const { return _messageArea; }
    platform::Label* saveLabel() const { return _lblSave; }
    platform::Label* discardLabel() const { return _lblDiscard; }
    platform::Label* cancelLabel() const { return _lblCancel; }

Q_SIGNALS:
    void MessageChanged();

protected:
    platform::Skin* createDefaultSkin() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int heightForPopupWidth(int width) const;
    void layoutParts();
    void onStageTap(platform::Event& event);
    void onStageKey(platform::Event& event);
    void stopListening();

    QString _message;
    QPointer<platform::View> _activeView;
    platform::Label* _lblMessage;
    PopUpMessage* _messageArea;
    platform::Label* _lblSave;
    platform::Label* _lblDiscard;
    platform::Label* _lblCancel;
    bool _tapArmed = false;
    quint64 _keyListener = 0;
    quint64 _tapListener = 0;
};
