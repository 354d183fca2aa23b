#pragma once

#include <QApplication>

#include <functional>

class QProgressDialog;
class QTimer;
class QWidget;

// The one QApplication of a widget test program, made on first use (listing the tests needs
// no display): the offscreen platform unless the caller chose one, the Fusion style.
QApplication &TestApplication();

// Runs Qt events until cond() holds, at most timeoutMs; false when it did not.
bool ProcessEventsUntil(const std::function<bool()> &cond, int timeoutMs = 10000);

// Writes a picture of the widget as screenshots/<name>.png beside the test programs, to look
// at; name may hold a folder (lang/, pseudo/), which is made.
bool SaveScreenshot(QWidget *widget, const QString &name);

// While `watch` lives, looks every 20 ms for the busy wait's box (RunBusy's) to be the modal
// window; the first time it is, stops and calls act(box).
void WhenBusyBoxShows(QTimer &watch, std::function<void(QProgressDialog &)> act);
