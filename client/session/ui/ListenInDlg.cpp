/*
 * The dialog is the view of a CListenInSession that it owns: it passes itself to the session, and
 * the methods for progress, counters and closing only touch widgets. Create() opens the session
 * and shows the window, and done() ends the session before the dialog goes away.
 */
#include "ListenInDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

CListenInDlg::CListenInDlg(ClientContext &context, ListenInSettings settings, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("1185"));
    // The dialog deletes itself once closed, so it must be created with new and not be used
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Listen in"));

    auto *exit = new QPushButton(tr("Exit"), this);
    exit->setObjectName(QStringLiteral("1"));
    exit->setDefault(true);
    auto *text = new QLabel(tr("Listen in the wave on the phone line ......"), this);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("1189"));
    // The same 0 to 12 that SetProgress() clamps to; change both together.
    m_progress->setRange(0, 12);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    auto *buf = new QLabel(QStringLiteral("BUF"), this);
    auto *udp = new QLabel(QStringLiteral("UDP"), this);
    m_queued = new QLabel(QStringLiteral("0"), this);
    m_queued->setObjectName(QStringLiteral("1187"));
    m_datagrams = new QLabel(QStringLiteral("0"), this);
    m_datagrams->setObjectName(QStringLiteral("1188"));
    // The counters and their captions stay hidden but are still laid out and updated, so showing
    // them is enough to see live values.
    for (QWidget *hidden : {static_cast<QWidget *>(buf),
                            static_cast<QWidget *>(udp),
                            static_cast<QWidget *>(m_queued),
                            static_cast<QWidget *>(m_datagrams)})
        hidden->hide();

    auto *layout = new QGridLayout(this);
    layout->addWidget(text, 0, 0);
    layout->addWidget(exit, 0, 1);
    layout->addWidget(m_progress, 1, 0, 1, 2);
    layout->addWidget(buf, 2, 0);
    layout->addWidget(m_queued, 2, 1);
    layout->addWidget(udp, 3, 0);
    layout->addWidget(m_datagrams, 3, 1);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);

    // Made last, since it is given this dialog as its view and the widgets must exist by then.
    m_session = std::make_unique<CListenInSession>(*this, context, std::move(settings), this);
}

CListenInDlg::~CListenInDlg()
{
    // The session's end may still tell the view: it goes while the widgets are here.
    m_session.reset();
}

BOOL CListenInDlg::Create()
{
    const BOOL ok = m_session->Open();
    // Shown even when Open() fails; the caller learns of that from the result.
    show();
    return ok;
}

void CListenInDlg::SetProgress(int queued)
{
    // QProgressBar ignores a value outside its range, so without the clamp 15 would leave the old
    // bar standing instead of a full one.
    m_progress->setValue(qBound(0, queued, 12));
}

void CListenInDlg::ShowCounters(int queued, int datagrams)
{
    m_queued->setNum(queued);
    m_datagrams->setNum(datagrams);
}

void CListenInDlg::CloseWindow()
{
    // For a visible dialog Qt turns this into reject() and so into done(), which ends the session
    // here too.
    close();
}

void CListenInDlg::done(int result)
{
    // Exit, Escape and the window's close button all end the listen-in here, at once.
    m_session->OnDestroy();
    // Comes after the session has ended, because it hides the dialog and sets off its deletion.
    QDialog::done(result);
}
