#pragma once

#include <QWidget>

// A part set in a box of its own with paddings (design pixels), as wide as the box: the room
// around a text that its label does not keep itself.
class PaddedBox : public QWidget {
    Q_OBJECT
public:
    PaddedBox(QWidget* part, int left, int top, int right, int bottom, QWidget* parent = nullptr);
};
