#pragma once

#include <QString>
#include <QStringList>

class IProgramLauncher;

// A message with attachments handed to the user's mail program, whose window then lets the
// user address and send it. The desktop's "xdg-email" does the handing on: the subject and
// every attachment go to it as separate arguments, so names with blanks, quotes or any script
// reach it as they are.
//
// Error states: 0 ready, 1 no mail program can be reached (no xdg-email, or it finds no mail
// tool), 2 the mail helper is not usable. The constructor tells the user once; the caller reads
// m_nError before sending.
class CMapiMail
{
public:
    static constexpr unsigned AFX_IDP_FAILED_MAPI_LOAD = 0xF118;
    static constexpr unsigned AFX_IDP_INVALID_MAPI_DLL = 0xF119;
    static constexpr unsigned AFX_IDP_FAILED_MAPI_SEND = 0xF11A;
    // How long Send waits to learn whether the mail program took the message. A helper still
    // running then has found its program and is left to it.
    static constexpr int SendWaitMs = 10000;

    // program: the helper; empty is "xdg-email" from PATH.
    explicit CMapiMail(IProgramLauncher &launcher, const QString &program = QString());

    bool AddAttachment(const QString &path, const QString &displayName = QString());
    void SetSubject(const QString &subject) { m_strSubject = subject; }

    // The helper's arguments for the message as it stands.
    QStringList Arguments() const;
    // Hands the message on; failures other than a cancel are told to the user. Returns 0.
    int Send(unsigned flags = 0);

    int m_nError = 0;
    int m_nWaitMs = SendWaitMs;

    // The note: one blank per attachment, attachment i at the i-th blank.
    QString m_strNoteText;
    QStringList m_attachments;
    QString m_strSubject;

private:
    IProgramLauncher &m_launcher;
    QString m_program;
};
