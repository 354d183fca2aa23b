#pragma once

#include <QObject>

class QDialog;
class QFontMetrics;

// Keeps every dialog at least as wide as its title, so that the window manager does not cut it
// ("Orvane...Setup"): installed on the application, it widens a dialog as it is shown and when
// its title changes. The dialog's own layout still decides when it is wider.
class CDialogTitleWidth : public QObject
{
public:
    using QObject::QObject;

    // The width a window needs for `title` in its title bar: the text and room for the icon and
    // the buttons beside it.
    static int NeededWidth(const QString &title, const QFontMetrics &metrics);
    // Widens the dialog to NeededWidth when it is narrower.
    static void Fit(QDialog &dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
