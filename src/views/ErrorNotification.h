#pragma once

#include "views/NotificationStrip.h"

#include <QList>
#include <QPair>
#include <QPointer>

namespace platform {
class Animation;
} // namespace platform

// The strip at the top of every screen that tells the user that talking to the server failed.
// While it is on the stage it hears the REST client's "CommunicationError" and fades the text in,
// holds it about five seconds and fades it out; an error raised while no strip was listening
// (WCF.LastError) is shown by the next strip put on the stage. A tap fades it out at once. At the
// end of every fade it hides itself and clears WCF.LastError; ErrorMessage keeps its text.
//
// It listens only while it is on the stage, so a screen that left the stage never reacts; a new
// fade stops the running one instead of running beside it.
class ErrorNotification : public NotificationStrip {
    Q_OBJECT
    Q_PROPERTY(QString ErrorMessage READ ErrorMessage WRITE setErrorMessage NOTIFY ErrorMessageChanged)
    Q_PROPERTY(double fadeTime READ fadeTime WRITE setFadeTime)
public:
    // The fades: key frames (ms, opacity) and their length.
    enum class Fade { Show, DelayHide, Hide };
    static QList<QPair<int, double>> keyFrames(Fade fade);
    static int duration(Fade fade);

    explicit ErrorNotification(QWidget* parent = nullptr);

    QString ErrorMessage() const { return _errorMessage; }
    void setErrorMessage(const QString& text);

    void show();
    void hide();
    // Shown as it is, at full strength, until tapped or hidden: the base view's not-connected
    // warning. A running fade stops, so its end does not take the warning away.
    void showWarning();

    bool isFading() const;

    double fadeTime() const { return _fadeTime; }
    void setFadeTime(double ms);

Q_SIGNALS:
    void ErrorMessageChanged();

protected:
    QSize measure() const override;
    void tapped(QMouseEvent* event) override;

private:
    void delayHide();
    void play(Fade fade);
    void startFade(Fade fade);
    void fadeEnded();
    void onAddedToStage();
    void onRemovedFromStage();
    void onCommunicationError(const QString& text);

    QString _errorMessage;
    QPointer<platform::Animation> _fade;
    Fade _playing = Fade::Show;
    double _fadeTime = 0;
    bool _listening = false;
    int _fadeRequest = 0;
};
