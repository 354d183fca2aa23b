#include "OrvaneContextMenu.h"

#include "printing/handoff/HandOffList.h"
#include "printing/handoff/ProductConfig.h"

#include "platform/base/DebugTrace.h"
#include "platform/ui/StringTable.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

COrvaneContextMenu::COrvaneContextMenu(IShellExtHost &host, QString installFolder)
    : m_host(host)
    , m_installFolder(std::move(installFolder))
{}

HRESULT COrvaneContextMenu::Initialize(const QStringList &selection)
{
    // A host may initialise one object again for a new selection: the old paths must go, or
    // a stale file would decide the menu and be faxed without being selected.
    m_paths.clear();
    for (const QString &path : selection) {
        if (!path.isEmpty() && path.size() <= PathMax)
            m_paths.append(path);
    }
    return m_paths.isEmpty() ? E_INVALIDARG : S_OK;
}

bool COrvaneContextMenu::IsSupport()
{
    if (m_paths.isEmpty())
        return false;
    QElapsedTimer timer;
    timer.start();
    QString list;
    QString folder;
    // APP_PATH plays no part in the test, but an installation without it is not served.
    if (!m_host.ReadAppPath(&folder) || !m_host.ReadSupportList(&list))
        return false;
    bool supported = false;
    bool seenExtension = false;
    for (const QString &path : m_paths) {
        // Each entry is judged by its own name, never by a '.' in the folders above it. A
        // folder (or a name without '.') after a file is skipped; one before every file ends
        // the test, as does an empty extension.
        const QFileInfo entry(path);
        const bool folder = entry.isDir() || !entry.fileName().contains(u'.');
        if (folder && seenExtension)
            continue;
        const QString extension = folder ? QString() : entry.suffix();
        if (extension.isEmpty() || extension.size() > 4)
            break;
        seenExtension = true;
        DebugTrace(qUtf8Printable(u'|' + extension.toLower() + QStringLiteral("|\r\n")));
        if (CProductConfig::IsSupportedExtension(list, extension)) {
            supported = true;
            break;
        }
    }
    DebugTrace(
        qUtf8Printable(QStringLiteral("\r\nIssupport use time %1 ms\r\n").arg(timer.elapsed())));
    return supported;
}

HRESULT COrvaneContextMenu::QueryContextMenu(
    IContextMenuTarget &menu, UINT index, UINT firstCommand, UINT lastCommand, UINT flags)
{
    Q_UNUSED(lastCommand);
    if (flags & CMF_DEFAULTONLY)
        return SuccessCode(0);
    if (IsSupport())
        menu.InsertItem(index, firstCommand, LoadString(MenuTextId));
    return SuccessCode(2);
}

HRESULT COrvaneContextMenu::GetCommandString(UINT_PTR command,
                                             UINT flags,
                                             QString *text,
                                             UINT size) const
{
    if (command != 0 || size == 0
        || (flags != GCS_HELPTEXTA && flags != GCS_HELPTEXTW && flags != GCS_VERBW))
        return E_INVALIDARG;
    const int room = int(qMin<UINT>(size - 1, HelpTextMax));
    *text = LoadString(HelpTextId).left(room);
    return S_OK;
}

HRESULT COrvaneContextMenu::InvokeCommand(bool verbIsText, UINT_PTR verb)
{
    m_listFile.clear();
    m_refused.clear();
    if (verbIsText || verb != 0)
        return E_INVALIDARG;
    // An installation without APP_PATH is not served. The program started is the one beside
    // this one, whatever folder the value names: what the file manager runs for every account
    // stays in the install folder.
    QString folder;
    if (!m_host.ReadAppPath(&folder))
        return E_INVALIDARG;
    for (qsizetype i = 1; i < m_paths.size(); ++i)
        DebugTrace(qUtf8Printable(QStringLiteral("files:") + m_paths[i] + QStringLiteral("\r\n")));
    DebugTrace(
        qUtf8Printable(QStringLiteral("FileList:") + m_paths.join(u'|') + QStringLiteral("|\r\n")));
    const QString listFile = CHandOffList::Write(CHandOffList::FaxListPrefix, m_paths, &m_refused);
    if (listFile.isEmpty())
        return E_INVALIDARG;
    if (!m_host.Start(m_installFolder + QString::fromLatin1(PrintThroughProgram),
                      listFile,
                      SW_SHOW)) {
        // Nobody will read the list: leave nothing behind.
        QFile::remove(listFile);
        return E_FAIL;
    }
    m_listFile = listFile;
    return S_OK;
}
