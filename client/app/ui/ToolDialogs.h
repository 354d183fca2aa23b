#pragma once

#include "client/admin/AdminTransfers.h"
#include "client/app/export/AutoExportSettings.h"
#include "platform/base/WinTypes.h"

#include <QString>

#include <functional>
#include <memory>

class CDunmereApp;
class INotifyOptions;
class IOcrEngine;
class ISoundPlayer;
class IPrinterEnum;
class QWidget;

// The application's tool dialogs: the About box of the Help menu, and those that the fax lists
// open: the program options, the language, the automatic export settings, whose Apply hands the
// settings to the application, and the OCR options, whose component test is the OCR engine's
// check. Also the server download that the administration console runs its file transfers
// through.
class CToolDialogs
{
public:
    struct Services
    {
        // The window the dialogs open over (null: none yet).
        std::function<QWidget *()> parent;
        IPrinterEnum *printers = nullptr;
        // The OCR engine (the platform's when empty).
        std::function<std::unique_ptr<IOcrEngine>()> ocrEngine;
        // The OCR-not-found dialog (the real one when empty).
        std::function<void(bool *dontAsk)> ocrNotFound;
        // The program options dialog's options and sound player; without both it does not open.
        INotifyOptions *notifyOptions = nullptr;
        ISoundPlayer *sound = nullptr;
        // Starts a new client and ends this one (the language dialog's OK).
        std::function<void()> restart;
    };

    static constexpr UINT ID_AUTO_EXPORT = 32843;
    static constexpr UINT ID_OCR_OPTIONS = 32846;
    static constexpr UINT ID_PROGRAM_OPTIONS = 32834;
    static constexpr UINT ID_LANGUAGE = 32859;
    static constexpr UINT ID_APP_ABOUT = 57664;

    CToolDialogs(CDunmereApp &app, Services services);

    // Runs the command's dialog modally; false for a command that is not one of them.
    bool Run(UINT command);
    // The OCR engine's check, as the OCR options dialog makes it (not quiet).
    bool TestOcrComponent();

    // A server download in the client's download dialog, over the parent.
    static IAdminTransfers::Result Download(const ServerDownload &download, QWidget *parent);

private:
    CDunmereApp &m_app;
    Services m_s;
};
