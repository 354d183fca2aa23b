#include "MainFrame.h"

#include "DialogRunner.h"
#include "DistributeRunner.h"
#include "ExitChoiceDlg.h"
#include "FaxDocExport.h"
#include "FaxListView.h"
#include "FrameCommandHost.h"
#include "LibraryDialogs.h"

#include "client/app/AdminDialogFactory.h"
#include "client/app/DunmereDoc.h"
#include "client/app/PrinterWatcher.h"
#include "client/app/commands/BackgroundCommandWaiter.h"
#include "client/app/commands/BackgroundMailSender.h"
#include "client/app/commands/FaxCommandIds.h"
#include "client/app/commands/FaxCommandRouter.h"
#include "client/app/commands/FunctionMailSender.h"
#include "client/app/commands/PostedBroadcaster.h"
#include "client/app/commands/SessionCommandWaiter.h"
#include "client/app/doc/FaxDoc.h"
#include "client/app/doc/FaxOpener.h"
#include "client/app/doc/ui/FaxFrame.h"
#include "client/app/export/FaxListPrintMarks.h"
#include "client/app/export/OcrRecognition.h"
#include "client/app/export/ui/DownloadDlg.h"
#include "client/app/export/ui/FaxListExportCommands.h"
#include "client/app/export/ui/PrintSetupDlg.h"
#include "client/app/notify/CallerStrings.h"
#include "client/app/send/SendDispatcher.h"
#include "client/app/send/SessionSendConnections.h"
#include "client/app/view/FaxListController.h"
#include "client/app/view/FaxListIds.h"
#include "client/app/view/MenuMnemonics.h"
#include "client/core/AppServices.h"
#include "client/core/ClientContext.h"
#include "client/session/FaxHeaderMessage.h"
#include "client/session/SendCmdThread.h"
#include "client/session/WindowPostFlow.h"
#include "client/session/ui/ListenInDlg.h"
#include "client/session/ui/WaitProgressDlg.h"
#include "client/store/ui/FolderTreeBar.h"
#include "common/IniFile.h"
#include "common/ui/ToolBarEx.h"
#include "contacts/ui/ContactsDlg.h"
#include "platform/messages/Messages.h"
#include "platform/text/CodePage.h"
#include "platform/ui/FilePicker.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/widgets/InputHold.h"
#include "platform/ui/widgets/LockKeyPanes.h"
#include "signatures/ui/SignDlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

