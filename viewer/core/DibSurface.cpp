#include "viewer/core/DibSurface.h"

#include <QPainter>

#include <algorithm>

bool CDibSurface::Create(int width, int height, int bitsPerPixel)
{
    Release();
    if (bitsPerPixel != 8 || width <= 0 || height <= 0)
        return false;
    QImage image(width, height, QImage::Format_Indexed8);
    if (image.isNull())
        return false;
    image.setColorTable(QList<QRgb>(256, qRgb(0, 0, 0)));
    image.fill(0);
    m_image = std::move(image);
    return true;
}

void CDibSurface::Release()
{
    m_image = QImage();
}

void CDibSurface::TintTable(uint32_t colour, int percent)
{
    if (m_image.isNull())
        return;
    percent = std::clamp(percent, 0, 100);
    const int r = int(colour & 0xFF), g = int((colour >> 8) & 0xFF), b = int((colour >> 16) & 0xFF);
    QList<QRgb> table = m_image.colorTable();
    for (QRgb &entry : table) {
        entry = qRgb((qRed(entry) * (100 - percent) + r * percent) / 100,
                     (qGreen(entry) * (100 - percent) + g * percent) / 100,
                     (qBlue(entry) * (100 - percent) + b * percent) / 100);
    }
    m_image.setColorTable(table);
}

void CDibSurface::Fill(uint8_t index)
{
    if (!m_image.isNull())
        m_image.fill(uint(index));
}

void CDibSurface::SetPixel(int x, int y, uint8_t index)
{
    if (m_image.isNull() || x < 0 || y < 0 || x >= m_image.width() || y >= m_image.height())
        return;
    m_image.scanLine(y)[x] = index;
}

uint8_t CDibSurface::Pixel(int x, int y) const
{
    if (m_image.isNull() || x < 0 || y < 0 || x >= m_image.width() || y >= m_image.height())
        return 0;
    return m_image.constScanLine(y)[x];
}

void CDibSurface::SetTableEntry(int index, int red, int green, int blue)
{
    if (index < 0 || index >= m_image.colorCount())
        return;
    m_image.setColor(index, qRgb(red & 0xFF, green & 0xFF, blue & 0xFF));
}

QRgb CDibSurface::TableEntry(int index) const
{
    if (index < 0 || index >= m_image.colorCount())
        return 0;
    return m_image.color(index);
}

void CDibSurface::Draw(QPainter &painter, int x, int y) const
{
    if (m_image.isNull())
        return;
    painter.drawImage(x, y, m_image);
}
