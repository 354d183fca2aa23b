#pragma once

#include <QDialog>

namespace dunmere {

// "About Orvane" (dialog 1001): the program's icon (res/orvane.png of the install folder) and
// name, and the build date (1125), build time (1126) and "build " with the file version (1110).
class CAboutDlg : public QDialog
{
public:
    explicit CAboutDlg(const QString &installFolder, QWidget *parent = nullptr);

    static QString BuildText();
};

} // namespace dunmere
