#pragma once

#include "platform/events/EventDispatcher.h"

#include <QColor>
#include <QHash>
#include <QVariant>
#include <QWidget>

namespace platform {

class Stage;

// The base of every widget of the toolkit: a QWidget that is also an EventDispatcher, reads its
// look from the StyleManager, knows whether it is on the Stage and has a Flex-like life
// (createChildren, creationComplete, measure, updateDisplayList).
//
// Events and signals. What happens to a component (created, put on or taken off the stage,
// activated, opened, closed, tapped, a selection changing) is raised as a string-typed
// platform::Event through the component's own EventDispatcher, with the type constants of the
// raising class (UIComponent::CREATION_COMPLETE, View::VIEW_ACTIVATE, PopUpEvent::CLOSE, ...).
// A change of an observable value (title, badge, scroll position, data) is a Qt NOTIFY signal.
// Every dispatch point catches and logs what a listener throws.
//
// Sizes are device pixels; components convert design pixels with DesignMetrics::px().
class UIComponent : public QWidget, public EventDispatcher {
    Q_OBJECT
    Q_PROPERTY(QString styleName READ styleName WRITE setStyleName)
public:
    static inline const QString CREATION_COMPLETE = QStringLiteral("creationComplete");
    static inline const QString ADDED_TO_STAGE = QStringLiteral("addedToStage");
    static inline const QString REMOVED_FROM_STAGE = QStringLiteral("removedFromStage");

    explicit UIComponent(QWidget* parent = nullptr);
    ~UIComponent() override;

    // ---- styles ------------------------------------------------------------------------------
    QString styleName() const { return _styleName; }
    void setStyleName(const QString& name);  // one or more names, separated by blanks
    // The component's value of a style: inline, then the sheet, then (inheriting styles) the
    // nearest UIComponent ancestor, then global. Invalid when nothing declares it.
    QVariant getStyle(const QString& name) const;
    bool hasStyle(const QString& name) const { return getStyle(name).isValid(); }
    void setStyle(const QString& name, const QVariant& value);  // inline; invalid value clears
    double styleNumber(const QString& name, double fallback = 0) const;
    QColor styleColor(const QString& name, const QColor& fallback = QColor()) const;
    QString styleString(const QString& name, const QString& fallback = QString()) const;
    // A font from fontFamily, fontSize (design pixels), fontWeight, fontStyle and trackingLeft.
    QFont styleFont() const;
    // The backgroundColor the styles declare, at backgroundAlpha (1 unless declared); invalid
    // when no backgroundColor is declared.
    QColor declaredBackground() const;
    // Class names from the most derived to UIComponent, without namespaces.
    QStringList typeChain() const;

    // ---- layout ------------------------------------------------------------------------------
    // A component out of the layout keeps its own geometry; the toolkit's layouts skip it.
    bool includeInLayout() const { return _includeInLayout; }
    void setIncludeInLayout(bool include);
    // Share of the parent's room in percent (the toolkit's layouts read them); negative: unset.
    double percentWidth() const { return _percentWidth; }
    void setPercentWidth(double percent);
    double percentHeight() const { return _percentHeight; }
    void setPercentHeight(double percent);

    void invalidateSize();         // measure again (inside a LayoutPass only when the measure changed)
    void invalidateDisplayList();  // run updateDisplayList on the next turn (or at validateNow)
    void validateNow();            // run what is pending at once
    QSize sizeHint() const override;

    // Opacity of the whole component, 0 to 1.
    double alpha() const { return _alpha; }
    void setAlpha(double alpha);

    // ---- life --------------------------------------------------------------------------------
    // Runs createChildren once, initializes the component children, then raises
    // "creationComplete". Called when the component is first polished or shown, and by the
    // containers that add it (navigators, popups, lists), so listeners added in a constructor hear it.
    void initialize();
    bool initialized() const { return _initialized; }
    bool isOnStage() const { return _onStage; }
    Stage* stage() const;

    // The back key's default handling, asked by the Stage when no listener prevented it.
    // Returns true when the component acted on it.
    virtual bool handleBackKey() { return false; }

protected:
    virtual void createChildren() {}
    virtual QSize measure() const;
    virtual void updateDisplayList(int width, int height);
    // Called when styles may have changed; empty name: any style. The default measures and
    // lays out again and repaints.
    virtual void styleChanged(const QString& name);
    // Shows alpha(); the default puts an opacity effect on the widget below 1.
    virtual void applyAlpha();

    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class Stage;
    void refreshStage();
    static void setOnStageTree(QWidget* root, bool onStage);
    void notifyStyleChange(const QString& name);
    void ensureMerged() const;
    void scheduleValidation();

    QString _styleName;
    QStringList _styleNames;
    QVariantHash _inline;
    mutable QVariantHash _merged;
    mutable quint64 _mergedGeneration = 0;
    bool _includeInLayout = true;
    double _alpha = 1;
    double _percentWidth = -1;
    double _percentHeight = -1;
    bool _initialized = false;
    bool _onStage = false;
    bool _displayListDirty = false;
    bool _validationPending = false;
    // What measure() gave when last asked (by a layout, mostly).
    mutable QSize _lastMeasure;
    mutable bool _measured = false;
};

} // namespace platform
