#include "OwnerDrawPopup.h"

#include "OwnerDrawMenuStyle.h"
#include "signatures/OwnerDrawMenu.h"

#include <QFontMetrics>

namespace {

constexpr char kCommandProperty[] = "ownerDrawCommand";
constexpr char kTextProperty[] = "ownerDrawText";

QIcon maskedIcon(const QImage &image)
{
    if (image.isNull())
        return {};
    QImage masked = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < masked.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(masked.scanLine(y));
        for (int x = 0; x < masked.width(); ++x)
            if (line[x] == COwnerDrawPopup::kBitmapBackground)
                line[x] = 0;
    }
    return QIcon(QPixmap::fromImage(masked));
}

} // namespace

COwnerDrawPopup::COwnerDrawPopup(QWidget *parent)
    : QMenu(parent)
{
    setStyle(COwnerDrawMenuStyle::Instance());
}

QAction *COwnerDrawPopup::AppendItem(const QString &text, UINT command, const QImage &image)
{
    QAction *action = addAction(maskedIcon(image), text);
    action->setProperty(kCommandProperty, command);
    action->setProperty(kTextProperty, text);
    return action;
}

COwnerDrawPopup *COwnerDrawPopup::AppendSubMenu(const QString &text)
{
    auto *sub = new COwnerDrawPopup(this);
    sub->setTitle(text);
    sub->SetImageSize(m_imageSize);
    QAction *action = addMenu(sub);
    action->setProperty(kTextProperty, text);
    return sub;
}

UINT COwnerDrawPopup::Command(const QAction *action)
{
    return action ? action->property(kCommandProperty).toUInt() : 0;
}

QString COwnerDrawPopup::ItemText(const QAction *action)
{
    return action ? action->property(kTextProperty).toString() : QString();
}

void COwnerDrawPopup::showEvent(QShowEvent *event)
{
    padAccelerators();
    QMenu::showEvent(event);
}

void COwnerDrawPopup::padAccelerators()
{
    QList<QAction *> items;
    QStringList texts;
    for (QAction *action : actions()) {
        if (action->isSeparator() || !action->property(kTextProperty).isValid())
            continue;
        items << action;
        texts << ItemText(action);
    }
    const QFontMetrics metrics(font());
    const QStringList padded = COwnerDrawMenu::PadAccelerators(texts, [&metrics](const QString &t) {
        return metrics.horizontalAdvance(t);
    });
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->text() != padded[i])
            items[i]->setText(padded[i]);
}