namespace dunmere {

namespace {

constexpr UINT IDS_TOOLBAR_TITLE = 10001;
constexpr UINT IDS_FOLDERS_TITLE = 52446;
constexpr UINT IDS_INIT_WINDOW = 51455;
constexpr UINT IDS_INBOX = 52448;
constexpr UINT IDS_OUTBOX = 52449;
constexpr UINT IDS_RECYCLE = 52450;
constexpr UINT IDS_FAX_SHARE = 52506;
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_FILE_PRINT_SETUP = 57606;
constexpr UINT ID_FILE_NEW = 57600;
constexpr UINT ID_FROM_FILE = 32828;
constexpr UINT ID_FROM_SCANNER = 32827;
constexpr UINT AFX_IDW_TOOLBAR = 0xE800;
constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;
// The name the panes keep their place and size under in the application's profile.
const QString kBarStateName = QStringLiteral("Dunmere");

} // namespace

CMainFrame::CMainFrame(const QString &programFolder,
                       const QString &installFolder,
                       int templateId,
                       const Services &services)
    : m_programFolder(programFolder)
    , m_installFolder(installFolder)
    , m_templateId(templateId)
    , m_services(services)
{
    if (!m_services.notifier)
        m_services.notifier = &m_quietNotifier;
    setObjectName(QString::number(templateId));
    // The marker goes on before anything can show the window: the viewer looks for it.
    CreateHandle(true, this);
    SetWindowLong(CMessageWindow::GetSafeHwnd(), GWL_USERDATA, LONG(kUserData));
}

CMainFrame::~CMainFrame()
{
    // The signature library has a window of its own: it ends with the main window.
    delete m_signDlg.data();
    if (m_tree) {
        m_tree->SaveDockState(kBarStateName);
        m_tree->SaveState(kBarStateName);
    }
    if (m_controller)
        m_controller->OnDestroy();
    DestroyHandle();
    // The dispatcher holds the view's timers: it goes first.
    if (m_session)
        m_session->m_onConnected = nullptr;
    // The fax commands act on the lists, the dispatcher's connections and the document.
    if (m_faxLists)
        m_faxLists->SetRouter(nullptr);
    if (m_lists) {
        m_lists->SetRouter(nullptr);
        m_lists->SetExporter(nullptr);
        m_lists->SetListenIn(nullptr);
    }
    m_exportCommands.reset();
    m_router.reset();
    if (m_faxLists)
        m_faxLists->SetSendDispatcher(nullptr);
    m_send.reset();
    // The lists' widgets go before the controller they show.
    if (m_faxLists)
        m_faxLists->SetOpener(nullptr, nullptr);
    delete m_splitter;
    m_splitter = nullptr;
    m_view = nullptr;
    m_faxFrame = nullptr;
    m_lists.reset();
}

bool CMainFrame::Create()
{
    ClientContext &context = ClientContext::Instance();
    const QString user = context.CurrentUserName();
    const int permission = context.Permission();
    m_session = std::make_unique<CFrameSession>(m_services.boundServers);
    m_faxLists = std::make_unique<CFrameFaxLists>(user, context.CurrentServerAddress());

    BuildToolBar();
    BuildStatusBar();
    BuildMenus();

    m_tree = new CFolderTreeBar(this);
    m_tree->SetSharedBox((permission & 2) != 0);
    m_tree->SetInstallFolder(m_installFolder);
    if (!m_tree->Create(LoadString(IDS_FOLDERS_TITLE),
                        this,
                        QSize(200, 680),
                        TRUE,
                        CFolderTreeBar::BarId))
        return false;
    addDockWidget(Qt::LeftDockWidgetArea, m_tree);
    // The pane goes where the user left it, in the size it had there.
    m_tree->LoadDockState(kBarStateName);
    m_tree->LoadState(kBarStateName);

    // The splitter: fax lists above, the fax viewer below.
    ShowSplash(LoadString(IDS_INIT_WINDOW));
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_view = new CFaxListView(m_splitter);
    m_view->SetInstallFolder(m_installFolder);
    m_faxFrame = new CFaxFrame(m_programFolder, m_installFolder, m_splitter);
    m_splitter->addWidget(m_view);
    m_splitter->addWidget(m_faxFrame);
    m_splitter->setSizes({300, 300});
    setCentralWidget(m_splitter);

    CFaxListController::Services lists;
    lists.ui = this;
    lists.server = m_faxLists.get();
    lists.launcher = m_faxLists.get();
    lists.commands = m_faxLists.get();
    lists.clock = m_view;
    m_lists = std::make_unique<CFaxListController>(lists,
                                                   m_programFolder,
                                                   m_installFolder,
                                                   user,
                                                   permission);
    if (!m_lists->OpenDatabase())
        return false;
    m_view->Attach(m_lists.get());
    m_faxLists->SetController(m_lists.get());
    m_opener = std::make_unique<CFaxOpener>(&m_faxFrame->Document(),
                                            *this,
                                            m_programFolder,
                                            m_installFolder,
                                            user);
    m_faxLists->SetOpener(m_opener.get(), &m_faxFrame->Document());
    m_faxFrame->Document().SetCommandPoster([this](UINT id) { m_faxLists->PostCommand(id); });
    // Sending: the connections report to this window only (WM_FAX_HEADER reaches the
    // dispatcher through the controller; nothing reads the GUI thread's own queue) and follow
    // the login the receive connection reports.
    m_sendNet = std::make_unique<CSessionSendConnections>(user,
                                                          context.CurrentPassword(),
                                                          CMessageWindow::GetSafeHwnd());
    m_sendNet->SetOfflineLogin(context.Offline());
    m_sendNet->SetBoundServers(m_services.boundServerIds);
    SetSendOnline(context.Connected());
    m_session->m_onConnected = [this](bool connected) { SetSendOnline(connected); };
    CSendDispatcher::Settings send;
    send.programFolder = m_programFolder;
    send.userName = user;
    send.currentAutoExport = m_services.sentFaxExport;
    send.currentAutoPrint = m_services.sentFaxPrint;
    send.print = m_services.printSentFax;
    // The automatic PDF export converts with the program's tiff2pdf; a failure is the
    // export's "_PdfErr" copy, never a box.
    send.toPdf = [](const QString &tiff, const QString &pdf) {
        return ConvertTiffToPdf(tiff, pdf, HWND(0)) != FALSE;
    };
    const QString iniPath = m_programFolder + QStringLiteral("UserSetting.ini");
    send.currentDialTotal = [iniPath] {
        CIniFile ini;
        ini.SetPathName(iniPath);
        return int(ini.GetUInt(u"SendFaxOptions", u"DialTotal", 5));
    };
    m_send = std::make_unique<CSendDispatcher>(*m_lists, *m_sendNet, *this, *m_view, send);
    m_faxLists->SetSendDispatcher(m_send.get());
    CreateFaxCommands(user);
    // "Recognise every received fax", read for each fax: its first page becomes its remark,
    // recognised without a window while the main window is hidden or minimised.
    m_send->SetAutoRemark([this, iniPath](CFaxRecord &record) {
        if (!OcrOptions::Read(iniPath).autoRemark || !m_router)
            return QString();
        return m_router->AutoRemarkText(&record, !isVisible() || isMinimized());
    });
    m_faxLists->m_postCommand = [this](UINT id) {
        QTimer::singleShot(0, this, [this, id] { m_lists->OnCommand(id); });
    };
    m_faxLists->m_selectFolder = [this](int folderId) { m_tree->SelectFolderById(folderId); };
    m_view->SetFolderLocator(
        [this](const QPoint &at, bool select) { return m_tree->FolderAtPoint(at, select); });
    m_tree->SetBusyCheck([this] { return m_lists->IsDragging(); });
    m_tree->SetCommandTarget([this](UINT id) { OnCommand(id); });
    m_tree->SetFolderTarget([this](int folderId) { m_lists->OnFolderSelected(folderId); });
    m_lists->InitialUpdate();

    m_controller = std::make_unique<CMainFrameController>(*this,
                                                          *m_faxLists,
                                                          *m_session,
                                                          *m_services.admin,
                                                          *m_services.printer,
                                                          m_programFolder,
                                                          m_installFolder,
                                                          m_templateId);
    m_controller->OnCreate(context.Offline(),
                           user,
                           context.ExtensionNumber(),
                           CDunmereDoc::PermissionText(permission));
    // Wide enough for the fax pane's toolbar beside the folder tree (a language's longer texts
    // need more), within the screen when it is wide enough for the usual size.
    int width = std::max(900, m_tree->sizeHint().width() + m_faxFrame->sizeHint().width() + 16);
    if (const QScreen *screen = this->screen(); screen && screen->availableGeometry().width() >= 900)
        width = std::min(width, screen->availableGeometry().width());
    resize(width, 640);
    return true;
}

void CMainFrame::CreateFaxCommands(const QString &user)
{
    const ClientContext &context = ClientContext::Instance();
    CFaxDoc &doc = m_faxFrame->Document();
    m_waitProgress = std::make_unique<CWaitProgressDlg>(this);
    m_sendNet->SetWaitProgress(m_waitProgress.get());
    m_waiter = std::make_unique<CBackgroundCommandWaiter>(
        std::make_shared<CSessionCommandWaiter>(user,
                                                context.CurrentPassword(),
                                                CMessageWindow::GetSafeHwnd()),
        *m_waitProgress);
    m_broadcaster = std::make_unique<CPostedBroadcaster>();
    m_noMail = std::make_unique<CFunctionMailSender>(nullptr);
    // The mail helper is waited for off the window's thread, with the busy box.
    m_mail = std::make_unique<CBackgroundMailSender>(m_services.mail ? *m_services.mail : *m_noMail,
                                                     *m_waitProgress);
    m_docExport = std::make_unique<CFaxDocExport>(doc, *m_faxLists, m_programFolder, user);
    // Copies forwarded by e-mail in the last run: the mail program has had them since.
    m_docExport->RemoveMailCopies();

    CFrameCommandHost::Services host;
    host.parent = this;
    host.owner = CMessageWindow::GetSafeHwnd();
    host.frame = this;
    host.listUi = this;
    host.launcher = m_faxLists.get();
    host.admin = m_services.admin;
    host.waiter = m_waiter.get();
    host.accountServers = [] {
        const ClientContext &context = ClientContext::Instance();
        std::vector<QString> servers{context.CurrentServerAddress()};
        for (const QString &bound : context.BoundServerAddresses())
            servers.push_back(bound);
        return servers;
    };
    host.unconnectedServers = m_services.boundServers;
    host.toolDialog = m_services.toolDialog;
    // The account's address book (a number and name to save filled in) and signature library.
    // Both open beside the main window, which stays usable; a second request brings the open
    // one to the front.
    host.openContacts = [this](const QString &number, const QString &name) {
        // A plain opening after a click on an incoming-call toast carries that caller, now:
        // the open book gets it as a new book would, and no later opening finds it left over.
        QString caller = number;
        QString callerName = name;
        if (caller.isEmpty())
            CCallerStrings::Take(&caller, &callerName);
        if (m_contactsDlg) {
            m_contactsDlg->raise();
            m_contactsDlg->activateWindow();
            if (auto *open = dynamic_cast<CContactsDlg *>(m_contactsDlg.data());
                open && !caller.isEmpty()) {
                // Its details form opens over the book once this command has returned.
                QTimer::singleShot(0, open, [open, caller, callerName] {
                    open->OpenNumber(caller, callerName);
                });
            }
            return;
        }
        CLibraryDialogs library([] { return ClientContext::Instance().CurrentUserName(); });
        QDialog *dialog = library.CreateContactsDialog(this, CMessageWindow::GetSafeHwnd());
        if (!dialog)
            return;
        if (auto *contacts = dynamic_cast<CContactsDlg *>(dialog); contacts && !caller.isEmpty()) {
            contacts->sFaxNumber = caller;
            contacts->sNewAddress = callerName;
        }
        m_contactsDlg = dialog;
        CDialogRunner::Run(dialog);
    };
    host.openSignatures = [this] {
        if (m_signDlg) {
            m_signDlg->raise();
            m_signDlg->activateWindow();
            return;
        }
        // A window of its own, not one of the main window's: the library's first questions
        // (create one? its password) hold the library only, so they must not be asked over
        // a window the main window owns.
        auto *dialog = new CSignDlg(nullptr);
        dialog->m_strUserName = ClientContext::Instance().CurrentUserName();
        dialog->m_bManageOnly = true;
        m_signDlg = dialog;
        CDialogRunner::Run(dialog);
        // Asked over the library once it shows; a "no" or a cancelled password closes it.
        QTimer::singleShot(0, dialog, [dialog] {
            if (!dialog->OnInitDialog())
                dialog->reject();
        });
    };
    // The accounts to distribute to, from the server's user list; the remark names them too.
    host.distribute = [this](QString *receivers, QString *names) {
        CDistributeRunner runner(this);
        if (!runner.Run(receivers))
            return false;
        *names = *receivers;
        return true;
    };
    host.doc = &doc;
    host.ocrEngine = m_services.ocrEngine;
    host.ocrLanguage = m_services.ocrLanguage;
    host.userName = user;
    host.programFolder = m_programFolder;
    host.installFolder = m_installFolder;
    m_commandHost = std::make_unique<CFrameCommandHost>(std::move(host));

    FaxCommandServices commands;
    commands.lists = m_lists.get();
    commands.net = m_sendNet.get();
    commands.waiter = m_waiter.get();
    commands.host = m_commandHost.get();
    commands.launcher = m_faxLists.get();
    commands.server = m_faxLists.get();
    commands.broadcaster = m_broadcaster.get();
    commands.mail = m_mail.get();
    commands.exporter = m_docExport.get();
    commands.listenIn = m_commandHost.get();
    commands.ocr = m_commandHost.get();
    commands.programFolder = m_programFolder;
    commands.userName = user;
    m_router = std::make_unique<CFaxCommandRouter>(commands);
    m_lists->SetRouter(m_router.get());
    m_faxLists->SetRouter(m_router.get());

    m_printMarks = std::make_unique<CFaxListPrintMarks>(*m_lists, *m_faxLists, *this);
    CFaxListExportCommands::Services exports;
    exports.doc = m_docExport.get();
    exports.marks = m_printMarks.get();
    exports.userName = user;
    exports.serverAddress = [] { return ClientContext::Instance().CurrentServerAddress(); };
    exports.toPdf = [this](const QString &tiff, const QString &pdf) {
        return ConvertTiffToPdf(tiff, pdf, CMessageWindow::GetSafeHwnd()) != FALSE;
    };
    exports.parent = this;
    m_exportCommands = std::make_unique<CFaxListExportCommands>(std::move(exports));
    m_lists->SetExporter(m_exportCommands.get());
    m_lists->SetListenIn(m_commandHost.get());
}

void CMainFrame::BuildToolBar()
{
    m_toolBar = new CToolBarEx(LoadString(IDS_TOOLBAR_TITLE), this);
    m_toolBar->setObjectName(QString::number(AFX_IDW_TOOLBAR));
    m_toolBar->setMovable(true);
    // The buttons in the order of the picture's cells: a new fax in the viewer, the three
    // boxes, the server's share.
    const std::pair<UINT, UINT> buttons[]
        = {{ID_FILE_NEW, ID_FILE_NEW},
           {FaxListIds::ID_MY_INBOX, IDS_INBOX},
           {FaxListIds::ID_MY_OUTBOX, IDS_OUTBOX},
           {FaxListIds::ID_MY_RECYCLE, IDS_RECYCLE},
           {CMainFrameController::ID_OPEN_FROM_SHARE, IDS_FAX_SHARE}};
    QVector<CToolBarButtonInfo> own;
    for (const auto &[id, text] : buttons) {
        CToolBarButtonInfo info;
        info.command = int(id);
        info.image = int(own.size());
        info.text = CToolBarConfig::TooltipPart(LoadString(text));
        own.append(info);
    }
    m_toolBar->SnapshotButtons(own);
    m_toolBar->SetSourceBitmap(QImage(m_installFolder + QStringLiteral("res/toolbar_main.png")));
    m_toolBar->UpdateButtonIndexes();
    // The new fax's menu makes one from files or from the scanner.
    auto *from = new QMenu(m_toolBar);
    for (UINT id : {ID_FROM_FILE, ID_FROM_SCANNER}) {
        QAction *action = from->addAction(LoadString(id));
        action->setObjectName(QString::number(id));
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    m_toolBar->SetDropDownMenu(int(ID_FILE_NEW), from);
    // The layout the user made in the customize dialog, from the last run.
    m_toolBar->RestoreState();
    connect(m_toolBar, &CToolBarEx::commandTriggered, this, [this](int id) { OnCommand(UINT(id)); });
    addToolBar(Qt::TopToolBarArea, m_toolBar);
}

void CMainFrame::BuildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QString::number(AFX_IDW_STATUS_BAR));
    // Pane 0 the lists' text, 1 progress, 2 the connection, then the Caps Lock, Num Lock and
    // Scroll Lock indicators. The progress and connection panes keep their width as the least
    // and grow with a longer text (the translations' are).
    for (int i = 0; i < 6; ++i) {
        m_panes[i] = new QLabel(bar);
        m_panes[i]->setObjectName(QStringLiteral("pane%1").arg(i));
        if (i == 1 || i == 2)
            m_panes[i]->setMinimumWidth(PaneWidth);
        if (i == 0)
            bar->addWidget(m_panes[i], 1);
        else
            bar->addPermanentWidget(m_panes[i]);
    }
    new CLockKeyPanes(m_panes[3], m_panes[4], m_panes[5]);
}

