#pragma once

#include "platform/ui/Skin.h"

#include <QPointer>

namespace platform {

class ActionBarSkin;

// The bar at the top of a navigator: the active screen's title (or its title content) between
// its navigation content on the left and its action content on the right. The navigator fills
// it from the active screen; the widgets stay the screen's, the bar only shows them.
class ActionBar : public SkinnableComponent {
    Q_OBJECT
public:
    explicit ActionBar(QWidget* parent = nullptr);

    QString title() const { return _title; }
    void setTitle(const QString& title);
    QWidget* titleContent() const { return _titleContent; }
    QList<QWidget*> navigationContent() const;
    QList<QWidget*> actionContent() const;
    // Shows these widgets (not owned) in place of the ones shown so far; the previous ones are
    // left where they are, for their owner to take back.
    void setContent(QWidget* titleContent, const QList<QWidget*>& navigationContent,
                    const QList<QWidget*>& actionContent);

    ActionBarSkin* actionBarSkin() const;

Q_SIGNALS:
    void titleChanged();
    void contentChanged();

protected:
    Skin* createDefaultSkin() override;

private:
    QString _title;
    QPointer<QWidget> _titleContent;
    QList<QPointer<QWidget>> _navigation;
    QList<QPointer<QWidget>> _action;
};

} // namespace platform
