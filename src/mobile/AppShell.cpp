#include "AppShell.h"

namespace {
AppShell* g_shell = nullptr;
}

AppShell* AppShell::current() { return g_shell; }
void AppShell::setCurrent(AppShell* shell) { g_shell = shell; }
