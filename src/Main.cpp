#include "Main.h"

#include "logging/LogHelper.h"
#include "platform/ui/DesignMetrics.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <stdexcept>

namespace {
Main* g_instance = nullptr;
}

Main::Main() {
    if (g_instance) throw std::logic_error("Main");
    g_instance = this;
    _window = new QWidget;
    _window->setObjectName(QStringLiteral("MainWindow"));
    _window->setWindowTitle(QStringLiteral("Dorvia Mobile"));
    _window->setFixedSize(platform::DesignMetrics::phoneSize());
    auto* layout = new QVBoxLayout(_window);
    auto* label = new QLabel(QStringLiteral("Dorvia Mobile"), _window);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    LogHelper::info(QStringLiteral("Main: application window created ({0}x{1})"), _window->width(),
                    _window->height());
}

Main::~Main() {
    delete _window;
    if (g_instance == this) g_instance = nullptr;
}

Main& Main::Instance() {
    if (!g_instance) throw std::logic_error("Main: no instance");
    return *g_instance;
}

bool Main::exists() { return g_instance != nullptr; }

void Main::show() {
    if (_window) _window->show();
}
