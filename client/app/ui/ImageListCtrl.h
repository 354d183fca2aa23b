#pragma once

#include <QIcon>
#include <QList>
#include <QListWidget>

// The list that shows faxes as pictures while no fax list is current: icons of its own,
// fitted to its parent.
class CImageListCtrl : public QListWidget
{
    Q_OBJECT

public:
    explicit CImageListCtrl(QWidget *parent = nullptr);
    ~CImageListCtrl() override;

    void AddImage(const QIcon &icon, const QString &text);
    const QList<QIcon> &Images() const { return m_images; }
    // Every item, and with them every picture.
    void Clear();
    void FitToParent();

private:
    QList<QIcon> m_images;
};
