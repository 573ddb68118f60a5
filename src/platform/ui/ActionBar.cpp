/*
 * Holds the title and the widgets shown in the bar, and leaves their placing to the skin. A title
 * change reaches the skin by signal, new content by a direct refreshContent() call.
 */
#include "platform/ui/ActionBar.h"

#include "platform/ui/ActionBarSkin.h"

namespace platform {

ActionBar::ActionBar(QWidget* parent) : SkinnableComponent(parent) {}

void ActionBar::setTitle(const QString& title) {
    if (title == _title) return;
    _title = title;
    Q_EMIT titleChanged();
}

QList<QWidget*> ActionBar::navigationContent() const {
    QList<QWidget*> out;
    // A widget its owner has deleted leaves a null QPointer, which is skipped here.
    for (const auto& w : _navigation)
        if (w) out.append(w);
    return out;
}

QList<QWidget*> ActionBar::actionContent() const {
    QList<QWidget*> out;
    for (const auto& w : _action)
        if (w) out.append(w);
    return out;
}

void ActionBar::setContent(QWidget* titleContent, const QList<QWidget*>& navigationContent,
                           const QList<QWidget*>& actionContent) {
    _titleContent = titleContent;
    _navigation.clear();
    for (QWidget* w : navigationContent) _navigation.append(w);
    _action.clear();
    for (QWidget* w : actionContent) _action.append(w);
    // Without an action-bar skin nothing is lost: the skin fetches the content itself when it is
    // attached.
    if (auto* s = actionBarSkin()) s->refreshContent();
    Q_EMIT contentChanged();
}

ActionBarSkin* ActionBar::actionBarSkin() const { return qobject_cast<ActionBarSkin*>(skin()); }

Skin* ActionBar::createDefaultSkin() { return new ActionBarSkin; }

} // namespace platform
