#pragma once

#include "client/app/send/DistributeLists.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;

// "Distribute fax": picks the server's user accounts that the selected faxes go to. The user
// list is asked for when the dialog opens, through the request function (GET_USER_LIST on a
// command connection of its own, false when the request could not be sent); its results come
// back through OnUserList, OnNoReply and OnConnectionClosed. OK leaves the chosen names joined
// by "," in ReceiverList().
class CDistributeDlg : public QDialog
{
    Q_OBJECT
public:
    using Request = std::function<bool()>;
    // Shows an error message (text, caption); a message box unless replaced.
    using ErrorBox = std::function<void(const QString &, const QString &)>;

    explicit CDistributeDlg(Request request, QWidget *parent = nullptr);

    void SetErrorBox(ErrorBox box) { m_errorBox = std::move(box); }
    // Sends the request; when it cannot go, the user is told and the dialog ends with Cancel.
    // Returns false then.
    bool Start();

    // The server's answer: the user list (null when the server refused it), no answer before
    // the connection ended, or the connection closed.
    void OnUserList(const QStringList *users);
    void OnNoReply();
    void OnConnectionClosed();

    QString ReceiverList() const { return m_result; }
    const CDistributeLists &Lists() const { return m_lists; }

    // The widgets, by their old control numbers, for tests.
    QTreeWidget *AvailableList() const { return m_available; }
    QTreeWidget *ChosenList() const { return m_chosen; }
    QPushButton *Button(int id) const;

    void accept() override;

private:
    void Fail(unsigned int textId);
    void Refresh(const QStringList &keepAvailable, const QStringList &keepChosen);
    void UpdateButtons();
    static std::vector<int> SelectedRows(const QTreeWidget *list);
    static QStringList SelectedNames(const QTreeWidget *list);

    Request m_request;
    ErrorBox m_errorBox;
    CDistributeLists m_lists;
    QString m_result;
    QTreeWidget *m_available;
    QTreeWidget *m_chosen;
    QLabel *m_wait;
    QPushButton *m_choose;
    QPushButton *m_unchoose;
    QPushButton *m_chooseAll;
    QPushButton *m_unchooseAll;
};
