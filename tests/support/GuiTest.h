#pragma once

#include <QApplication>

#include <functional>

// The one QApplication of a widget test binary (offscreen platform under CTest).
QApplication &TestApplication();

// Runs Qt events until cond() holds, at most timeoutMs; false when it did not.
bool ProcessEventsUntil(const std::function<bool()> &cond, int timeoutMs = 10000);
