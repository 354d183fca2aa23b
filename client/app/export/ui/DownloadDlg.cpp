/*
 * Creates the download logic behind the shared progress window and starts it from the constructor,
 * with a command connection as the default factory.
 */
#include "DownloadDlg.h"

#include "client/admin/CmdConnection.h"

CDownloadDlg::CDownloadDlg(DownloadParams params,
                           QWidget *parent,
                           CDownloadFile::ConnectionFactory factory)
    : CTransferProgressDlg(parent,
                           {.dialog = "178", .status = "1036", .bar = "1109", .cancel = "1108"})
{
    if (!factory) {
        // Copied out because params is moved into the logic below, while the factory may be called
        // later.
        const QString server = params.serverAddr;
        factory = [server] { return std::make_unique<CCmdConnection>(server); };
    }
    m_logic = std::make_unique<CDownloadFile>(*this, *this, std::move(factory), std::move(params));
    m_logic->OnInitDialog();
}

CDownloadDlg::~CDownloadDlg()
{
    // Nothing may reach WindowProc once the logic starts to go.
    DestroyHandle();
    m_logic->OnDestroy();
}
