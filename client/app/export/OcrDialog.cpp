/*
 * Splits each recognition into a short set-up and a timer handler. Opening the dialog or pressing
 * Retry only prepares the window and arms the timer; OnTimer then does the blocking work, shows
 * the text, and either ends the dialog or gives the controls back.
 */
#include "OcrDialog.h"

#include "client/app/export/ExportStrings.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

COcrDialog::COcrDialog(IOcrView &view, IOcrEngine *engine, Params params)
    : m_view(view)
    , m_engine(engine)
    , m_params(std::move(params))
{}

void COcrDialog::OnInitDialog()
{
    const OcrOptions o = OcrOptions::Read(m_params.iniPath);
    m_checks = {o.autoRotate, o.autoStraighten, o.autoCutHeadTail};
    m_view.SetChecks(m_checks);
    m_view.SetStatus(LoadString(IDS_OCR_RECOGNIZING));
    m_view.ShowAutoCloseNote(m_params.autoClose);
    m_view.SetTimer(kTimer, kFirstMs);
}

void COcrDialog::OnRetry()
{
    m_checks = m_view.GetChecks();
    m_view.SetStatus(LoadString(IDS_OCR_RECOGNIZING));
    m_text.clear();
    m_view.SetText(m_text);
    m_view.EnableControls(false);
    m_view.SetTimer(kTimer, kRetryMs);
}

void COcrDialog::OnTimer(UINT id)
{
    if (id != kTimer)
        return;
    // Stopped before the work starts, so one arming gives one run; a timer left ticking would
    // begin the recognition again.
    m_view.KillTimer(kTimer);
    m_text.clear();
    m_view.SetText(m_text);
    m_result = COcrRecognition(m_engine).Recognize(m_params.imagePath,
                                                   m_params.languageCode,
                                                   !m_params.autoClose,
                                                   m_checks.autoRotate,
                                                   m_checks.autoStraighten,
                                                   &m_text);
    if (m_result == COcrRecognition::EngineMissing) {
        m_text.clear();
        m_view.Message(LoadString(IDS_OCR_NOT_INSTALLED));
    }
    m_view.SetText(m_text);
    // Auto-close ends with OK whatever the result was, so a caller has to ask LastResult to tell a
    // failed run from a page without text.
    if (m_params.autoClose) {
        m_view.EndDialog(IDOK);
        return;
    }
    m_view.SetStatus(LoadString(m_result == COcrRecognition::Done ? IDS_OCR_DONE : IDS_OCR_ERROR));
    m_view.EnableControls(true);
}
