#pragma once

#include "platform/ui/ButtonBarSkin.h"

// The application's button-bar skin (the call-type filter, the routing choice) and the base of
// the tab bar's skin: segments made by the first, middle and last factories with their segment
// skins, in a data group whose neighbours overlap by one pixel; the whole bar at half opacity
// while disabled. A subclass that sets a factory or its own data-group layout first keeps it.
class ButtonBarSkin : public platform::ButtonBarSkin {
    Q_OBJECT
public:
    static inline const QString SKIN_CLASS = QStringLiteral("ButtonBarSkin");

    explicit ButtonBarSkin(QWidget* parent = nullptr);

    static void registerSkinClass();

protected:
    // Makes what a subclass has not made already; runs when the skin is attached, before the
    // host makes its buttons.
    void createChildren() override;
    void attached() override;
    void stateChanged(const QString& oldState, const QString& newState) override;
    QSize measure() const override;
    void updateDisplayList(int width, int height) override;
    void paintEvent(QPaintEvent* event) override;

    // Set by a subclass that brings its own data-group layout.
    bool dataGroupMade = false;
};
