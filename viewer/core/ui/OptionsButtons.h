#pragma once

#include <functional>

class QBoxLayout;
class QDialog;

// The button row of the option dialogs, added to the end of the layout: OK (accept), Cancel
// (reject) and Default ("1103"), which calls toDefaults to show the default options in the
// dialog's fields.
void AddOptionsButtons(QDialog &dialog, QBoxLayout &layout, std::function<void()> toDefaults);
