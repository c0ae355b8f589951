#pragma once

#include <QAccessible>

class QWidget;

// The roles assistive technology hears for widgets whose Qt class says too
// little. Top-level windows made straight from QWidget (the main window, the
// help window) report as frames named by their captions, as a desktop's main
// windows do; without this they are nameless fillers. The windows'
// constructors call InstallWindowAccessibility; it installs once.
void InstallWindowAccessibility();

// A widget that stands for something Qt has no class for here (a panel that
// is the status bar, a line that is a separator) reports this role. Set it
// before the widget is first shown.
void SetAccessibleRole(QWidget& widget, QAccessible::Role role);
