#include "OwnerDrawMenuStyle.h"

#include "OwnerDrawPopup.h"
#include "signatures/OwnerDrawMenu.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

namespace {

constexpr int kTextGap = 6;   // between the image column and the text
constexpr int kRightGap = 18; // room for a sub-menu arrow

QSize imageSizeOf(const QWidget *widget)
{
    if (const auto *popup = qobject_cast<const COwnerDrawPopup *>(widget))
        return popup->ImageSize();
    return COwnerDrawPopup::kDefaultImageSize;
}

int imageColumnWidth(const QSize &image)
{
    return image.width() + 6;
}

} // namespace

COwnerDrawMenuStyle::COwnerDrawMenuStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{}

COwnerDrawMenuStyle *COwnerDrawMenuStyle::Instance()
{
    static QPointer<COwnerDrawMenuStyle> style;
    if (!style) {
        style = new COwnerDrawMenuStyle;
        style->setParent(qApp);
    }
    return style;
}

QRect COwnerDrawMenuStyle::MarkBox(const QRect &item, const QSize &imageSize)
{
    return QRect(item.left() + 2,
                 item.top() + (item.height() - imageSize.height()) / 2,
                 imageSize.width(),
                 imageSize.height());
}

QList<QRect> COwnerDrawMenuStyle::TickStrokes(const QRect &box)
{
    // Down two pixels, then up four: a tick 7 pixels wide and 5 high.
    static constexpr int tops[7] = {2, 3, 4, 3, 2, 1, 0};
    QList<QRect> strokes;
    for (int i = 0; i < 7; ++i)
        strokes << QRect(box.left() + 5 + i, box.top() + 4 + tops[i], 1, 3);
    return strokes;
}

QRect COwnerDrawMenuStyle::RadioDot(const QRect &box)
{
    return QRect(box.center().x() - 2, box.center().y() - 2, 6, 6);
}

QColor COwnerDrawMenuStyle::SelectionColor(const QPalette &palette)
{
    return COwnerDrawMenu::Lighten(palette.color(QPalette::Highlight), 0.7);
}

QColor COwnerDrawMenuStyle::ImageColumnColor(const QPalette &palette)
{
    return COwnerDrawMenu::Lighten(palette.color(QPalette::Button), 0.49);
}

QColor COwnerDrawMenuStyle::CheckedBoxColor(const QPalette &palette)
{
    return COwnerDrawMenu::Lighten(palette.color(QPalette::Highlight), 0.85);
}

QImage COwnerDrawMenuStyle::FadedImage(const QImage &image)
{
    QImage faded = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < faded.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(faded.scanLine(y));
        for (int x = 0; x < faded.width(); ++x) {
            const QColor c = COwnerDrawMenu::Lighten(QColor(line[x]), 0.3);
            line[x] = qRgba(c.red(), c.green(), c.blue(), qAlpha(line[x]));
        }
    }
    return faded;
}

void COwnerDrawMenuStyle::drawControl(ControlElement element,
                                      const QStyleOption *option,
                                      QPainter *painter,
                                      const QWidget *widget) const
{
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (element != CE_MenuItem || !item) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const QPalette &pal = item->palette;
    const QRect r = item->rect;
    const QSize imageSize = imageSizeOf(widget);
    const int column = imageColumnWidth(imageSize);
    painter->save();
    painter->fillRect(r, pal.color(QPalette::Window));
    painter->fillRect(QRect(r.left(), r.top(), column, r.height()), ImageColumnColor(pal));
    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        painter->setPen(pal.color(QPalette::Mid));
        const int y = r.center().y();
        painter->drawLine(r.left() + column + kTextGap, y, r.right(), y);
        painter->restore();
        return;
    }
    const bool enabled = item->state & State_Enabled;
    const bool selected = enabled && (item->state & State_Selected);
    if (selected) {
        painter->fillRect(r, SelectionColor(pal));
        painter->setPen(pal.color(QPalette::Highlight));
        painter->drawRect(r.adjusted(0, 0, -1, -1));
    }
    const QColor text = pal.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Text);
    const QRect box = MarkBox(r, imageSize);
    const bool checked = item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked;
    if (checked) {
        painter->fillRect(box, CheckedBoxColor(pal));
        painter->setPen(pal.color(QPalette::Highlight));
        painter->drawRect(box.adjusted(0, 0, -1, -1));
        if (item->checkType == QStyleOptionMenuItem::Exclusive) {
            painter->setRenderHint(QPainter::Antialiasing, false);
            painter->setPen(Qt::NoPen);
            painter->setBrush(text);
            painter->drawEllipse(RadioDot(box));
        } else {
            for (const QRect &stroke : TickStrokes(box))
                painter->fillRect(stroke, text);
        }
    } else if (!item->icon.isNull()) {
        QImage image = item->icon.pixmap(imageSize).toImage();
        if (!enabled)
            image = FadedImage(image);
        painter->drawImage(box.topLeft(), image);
    }
    // The text keeps the padding that aligns the accelerators; the tab itself draws nothing.
    QString label = item->text;
    label.remove(QLatin1Char('\t'));
    painter->setFont(item->font);
    painter->setPen(text);
    const QRect textRect(r.left() + column + kTextGap,
                         r.top(),
                         r.width() - column - kTextGap - kRightGap,
                         r.height());
    painter->drawText(textRect,
                      Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic | Qt::TextSingleLine,
                      label);
    if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
        QStyleOption arrow = *option;
        arrow.rect = QRect(r.right() - kRightGap + 4, r.top(), kRightGap - 6, r.height());
        proxy()->drawPrimitive(PE_IndicatorArrowRight, &arrow, painter, widget);
    }
    painter->restore();
}

QSize COwnerDrawMenuStyle::sizeFromContents(ContentsType type,
                                            const QStyleOption *option,
                                            const QSize &size,
                                            const QWidget *widget) const
{
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (type != CT_MenuItem || !item)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    if (item->menuItemType == QStyleOptionMenuItem::Separator)
        return QSize(size.width(), 7);
    const QSize imageSize = imageSizeOf(widget);
    QString label = item->text;
    label.remove(QLatin1Char('\t'));
    const QFontMetrics metrics(item->font);
    // The height of the toolkit's own menu items, at least the image with a margin.
    const QSize base = QProxyStyle::sizeFromContents(type, option, size, widget);
    const int height = std::max({base.height(), imageSize.height() + 4, metrics.height() + 4});
    const int width = imageColumnWidth(imageSize) + kTextGap + metrics.horizontalAdvance(label)
                      + kRightGap;
    return QSize(width, height);
}
