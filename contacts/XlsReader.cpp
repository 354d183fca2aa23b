#include "XlsReader.h"

#include <QFile>

#include <freexl.h>

namespace {

// Cells of one sheet taken at most from an untrusted file.
constexpr qint64 kMaxCells = 4'000'000;

QString cellText(const FreeXL_CellValue &cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT:
        return QString::number(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return QString::number(cell.value.double_value, 'g', 15);
    case FREEXL_CELL_DATE:
        return cell.value.text_value
                   ? QString::fromUtf8(cell.value.text_value) + QStringLiteral(" 00:00:00")
                   : QString();
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return cell.value.text_value ? QString::fromUtf8(cell.value.text_value) : QString();
    default:
        return QString();
    }
}

} // namespace

CXlsReader::~CXlsReader()
{
    Close();
}

void CXlsReader::Close()
{
    if (m_handle)
        freexl_close(m_handle);
    m_handle = nullptr;
    m_sheetNames.clear();
}

bool CXlsReader::Open(const QString &path)
{
    Close();
    const void *handle = nullptr;
    if (freexl_open(QFile::encodeName(path).constData(), &handle) != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        return false;
    }
    m_handle = handle;
    unsigned int count = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) {
        Close();
        return false;
    }
    for (unsigned int i = 0; i < count && i < 0xFFFF; ++i) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(i), &name) != FREEXL_OK)
            name = nullptr;
        m_sheetNames.append(name ? QString::fromUtf8(name) : QString());
    }
    return true;
}

bool CXlsReader::ReadSheet(int index, std::vector<QStringList> &rows)
{
    rows.clear();
    if (!m_handle || index < 0 || index >= m_sheetNames.size())
        return false;
    if (freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(index)) != FREEXL_OK)
        return false;
    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    if (freexl_worksheet_dimensions(m_handle, &rowCount, &columnCount) != FREEXL_OK)
        return false;
    if (static_cast<qint64>(rowCount) * columnCount > kMaxCells)
        return false;
    for (unsigned int r = 0; r < rowCount; ++r) {
        QStringList line(columnCount);
        bool any = false;
        for (unsigned short c = 0; c < columnCount; ++c) {
            FreeXL_CellValue cell{};
            if (freexl_get_cell_value(m_handle, r, c, &cell) != FREEXL_OK)
                continue;
            line[c] = cellText(cell);
            any = any || !line[c].isEmpty();
        }
        if (any)
            rows.push_back(std::move(line));
    }
    return true;
}
