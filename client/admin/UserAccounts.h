#pragma once

#include "client/admin/AdminFrame.h"
#include "client/admin/CurrentLogin.h"
#include "client/admin/ServerLoop.h"

#include <QString>
#include <QStringList>

#include <functional>

// What the user accounts dialog shows of one account.
struct UserAccountFields
{
    QString name;
    QString password; // "******" for the stored one
    QString extension;
    // Bits 1 Administer, 2 Distribute, 4 Send, 8 Receive, 16 Remote Access, 32 Fax forward to
    // Email: the six check boxes.
    int permission = 0;
    int forwardIndex = -1; // 0 never, 1 when the user is offline, 2 always
    int smtpChoice = -1;   // 0 public SMTP settings, 1 the account's own
    QString emailTo;
    QString smtpServer;
    QString smtpAccount;
    QString smtpPassword; // "******" for the stored one
    QString emailFrom;
};

class IUserAccountsView : public IAdminView
{
public:
    // Control ids (their object names).
    static constexpr int kList = 1043;
    static constexpr int kName = 1054;
    static constexpr int kPassword = 1061;
    static constexpr int kExtension = 1055;
    static constexpr int kAdminister = 1050;
    static constexpr int kDistribute = 1053;
    static constexpr int kSend = 1052;
    static constexpr int kReceive = 1051;
    static constexpr int kRemote = 1174;
    static constexpr int kForward = 1175;
    static constexpr int kForwardMode = 1047;
    static constexpr int kPublicSmtp = 1048;
    static constexpr int kPrivateSmtp = 1049;
    static constexpr int kEmailTo = 1060;
    static constexpr int kSmtpServer = 1056;
    static constexpr int kSmtpAccount = 1057;
    static constexpr int kSmtpPassword = 1058;
    static constexpr int kEmailFrom = 1059;
    static constexpr int kAdd = 1045;
    static constexpr int kDelete = 1044;
    static constexpr int kApply = 1046;
    static constexpr int kSynchronizing = 1062;

    virtual void SetFields(const UserAccountFields &fields) = 0;
    virtual UserAccountFields GetFields() const = 0;
    // The list box: its entries and the selected one (-1: none).
    virtual void ShowNames(const QStringList &names, int selected) = 0;
    // Limit A (recipient), B (sender, SMTP server), C (SMTP account and password).
    virtual void SetLimits(int limitA, int limitB, int limitC) = 0;
    virtual void SetReadOnly(int id, bool readOnly) = 0;
    virtual void SetControlText(int id, const QString &text) = 0;
    virtual void FocusControl(int id) = 0;
    virtual void ShowSynchronizing(bool show) = 0;
};

// The administrator's accounts dialog: GET_USER_LIST when it opens (answered by a posted
// message), GET_USER_INFO for the selected account (synchronous, on the member connection),
// and ADD_USER, MODIFY_USER and DELETE_USER to every server of the server list (CServerLoop).
// Only the last server's success changes the dialog.
class CUserAccounts
{
public:
    static constexpr const char16_t *kPlaceholder = u"******";

    // further: the further servers' addresses, read at each change.
    CUserAccounts(IUserAccountsView &view,
                  ICommandConnection &connection,
                  IAdminMessageSink &boxes,
                  ICurrentLogin &login,
                  std::function<QStringList()> further,
                  CServerLoop::Factory factory = nullptr,
                  AdminTimings timings = AdminTimings());

    void OnInitDialog();
    // The member connection's posts: the account list, its refusal, an unanswered end, the
    // connection's loss. True when handled.
    bool OnMessage(MSG &msg);
    void OnSelChange(int index);
    void OnForwardModeChange(int index);
    void OnSmtpChoice(int choice);
    void OnAdd();
    void OnApply();
    void OnDelete();
    void OnDestroy();

    const QStringList &Names() const { return m_names; }
    int Selected() const { return m_selected; }
    bool Adding() const { return m_adding; }
    int AdminExtLength() const { return m_adminExtLen; }
    const UserAccountFields &Fields() const { return m_fields; }

    // The field limits A, B and C for a server version.
    static int LimitA(int version) { return version >= 4 ? 254 : 60; }
    static int LimitB(int version) { return version >= 4 ? 128 : 60; }
    static int LimitC(int version) { return version >= 4 ? 128 : 30; }

private:
    QString SelectedName() const;
    void ShowList();
    void LoadSelected();
    void ApplyForwardRule();
    void SetNormalMode();
    void FillList(int version, const QStringList &names);
    void Refresh() { m_view.SetFields(m_fields); }

    IUserAccountsView &m_view;
    ICommandConnection &m_connection;
    ICurrentLogin &m_login;
    std::function<QStringList()> m_further;
    CAdminFrame m_frame;
    CServerLoop m_loop;
    QStringList m_names;
    int m_selected = -1;
    bool m_adding = false;
    UserAccountFields m_fields;
    bool m_remoteLoaded = false;
    int m_adminExtLen = 3;
    bool m_closed = false;
    // Set after an account load that got no answer: the connection dropped itself then (so
    // that the late reply cannot answer the next request), and the end it reports is no
    // reason to close the dialog.
    bool m_droppedByWait = false;
};
