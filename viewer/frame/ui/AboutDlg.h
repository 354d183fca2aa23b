#pragma once

#include <QDialog>

class QLabel;

namespace lintrel {

// The viewer's about box: its icon and name, the date and time it was built, and "build " with
// its version.
class CAboutDlg : public QDialog
{
    Q_OBJECT
public:
    CAboutDlg(const QString &version, QWidget *parent = nullptr);

    QLabel *Icon() const { return m_icon; }
    QLabel *Name() const { return m_name; }
    QLabel *Date() const { return m_date; }
    QLabel *Time() const { return m_time; }
    QLabel *Build() const { return m_build; }

private:
    QLabel *m_icon = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_date = nullptr;
    QLabel *m_time = nullptr;
    QLabel *m_build = nullptr;
};

} // namespace lintrel
