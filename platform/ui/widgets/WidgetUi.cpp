#include "WidgetUi.h"

#include "DialogTitleWidth.h"
#include "InputHold.h"

#include "platform/kernel/QuitOnSignals.h"
#include "platform/messages/Messages.h"
#include "platform/ui/BusyWait.h"
#include "platform/ui/Captions.h"
#include "platform/ui/FilePicker.h"
#include "platform/ui/FolderPicker.h"
#include "platform/ui/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

namespace {

struct ButtonSet
{
    UINT flags;
    std::initializer_list<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton escape;
};

// In the platform's order, so that MB_DEFBUTTON2 picks the second.
const ButtonSet ButtonSets[] = {
    {MB_OK, {QMessageBox::Ok}, QMessageBox::Ok},
    {MB_OKCANCEL, {QMessageBox::Ok, QMessageBox::Cancel}, QMessageBox::Cancel},
    {MB_ABORTRETRYIGNORE,
     {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore},
     QMessageBox::NoButton},
    {MB_YESNOCANCEL, {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}, QMessageBox::Cancel},
    {MB_YESNO, {QMessageBox::Yes, QMessageBox::No}, QMessageBox::NoButton},
    {MB_RETRYCANCEL, {QMessageBox::Retry, QMessageBox::Cancel}, QMessageBox::Cancel},
};

// The buttons' texts as Qt writes them. Qt asks the translator for them, which finds them only
// in the string tables: listed here, they stand in the shared table in every language.
const char *StandardText(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok:
        return QT_TRANSLATE_NOOP("QPlatformTheme", "OK");
    case QMessageBox::Cancel:
        return QT_TRANSLATE_NOOP("QPlatformTheme", "Cancel");
    case QMessageBox::Abort:
        return QT_TRANSLATE_NOOP("QPlatformTheme", "Abort");
    case QMessageBox::Retry:
        return QT_TRANSLATE_NOOP("QPlatformTheme", "Retry");
    case QMessageBox::Ignore:
        return QT_TRANSLATE_NOOP("QPlatformTheme", "Ignore");
    case QMessageBox::Yes:
        return QT_TRANSLATE_NOOP("QPlatformTheme", "&Yes");
    case QMessageBox::No:
        return QT_TRANSLATE_NOOP("QPlatformTheme", "&No");
    default:
        return nullptr;
    }
}

int showBox(HWND owner, const QString &text, const QString &caption, UINT flags)
{
    std::unique_ptr<QMessageBox> box(CreateMessageBoxWidget(owner, text, caption, flags));
    box->exec();
    return MessageBoxAnswer(*box);
}

QStringList pickFiles(const FileDialogRequest &request)
{
    QFileDialog dialog(OwnerWidget(request.owner), request.title, request.folder);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save          ? QFileDialog::AnyFile
                       : request.multiSelect ? QFileDialog::ExistingFiles
                                             : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    const QStringList filters = QtNameFilters(request.filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (!request.defaultExtension.isEmpty())
        dialog.setDefaultSuffix(request.defaultExtension);
    // A name typed without an extension takes the one of the chosen type ("*.pdf": a PDF).
    const auto followFilter = [&dialog](const QString &nameFilter) {
        const QString suffix = DefaultSuffixOf(nameFilter);
        if (!suffix.isEmpty())
            dialog.setDefaultSuffix(suffix);
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, followFilter);
    if (request.save && !filters.isEmpty())
        followFilter(dialog.selectedNameFilter());
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString pickFolder(HWND owner, const QString &title, const QString &start)
{
    return QFileDialog::getExistingDirectory(OwnerWidget(owner), title, start);
}

} // namespace

QWidget *OwnerWidget(HWND owner)
{
    return owner ? qobject_cast<QWidget *>(WindowObject(owner)) : nullptr;
}

QMessageBox *CreateMessageBoxWidget(HWND owner,
                                    const QString &text,
                                    const QString &caption,
                                    UINT flags)
{
    auto *box = new QMessageBox(OwnerWidget(owner));
    box->setText(text);
    box->setWindowTitle(caption.isEmpty() ? DefaultCaption() : caption);
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        box->setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box->setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box->setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box->setIcon(QMessageBox::Information);
        break;
    default:
        box->setIcon(QMessageBox::NoIcon);
        break;
    }
    const ButtonSet *set = &ButtonSets[0];
    for (const ButtonSet &candidate : ButtonSets) {
        if (candidate.flags == (flags & 0xF))
            set = &candidate;
    }
    std::vector<QMessageBox::StandardButton> buttons(set->buttons);
    for (QMessageBox::StandardButton button : buttons) {
        box->addButton(button);
        if (const char *text = StandardText(button))
            box->button(button)->setText(QCoreApplication::translate("QPlatformTheme", text));
    }
    const size_t defaultIndex = (flags & 0xF00) >> 8;
    box->setDefaultButton(buttons[defaultIndex < buttons.size() ? defaultIndex : 0]);
    if (set->escape != QMessageBox::NoButton)
        box->setEscapeButton(set->escape);
    if (flags & MB_TOPMOST)
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
    return box;
}

