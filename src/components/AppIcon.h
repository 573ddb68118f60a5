#pragma once

#include <QIcon>

// The application's mark (the square of the company logo) as the window's icon, drawn at the
// sizes window systems and task bars ask for.
class AppIcon {
public:
    static QIcon icon();
};
