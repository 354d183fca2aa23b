#pragma once

#include "client/app/export/OcrRecognition.h"

#include "platform/base/WinTypes.h"

#include <QString>

// What the OCR dialog's logic asks of its window.
class IOcrView
{
public:
    struct Checks
    {
        bool autoRotate = false;
        bool autoStraighten = false;
        bool autoCutHeadTail = false;
    };
    virtual ~IOcrView() = default;
    virtual void SetStatus(const QString &text) = 0;
    virtual void SetText(const QString &text) = 0;
    virtual Checks GetChecks() const = 0;
    virtual void SetChecks(const Checks &checks) = 0;
    // The option checks and the Retry button.
    virtual void EnableControls(bool enable) = 0;
    // The control that only the auto-close mode shows.
    virtual void ShowAutoCloseNote(bool show) = 0;
    virtual void SetTimer(UINT id, int ms) = 0;
    virtual void KillTimer(UINT id) = 0;
    virtual void EndDialog(int result) = 0;
    // A message box (the engine is missing).
    virtual void Message(const QString &text) = 0;
};

// The OCR dialog's logic: recognition starts from a timer once the dialog is up (so that it
// is on screen, or hidden, before the work blocks its thread); Retry runs it again with the
// checks as they are. In auto-close mode the text has no page lines and the dialog ends with
// OK by itself.
class COcrDialog
{
public:
    static constexpr UINT kTimer = 999;
    static constexpr int kFirstMs = 1000;
    static constexpr int kRetryMs = 100;

    struct Params
    {
        QString iniPath;
        QString imagePath;
        int languageCode = 9;
        bool autoClose = false;
    };

    COcrDialog(IOcrView &view, IOcrEngine *engine, Params params);

    void OnInitDialog();
    void OnRetry();
    void OnTimer(UINT id);

    // The recognised text.
    const QString &Text() const { return m_text; }
    // The last recognition's outcome.
    COcrRecognition::Result LastResult() const { return m_result; }

private:
    IOcrView &m_view;
    IOcrEngine *m_engine;
    Params m_params;
    IOcrView::Checks m_checks;
    QString m_text;
    COcrRecognition::Result m_result = COcrRecognition::Failed;
};
