#include "MapiMail.h"

#include "ProgramLauncher.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

#include <QStandardPaths>

namespace {

// xdg-email's exit code when it finds no mail tool; 1, 2 and 4 are a bad call, a missing file
// and a failed hand-over.
constexpr int kXdgToolMissing = 3;

} // namespace

CMapiMail::CMapiMail(IProgramLauncher &launcher, const QString &program)
    : m_launcher(launcher)
    , m_program(program)
{
    if (m_program.isEmpty())
        m_program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (m_program.isEmpty()) {
        m_nError = 1;
        MessageBox(0, LoadString(AFX_IDP_FAILED_MAPI_LOAD), QString(), MB_OK | MB_ICONERROR);
    }
}

bool CMapiMail::AddAttachment(const QString &path, const QString &)
{
    // xdg-email names an attachment after its file: a display name has nowhere to go.
    m_attachments << path;
    return true;
}

QStringList CMapiMail::Arguments() const
{
    QStringList args;
    if (!m_strSubject.isEmpty())
        args << QStringLiteral("--subject") << m_strSubject;
    if (!m_strNoteText.isEmpty())
        args << QStringLiteral("--body") << m_strNoteText;
    for (const QString &path : m_attachments)
        args << QStringLiteral("--attach") << path;
    return args;
}

int CMapiMail::Send(unsigned)
{
    if (m_nError != 0)
        return 0;
    for (qsizetype i = 0; i < m_attachments.size(); ++i)
        m_strNoteText += u' ';
    QStringList args = Arguments();
    // A note of blanks only would open the message with an empty body line: leave it out.
    const qsizetype body = args.indexOf(QStringLiteral("--body"));
    if (body >= 0 && m_strNoteText.trimmed().isEmpty())
        args.remove(body, 2);
    int exitCode = -1;
    int error = 0;
    if (!m_launcher.Run(m_program, args, m_nWaitMs, &exitCode, &error)) {
        m_nError = 1;
        MessageBox(0, LoadString(AFX_IDP_FAILED_MAPI_LOAD), QString(), MB_OK | MB_ICONERROR);
        return 0;
    }
    if (exitCode == kXdgToolMissing) {
        m_nError = 1;
        MessageBox(0, LoadString(AFX_IDP_FAILED_MAPI_LOAD), QString(), MB_OK | MB_ICONERROR);
    } else if (exitCode > 0) {
        MessageBox(0, LoadString(AFX_IDP_FAILED_MAPI_SEND), QString(), MB_OK | MB_ICONERROR);
    }
    return 0;
}