namespace {

// A menu text: the string without the tooltip after a "\n".
QString ItemPart(QString text)
{
    if (const qsizetype tip = text.indexOf(u'\n'); tip >= 0)
        text.truncate(tip);
    return text;
}

// The string of a command's menu text: its own, else its text in the lists' menus.
UINT CommandTextId(UINT id)
{
    return ItemPart(LoadString(id)).isEmpty() ? CFaxListView::MenuTextId(id) : id;
}

QString CommandText(UINT id)
{
    return ItemPart(LoadString(CommandTextId(id)));
}

} // namespace

void CMainFrame::BuildMenus()
{
    QMenuBar *bar = menuBar();
    auto addItem = [this](QMenu *menu, UINT id, const QString &text) {
        QAction *action = menu->addAction(text);
        action->setObjectName(QString::number(id));
        connect(action, &QAction::triggered, this, [this, id] {
            // An accelerator fires with the state of the menu's last opening: ask again.
            if (!m_lists || m_lists->IsEnabled(id))
                OnCommand(id);
        });
        return action;
    };
    // The English text of each item, for the access keys of languages without Latin letters.
    QHash<const QAction *, QString> english;
    // An item whose text is the command's string.
    auto addCommand = [&](QMenu *menu, UINT id) {
        const UINT textId = CommandTextId(id);
        QAction *item = addItem(menu, id, ItemPart(LoadString(textId)));
        english.insert(item, ItemPart(LoadEnglishString(textId)));
        return item;
    };
    // An item whose text the code gives in English.
    auto addLabel = [&](QMenu *menu, UINT id, const char *label) {
        QAction *item = addItem(menu, id, tr(label));
        english.insert(item, QString::fromUtf8(label));
        return item;
    };
    auto addItems = [&](QMenu *menu, std::initializer_list<UINT> ids) {
        for (UINT id : ids) {
            if (id == 0)
                menu->addSeparator();
            else
                addCommand(menu, id);
        }
    };

    // The application's commands, and the address book and signature library of the lists.
    QMenu *file = bar->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("File"));
    addItems(file, {ID_FILE_NEW, ID_FROM_FILE, ID_FROM_SCANNER, 0});
    addLabel(file, FaxCommandIds::ID_CONTACTS, QT_TR_NOOP("Contacts"));
    addLabel(file, FaxCommandIds::ID_SIGNATURE_LIBRARY, QT_TR_NOOP("Signature Library"));
    file->addSeparator();
    addLabel(file, ID_FILE_PRINT_SETUP, QT_TR_NOOP("Print Setup..."));
    addItems(file, {ID_SWITCH_USER, ID_APP_EXIT});

    // The fax commands of the lists: the inbox's, the outbox's, the recycle bins', then export
    // and printing. They are enabled as the lists say when the menu opens.
    QMenu *action = bar->addMenu(tr("&Action"));
    action->setObjectName(QStringLiteral("Action"));
    using namespace FaxListIds;
    for (UINT id : kReceivedFaxCommands)
        addCommand(action, id);
    addItems(action,
             {0, ID_STOP_SENDING, ID_SUBMIT, ID_RETRY, ID_TRANSMISSION_REPORT, ID_UNDELETE, 0});
    QAction *saveAs = addLabel(action, ID_FILE_SAVE_AS, QT_TR_NOOP("Save &As"));
    saveAs->setShortcut(QKeySequence(Qt::ALT | Qt::Key_S));
    addLabel(action, ID_FILE_PRINT, QT_TR_NOOP("&Print..."))->setShortcut(QKeySequence::Print);
    addLabel(action, ID_FILE_PRINT_PREVIEW, QT_TR_NOOP("Print Preview"));
    connect(action, &QMenu::aboutToShow, this, [this, action] { UpdateMenu(action); });

    QMenu *view = bar->addMenu(tr("&View"));
    view->setObjectName(QStringLiteral("View"));
    QAction *tree = addCommand(view, ID_FOLDER_TREE);
    tree->setCheckable(true);
    tree->setChecked(true);

    // The options: their commands go to the lists like the lists' own. The viewer's modes
    // start the viewer in them.
    QMenu *tools = bar->addMenu(tr("&Options"));
    tools->setObjectName(QStringLiteral("Options"));
    addItems(tools,
             {FaxCommandIds::ID_PROGRAM_OPTIONS,
              FaxCommandIds::ID_LANGUAGE,
              FaxCommandIds::ID_AUTO_EXPORT,
              FaxCommandIds::ID_OCR_OPTIONS,
              FaxCommandIds::ID_FAX_TO_EMAIL_SETUP,
              FaxCommandIds::ID_CHANGE_PASSWORD,
              0});
    addLabel(tools, FaxCommandIds::ID_SCAN_SETTINGS, QT_TR_NOOP("Scan Settings"));
    addLabel(tools, FaxCommandIds::ID_FORMAT_CONVERTING, QT_TR_NOOP("Format Converting"));
    addLabel(tools, FaxCommandIds::ID_ROTATE_PAGE, QT_TR_NOOP("Rotate Page"));
    addLabel(tools, ID_LISTEN_ON_SENDING, QT_TR_NOOP("Listen in Fax Sending"))->setCheckable(true);
    connect(tools, &QMenu::aboutToShow, this, [this, tools] { UpdateMenu(tools); });

    if (m_templateId == 1117) {
        // The administrator's "Server" menu; the listen-in is the lists' switch.
        QMenu *server = bar->addMenu(tr("&Server"));
        server->setObjectName(QStringLiteral("Server"));
        addItems(server, {1112, 1089, 32830, 1109, 32851, 1111, 32848, 1113, 32829});
        addLabel(server, ID_START_LISTEN_IN, QT_TR_NOOP("Start Listen In"))->setCheckable(true);
        addItems(server, {32839, 32847, 32840, 32852});
        connect(server, &QMenu::aboutToShow, this, [this, server] { UpdateMenu(server); });
    }

    QMenu *help = bar->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("Help"));
    addLabel(help, ID_APP_ABOUT, QT_TR_NOOP("About Orvane"));

    // A key that both opens a menu (the administrator's "&Server") and is an accelerator would
    // do neither: the menu keeps it.
    for (const QAction *title : bar->actions()) {
        if (QKeySequence::mnemonic(title->text()) == saveAs->shortcut())
            saveAs->setShortcut(QKeySequence());
    }

    // Once Alt has opened a menu, a letter picks its item.
    for (QAction *title : bar->actions()) {
        QMenu *menu = title->menu();
        if (!menu)
            continue;
        QList<QAction *> items;
        QStringList texts, englishTexts;
        for (QAction *item : menu->actions()) {
            if (item->isSeparator() || item->text().isEmpty())
                continue;
            items << item;
            texts << item->text();
            englishTexts << english.value(item);
        }
        const QStringList marked = CMenuMnemonics::Assign(texts, englishTexts);
        for (qsizetype i = 0; i < items.size(); ++i)
            items[i]->setText(marked[i]);
    }
}