int answerFor(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Abort:
        return IDABORT;
    case QMessageBox::Retry:
        return IDRETRY;
    case QMessageBox::Ignore:
        return IDIGNORE;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return IDCANCEL;
    }
}

int MessageBoxAnswer(const QMessageBox &box)
{
    // Closed without a button counts as its escape button, as on the platform.
    QAbstractButton *button = box.clickedButton() ? box.clickedButton() : box.escapeButton();
    return button ? answerFor(box.standardButton(button)) : IDCANCEL;
}

namespace {

// How long a call goes before its busy box shows, and how often its end is looked for.
constexpr int kBusyShowAfterMs = 400;
constexpr int kBusyPollMs = 20;

void showBusy(const QString &text, const std::function<bool()> &finished, std::atomic<bool> &cancel)
{
    // From the wait's start what the user clicks, types or closes in the program's windows is
    // dropped, not kept for after it: the window that asked for the call is in the middle of it,
    // and a click kept would run its command again once the call is over, on whatever is under
    // it then. The box comes up after the hold begins, so its Cancel is taken.
    CInputHold hold(nullptr);
    QProgressDialog box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("BusyBox"));
    box.setLabelText(text);
    box.setRange(0, 0);
    // While the call runs only the box takes the user's input.
    box.setWindowModality(Qt::ApplicationModal);
    box.setAutoReset(false);
    box.setAutoClose(false);
    // Shown below, not by the dialog's own estimate.
    box.setMinimumDuration(24 * 3600 * 1000);
    box.reset();
    QObject::connect(&box, &QProgressDialog::canceled, [&cancel] { cancel = true; });
    QElapsedTimer waited;
    waited.start();
    while (!finished()) {
        // A quit asked meanwhile gives the call up, as Cancel does.
        if (QuitOnSignals::Asked())
            cancel = true;
        // The box shows once the wait is long enough to be noticed, and not again once it is
        // cancelled; all along the windows repaint and serve their timers.
        if (!cancel && !box.isVisible() && waited.elapsed() >= kBusyShowAfterMs)
            box.show();
        QEventLoop pause;
        QTimer::singleShot(kBusyPollMs, &pause, &QEventLoop::quit);
        pause.exec();
    }
}

} // namespace

void InstallWidgetUi()
{
    SetBusyHandler(showBusy);
    SetMessageBoxHandler(showBox);
    SetFilePickerHandler(pickFiles);
    SetFolderPickerHandler(pickFolder);
    // Dialogs at least as wide as their titles; one filter for the application's life.
    static QPointer<CDialogTitleWidth> titleWidth;
    if (!titleWidth && qApp) {
        titleWidth = new CDialogTitleWidth(qApp);
        qApp->installEventFilter(titleWidth);
    }
}
