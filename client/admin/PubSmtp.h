#pragma once

#include "client/admin/AdminFrame.h"

#include <QString>

// The four texts of the public mail settings dialog.
struct PubSmtpFields
{
    QString server;   // SMTP_ADDR
    QString account;  // SMTP_USER
    QString password; // the password field as shown or typed
    QString from;     // EMAIL_ADDR_FROM
};

class IPubSmtpView : public IAdminView
{
public:
    // Control ids (their object names).
    static constexpr int kServer = 1174;
    static constexpr int kAccount = 1175;
    static constexpr int kPassword = 1176;
    static constexpr int kFrom = 1177;
    static constexpr int kApply = 1046;

    virtual void SetFields(const PubSmtpFields &fields) = 0;
    virtual PubSmtpFields GetFields() const = 0;
    // Limit A of the server and address fields, limit B of the account and password fields.
    virtual void SetLimits(int limitA, int limitB) = 0;
};

// The public mail settings dialog's logic: GET_PUB_SMTP_SETTING when it opens (plain wait; no
// answer closes it), SET_PUB_SMTP_SETTING on Apply (synchronous request).
class CPubSmtp
{
public:
    static constexpr const char16_t *kPlaceholder = u"******";

    CPubSmtp(IPubSmtpView &view,
             ICommandConnection &connection,
             IAdminMessageSink &boxes,
             AdminTimings timings = AdminTimings());

    // False when the dialog closed (no answer, or the connection could not start: the dialog
    // has nothing to show then either).
    bool OnInitDialog();
    void OnApply();
    void OnDestroy();

    int Version() const { return m_version; }

    // The field limits for a server version: 128 and 128 above 3, else 60 and 30.
    static int LimitA(int version) { return version > 3 ? 128 : 60; }
    static int LimitB(int version) { return version > 3 ? 128 : 30; }
    // SMTP_PWD of Apply: empty when the field holds nothing but asterisks (the server keeps
    // its password), otherwise the field as typed.
    static QString PasswordValue(const QString &field);

private:
    IPubSmtpView &m_view;
    ICommandConnection &m_connection;
    CAdminFrame m_frame;
    int m_version = 2;
};