void CMainFrame::UpdateMenu(QMenu *menu)
{
    if (!m_lists)
        return;
    for (QAction *action : menu->actions()) {
        bool ok = false;
        const UINT id = action->objectName().toUInt(&ok);
        if (!ok)
            continue;
        action->setEnabled(m_lists->IsEnabled(id));
        if (action->isCheckable())
            action->setChecked(m_lists->IsChecked(id));
    }
}

void CMainFrame::OnCommand(UINT id)
{
    if (id == ID_FOLDER_TREE) {
        ToggleFolderTree();
        return;
    }
    if (id == ID_CUSTOMIZE_TOOLBAR) {
        m_toolBar->Customize();
        return;
    }
    if (id == ID_FILE_PRINT_SETUP) {
        CPrintSetupDlg dialog(this);
        dialog.exec();
        return;
    }
    if (id == ID_APP_EXIT) {
        m_bClosing = true;
        close();
        return;
    }
    if (id == ID_APP_ABOUT) {
        if (m_services.toolDialog)
            m_services.toolDialog(id);
        return;
    }
    if (m_controller && m_controller->OnCommand(id))
        return;
    if (m_services.appCommand && m_services.appCommand(id))
        return;
    if (m_lists)
        m_lists->OnCommand(id);
}

void CMainFrame::SetSendOnline(bool connected)
{
    const ClientContext &context = ClientContext::Instance();
    m_sendNet->SetOnline(connected);
    m_sendNet->SetMainServer({uint32_t(context.ServerId()), context.CurrentServerAddress()},
                             connected && !context.Offline());
}

