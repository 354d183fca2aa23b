#include "ScanSignDlg.h"

#include "IconButton.h"
#include "ScanPictureFrame.h"
#include "ThemeHelper.h"

#include "platform/image/xImage.h"
#include "platform/messages/Messages.h"
#include "platform/scan/SaneSources.h"
#include "platform/scan/widgets/SourceChooserDlg.h"
#include "platform/ui/MessageBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

CScanSignDlg::CScanSignDlg(QWidget *parent, CTwain::SourceManagerLoader loader)
    : QDialog(parent)
    , m_chooser(std::make_unique<CSourceChooserDlg>(this))
    , m_theme(std::make_unique<CThemeHelper>())
{
    if (!loader) {
        CSourceChooserDlg *chooser = m_chooser.get();
        loader = [chooser] { return CreateSaneSourceManager(chooser); };
    }
    m_ctl = std::make_unique<CScanSignDlgController>(*this, std::move(loader));

    setObjectName(QStringLiteral("6011"));
    setWindowTitle(tr("Scan Signature"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(tr("Sign on a white clean paper and put it into the scanner."), this));

    m_frame = new CScanPictureFrame(*m_ctl, this);
    m_frame->setFixedSize(360, 348);
    auto *frameLayout = new QVBoxLayout(m_frame);
    m_wait = new QLabel(tr("Please wait ..."), m_frame);
    m_wait->setObjectName(QStringLiteral("6016"));
    m_wait->setAlignment(Qt::AlignCenter);
    m_wait->setVisible(false);
    frameLayout->addWidget(m_wait);
    layout->addWidget(m_frame, 0, Qt::AlignHCenter);

    auto *buttons = new QHBoxLayout;
    auto push = [this, buttons](int id, const QString &text) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(QString::number(id));
        button->setAutoDefault(false);
        buttons->addWidget(button);
        return button;
    };
    m_scan = push(6004, tr("Scan"));
    m_crop = push(6008, tr("Crop"));
    auto icon = [this, buttons](int id, bool left) {
        auto *button = new CIconButton(this);
        button->setObjectName(QString::number(id));
        button->SetThemeHelper(m_theme.get());
        button->SetIcon(RotateIcon(left));
        button->SetFlat(false);
        buttons->addWidget(button);
        return button;
    };
    m_left = icon(6014, true);
    m_right = icon(6015, false);
    buttons->addStretch(1);
    m_cancel = push(IDCANCEL, tr("Cancel"));
    m_ok = push(IDOK, tr("OK"));
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    layout->addLayout(buttons);

    connect(m_scan, &QPushButton::clicked, this, [this] { m_ctl->OnScan(); });
    connect(m_crop, &QPushButton::clicked, this, [this] { m_ctl->OnCrop(); });
    connect(m_left, &QAbstractButton::clicked, this, [this] { m_ctl->OnRotateLeft(); });
    connect(m_right, &QAbstractButton::clicked, this, [this] { m_ctl->OnRotateRight(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ok, &QPushButton::clicked, this, [this] { onOK(); });

    CreateHandle(false, this);
    m_ctl->SetOwnerWindow(m_hWnd);
    m_ctl->SetFrameSize(m_frame->size());
    UpdateControls();
}

CScanSignDlg::~CScanSignDlg()
{
    // The scanner's notices stop before the controller goes.
    DestroyHandle();
    m_ctl->OnDestroy();
}

int CScanSignDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CScanSignDlg::done(int result)
{
    // WM_DESTROY: the source and the manager close with the window.
    m_ctl->OnDestroy();
    QDialog::done(result);
}

void CScanSignDlg::onOK()
{
    if (m_ctl->OnOK())
        accept();
    else
        reject();
}

void CScanSignDlg::UpdateControls()
{
    const bool on = m_ctl->ControlsOn();
    const bool image = m_ctl->ImageControlsOn();
    m_scan->setEnabled(on);
    m_ok->setEnabled(on);
    m_cancel->setEnabled(on);
    m_crop->setEnabled(image);
    m_left->setEnabled(image);
    m_right->setEnabled(image);
    m_wait->setVisible(m_ctl->WaitShown());
}

void CScanSignDlg::PostTransferDone()
{
    PostMessage(m_hWnd, CScanSignDlgController::WM_TRANSFER_DONE, 0, 0);
}

void CScanSignDlg::Repaint()
{
    m_frame->update();
}

LRESULT CScanSignDlg::WindowProc(MSG &msg)
{
    // The source's messages first: what it claims goes no further.
    if (m_ctl->ProcessEvent(msg))
        return 0;
    if (msg.message == CScanSignDlgController::WM_TRANSFER_DONE)
        m_ctl->OnTransferDone();
    return 0;
}

QImage CScanSignDlg::RotateIcon(bool left)
{
    QImage icon(24, 24, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    if (!left) // the right turn is the mirror of the left one
        p.setTransform(QTransform(-1, 0, 0, 1, 24, 0));
    const QColor ink(0, 70, 160);
    p.setPen(QPen(ink, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(5, 6, 14, 14), 90 * 16, -250 * 16);
    QPainterPath head;
    head.moveTo(3, 6);
    head.lineTo(11, 1.5);
    head.lineTo(11, 10.5);
    head.closeSubpath();
    p.fillPath(head, ink);
    return icon;
}
