// Replies of the account and binding dialogs as the server could send them: the input is
// UTF-16LE text, read as a GET_USER_INFO reply by the accounts dialog and as the BIND of a
// GET_SERVER_BIND reply by the binding dialog.
#include "client/admin/FakeCommandConnection.h"
#include "client/admin/ScriptedMessageSink.h"
#include "client/admin/ServerBinding.h"
#include "client/admin/UserAccounts.h"
#include "client/session/LoginThread.h"
#include "client/session/SendCmdThread.h"

#include <cstdint>

namespace {

// Stands in for the accounts dialog's window: it has no handle and ignores every update except the
// fields.
class View : public IUserAccountsView
{
public:
    HWND Handle() const override { return 0; }
    void EnableControl(int, bool) override {}
    void EndDialog(int) override {}
    // Kept so that GetFields hands back what was last set, as a real form would with nobody
    // typing.
    void SetFields(const UserAccountFields &fields) override { m_fields = fields; }
    UserAccountFields GetFields() const override { return m_fields; }
    void ShowNames(const QStringList &, int) override {}
    void SetLimits(int, int, int) override {}
    void SetReadOnly(int, bool) override {}
    void SetControlText(int, const QString &) override {}
    void FocusControl(int) override {}
    void ShowSynchronizing(bool) override {}
    UserAccountFields m_fields;
};

class Login : public ICurrentLogin
{
public:
    QString UserName() const override { return QStringLiteral("admin"); }
    QString StoredPassword() const override { return QString(); }
    int Permission() const override { return 0; }
    void PasswordChanged(const QString &) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString text;
    text.reserve(qsizetype(size / 2));
    // Low byte first: 0x41 0x00 becomes U+0041. The i + 1 bound drops an odd last byte, and input
    // under two bytes gives an empty text. Unpaired surrogates go through unchanged.
    for (size_t i = 0; i + 1 < size; i += 2)
        text.append(QChar(char16_t(data[i] | (data[i + 1] << 8))));

    // The result is dropped; this only has to get through any text.
    CServerBinding::ParseBind(CLoginThread::GetValue(text, QStringLiteral("BIND")),
                              QStringLiteral("main"));

    // Declared before accounts, these objects are destroyed after it.
    View view;
    CFakeCommandConnection connection;
    CScriptedMessageSink boxes;
    Login login;
    AdminTimings timings;
    timings.syncWaitMs = 0;
    CUserAccounts accounts(view, connection, boxes, login, nullptr, nullptr, timings);
    // Queued before the message is handled, so the reply is already waiting if the handler asks
    // for the user's details.
    connection.QueueText(text);
    // A list of one name gives the dialog a user to ask about.
    MSG list(0, WM_USER_LIST_READY, 4, MakePayload<QStringList>(QStringList{QStringLiteral("a")}));
    accounts.OnMessage(list);
    return 0;
}