void CMainFrame::ToggleFolderTree()
{
    m_bFolderTreeVisible = !m_bFolderTreeVisible;
    m_tree->setVisible(m_bFolderTreeVisible);
    if (QAction *action = findChild<QAction *>(QString::number(ID_FOLDER_TREE)))
        action->setChecked(m_bFolderTreeVisible);
}

void CMainFrame::Show(int showCmd)
{
    if (showCmd == 2)
        showMinimized();
    else
        show();
}

QString CMainFrame::PaneText(int pane) const
{
    return pane >= 0 && pane < 6 && m_panes[pane] ? m_panes[pane]->text() : QString();
}

void CMainFrame::SetPaneText(int pane, const QString &text)
{
    if (pane >= 0 && pane < 6 && m_panes[pane])
        m_panes[pane]->setText(text);
}

void CMainFrame::SetTrayIcon(int iconId)
{
    m_services.notifier->SetTrayIcon(iconId);
}

void CMainFrame::SetTrayTip(const QString &tip)
{
    m_services.notifier->SetTrayTip(tip);
}

void CMainFrame::StartTrayBlink(int iconA, int iconB, int periodMs)
{
    m_services.notifier->StartTrayBlink(iconA, iconB, periodMs);
}

void CMainFrame::Toast(const QString &text, int mode, int showMs, int stayMs, int hideMs)
{
    m_services.notifier->Toast(text, mode, showMs, stayMs, hideMs);
}

