/*
 * Joins the progress window to a CUploadFile, which gets the dialog as its view, makes its
 * connections through the factory and is started by OnInitDialog at the end of the constructor.
 */
#include "UploadFileDlg.h"

#include "client/admin/CmdConnection.h"

CUploadFileDlg::CUploadFileDlg(UploadFileParams params,
                               QWidget *parent,
                               CUploadFile::ConnectionFactory factory,
                               AdminTimings timings)
    : CTransferProgressDlg(parent, {.dialog = "185", .cancel = "2"})
{
    if (!factory)
        factory = [] { return std::make_unique<CCmdConnection>(); };
    m_logic = std::make_unique<CUploadFile>(*this,
                                            *this,
                                            std::move(factory),
                                            std::move(params),
                                            timings);
    m_logic->OnInitDialog();
}

CUploadFileDlg::~CUploadFileDlg()
{
    // Nothing may reach WindowProc once the logic starts to go.
    DestroyHandle();
    // Called here, while the overrides of this class still work; after done() it is a repeated
    // call.
    m_logic->OnDestroy();
}