void CMainFrame::Toast(const QString &text, int mode, int showMs, int stayMs, int hideMs, int)
{
    m_services.notifier->Toast(text, mode, showMs, stayMs, hideMs);
}

void CMainFrame::ResetTrayIcon()
{
    m_services.notifier->SetTrayIcon(m_session && m_session->IsConnected()
                                         ? CMainFrameController::ICON_ONLINE
                                         : CMainFrameController::ICON_OFFLINE);
}

void CMainFrame::Hide()
{
    // With no icon in the notification area the window only goes to the taskbar.
    if (m_services.notifier->HasTrayIcon())
        hide();
    else
        showMinimized();
}

void CMainFrame::BringToFront()
{
    if (isMinimized() || !isVisible())
        showNormal();
    raise();
    activateWindow();
}

void CMainFrame::Quit()
{
    m_bClosing = true;
    // exit(), not quit(): quit() first offers every window a close, and this one would ask
    // the user what its close box should do.
    QCoreApplication::exit(0);
}

void CMainFrame::SetTimer(UINT id, int intervalMs)
{
    ::SetTimer(CMessageWindow::GetSafeHwnd(), id, UINT(intervalMs));
}

void CMainFrame::KillTimer(UINT id)
{
    ::KillTimer(CMessageWindow::GetSafeHwnd(), id);
}

int CMainFrame::RunExitChoice(bool *remember)
{
    CExitChoiceDlg dialog(this);
    dialog.exec();
    *remember = dialog.m_bRemember;
    return dialog.m_nChoice;
}

IMainFrameUi::DownloadResult CMainFrame::RunDownload(const QString &title,
                                                     const QString &text,
                                                     const QString &localFile,
                                                     const QString &serverFile)
{
    DownloadParams params;
    params.title = title;
    params.status = text;
    params.localPath = localFile;
    params.serverFile = serverFile;
    params.quiet = true;
    CDownloadDlg dialog(std::move(params), this);
    if (dialog.exec() == QDialog::Accepted)
        return DownloadOk;
    if (dialog.Logic().Cancelled())
        return DownloadCancelled;
    if (dialog.Logic().Refused())
        return DownloadMissing;
    return dialog.Logic().Unreached() ? DownloadUnreached : DownloadFailed;
}

bool CMainFrame::OpenWithShell(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void CMainFrame::TrackTrayMenu()
{
    QMenu menu(this);
    menu.addAction(LoadString(CMainFrameController::ID_SHOW_HIDE))
        ->setData(CMainFrameController::ID_SHOW_HIDE);
    menu.addAction(tr("About Orvane"))->setData(ID_APP_ABOUT);
    for (UINT id : {UINT(ID_SWITCH_USER),
                    FaxCommandIds::ID_PROGRAM_OPTIONS,
                    FaxCommandIds::ID_LANGUAGE,
                    ID_APP_EXIT})
        menu.addAction(CommandText(id))->setData(id);
    if (const QAction *chosen = menu.exec(QCursor::pos()))
        OnCommand(chosen->data().toUInt());
}

QString CMainFrame::PickFile(const QString &filter, const QString &folder, const QString &title)
{
    FileDialogRequest request;
    request.owner = CMessageWindow::GetSafeHwnd();
    request.title = title;
    request.folder = folder;
    request.filter = filter + u'|' + filter + QStringLiteral("||");
    const QStringList chosen = PickFiles(request);
    return chosen.isEmpty() ? QString() : chosen.first();
}

bool CMainFrame::Launch(const QString &program, const QString &parameters)
{
    // The parameter text is one argument, as the viewer reads its command line whole.
    return QProcess::startDetached(program, {parameters});
}

bool CMainFrame::PostToFrame(UINT message)
{
    return PostMessage(CMessageWindow::GetSafeHwnd(), message, 0, 0);
}

bool CMainFrame::IsInputHeld() const
{
    return CInputHold::Active() > 0;
}

bool CMainFrame::IsListenInOpen() const
{
    // One listen-in at a time: one that is still connecting counts too.
    return ClientContext::Instance().ListenInWindow() != 0 || m_listenIn;
}

bool CMainFrame::IsListenInConnecting() const
{
    return m_listenIn && ClientContext::Instance().ListenInWindow() == 0;
}

void CMainFrame::CloseListenIn()
{
    if (const HWND window = ClientContext::Instance().ListenInWindow())
        PostMessage(window, WM_CLOSE, 0, 0);
    else if (m_listenIn)
        QMetaObject::invokeMethod(m_listenIn.data(), &QWidget::close, Qt::QueuedConnection);
}

void CMainFrame::OpenListenIn(const QString &recordFile)
{
    ListenInSettings settings;
    settings.waveOut = m_services.listenInWaveOut;
    auto *dialog = new CListenInDlg(ClientContext::Instance(), std::move(settings));
    dialog->SetRecordingName(recordFile);
    dialog->Create();
    m_listenIn = dialog;
}

void CMainFrame::CloseListenInAs(const QString &recordName)
{
    if (m_listenIn)
        m_listenIn->SetRecordingName(recordName);
    CloseListenIn();
}

void CMainFrame::ShowSplash(const QString &text)
{
    if (m_services.splashText)
        m_services.splashText(text);
}

void CMainFrame::ErrorBox(const QString &text, const QString &caption)
{
    MessageBox(CMessageWindow::GetSafeHwnd(), text, caption, MB_OK | MB_ICONERROR);
}

void CMainFrame::ShowList(int listId)
{
    if (m_view)
        m_view->ShowList(listId);
}

bool CMainFrame::SelectFolderById(int folderId)
{
    return m_tree && m_tree->SelectFolderById(folderId);
}

void CMainFrame::BeginFolderDrag()
{
    if (m_tree)
        m_tree->SaveSelection();
}

void CMainFrame::EndFolderDrag()
{
    if (m_tree)
        m_tree->RestoreSelectedFolder();
}

LRESULT CMainFrame::WindowProc(MSG &msg)
{
    // Reports kept for storing together are handled before what came after them.
    if (m_controller && msg.message != WM_FAX_HEADER
        && msg.message != CMainFrameController::WM_STORE_FAX_HEADERS
        && msg.message != CWindowPostFlow::WM_POST_FLOW_MARK)
        m_controller->StoreFaxHeaders();
    if (msg.message == WM_CLOSE) {
        m_bClosing = true;
        close();
        return 0;
    }
    if (msg.message == WM_COMMAND) {
        OnCommand(UINT(msg.wParam & 0xFFFF));
        return 0;
    }
    if (msg.message == WM_CMD_DISTRIBUTE_OK) {
        if (m_send)
            m_send->OnDistributed(int(msg.wParam), uint32_t(msg.lParam));
        return 0;
    }
    if (msg.message == IAppDialogs::WM_CONTACTS_CLOSED) {
        if (m_services.reloadContacts)
            m_services.reloadContacts();
        if (m_lists)
            m_lists->RefreshContactNames();
        return 0;
    }
    if (m_controller) {
        // The pop-up choices as they are now: Program Options changes them while the client runs.
        if (m_services.popupOptions)
            m_controller->m_options = m_services.popupOptions();
        m_controller->HandleMessage(msg);
    }
    return 0;
}

void CMainFrame::closeEvent(QCloseEvent *event)
{
    if (!m_bClosing && m_controller && !m_controller->OnCloseBox()) {
        event->ignore();
        return;
    }
    event->accept();
    QCoreApplication::exit(0);
}

} // namespace dunmere
