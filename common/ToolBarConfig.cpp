/*
 * Holds two lists: the records of known buttons and the buttons now on the bar, linked by command
 * number. SnapshotButtons fills both and has to run first, because inserting and restoring accept
 * only commands that have a record. Edits then change the bar list alone, until
 * UpdateButtonIndexes copies its membership back into the records' shown flags. Reset rebuilds the
 * bar from those flags, and SaveState and RestoreState carry the bar's order and the two options
 * as bytes.
 */
#include "common/ToolBarConfig.h"

#include <QtEndian>

QString CToolBarConfig::TooltipPart(const QString &commandString)
{
    // "Open a file\nOpen" gives "Open"; a string without a line break is returned whole.
    const qsizetype nl = commandString.lastIndexOf(u'\n');
    return nl < 0 ? commandString : commandString.mid(nl + 1);
}

void CToolBarConfig::SnapshotButtons(const QVector<CToolBarButtonInfo> &own,
                                     const QVector<CToolBarButtonInfo> &extra)
{
    m_records.clear();
    m_buttons.clear();
    for (CToolBarButtonInfo info : own) {
        info.shown = 1;
        m_records.append(info);
        m_buttons.append({info.command, false});
    }
    // Counted before the extra records join, because PictureImageCount treats the first
    // m_ownButtonCount records as the bar's own.
    m_ownButtonCount = int(m_records.size());
    m_records += extra;
}

// The pointer refers into m_records, so it must not be kept across SnapshotButtons. Separators
// give null, as many can share command 0.
const CToolBarButtonInfo *CToolBarConfig::Record(int command) const
{
    if (command <= 0)
        return nullptr;
    for (const CToolBarButtonInfo &r : m_records) {
        if (r.command == command)
            return &r;
    }
    return nullptr;
}

void CToolBarConfig::UpdateButtonIndexes()
{
    // Separators count as shown without a lookup. Reset reads these flags, so calling this changes
    // which buttons Reset brings back.
    for (CToolBarButtonInfo &r : m_records)
        r.shown = (r.command <= 0 || CommandToIndex(r.command) >= 0) ? 1 : 0;
}

int CToolBarConfig::CommandToIndex(int command) const
{
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i].command == command)
            return i;
    }
    return -1;
}

BOOL CToolBarConfig::SetButtonHidden(int command, bool hidden)
{
    const int i = CommandToIndex(command);
    // A separator cannot be hidden: command 0 would only find the first of them.
    if (i < 0 || command <= 0)
        return FALSE;
    m_buttons[i].hidden = hidden;
    return TRUE;
}

BOOL CToolBarConfig::InsertButton(int index, int command)
{
    // An index equal to the size is allowed and appends.
    if (index < 0 || index > m_buttons.size())
        return FALSE;
    // A command needs a record and may be on the bar once; separators may repeat.
    if (command > 0 && (!Record(command) || CommandToIndex(command) >= 0))
        return FALSE;
    m_buttons.insert(index, {command > 0 ? command : 0, false});
    return TRUE;
}

BOOL CToolBarConfig::DeleteButton(int index)
{
    // QueryDelete also checks the range, which removeAt requires.
    if (!QueryDelete(index))
        return FALSE;
    m_buttons.removeAt(index);
    return TRUE;
}

BOOL CToolBarConfig::MoveButton(int from, int to)
{
    if (from < 0 || from >= m_buttons.size() || to < 0 || to >= m_buttons.size())
        return FALSE;
    // The target is the final position: moving 0 to 2 turns A, B, C into B, C, A.
    m_buttons.move(from, to);
    return TRUE;
}

BOOL CToolBarConfig::QueryInsert(int) const
{
    return TRUE;
}

BOOL CToolBarConfig::QueryDelete(int index) const
{
    if (index < 0 || index >= m_buttons.size())
        return FALSE;
    const Button &b = m_buttons[index];
    // A hidden button has to be made visible before it can be deleted.
    return b.command <= 0 || !b.hidden;
}

BOOL CToolBarConfig::GetButtonInfo(int index, CToolBarButtonInfo *info) const
{
    // The index counts records, not positions on the bar.
    if (index < 0 || index >= m_records.size() || !info)
        return FALSE;
    *info = m_records[index];
    return TRUE;
}

void CToolBarConfig::Reset()
{
    // The bar returns in record order with nothing hidden, whatever order it had before.
    m_buttons.clear();
    for (const CToolBarButtonInfo &r : m_records) {
        if (r.shown)
            m_buttons.append({r.command > 0 ? r.command : 0, false});
    }
    m_textOption = SelectiveTextOnRight;
    m_iconOption = SmallIcons;
}

QSize CToolBarConfig::IconSize(int iconOption)
{
    return iconOption == LargeIcons ? LargeIconSize : SmallIconSize;
}

CToolBarConfig::ButtonStyle CToolBarConfig::StyleFor(int textOption, bool hasButtonText)
{
    switch (textOption) {
    case ShowTextLabels:
        return TextUnderIcon;
    case SelectiveTextOnRight:
        return hasButtonText ? TextBesideIcon : IconOnly;
    default:
        return IconOnly;
    }
}

QByteArray CToolBarConfig::SaveState() const
{
    // Eight bytes of options plus four per button, so three buttons take 20 bytes. Hidden flags
    // are not saved.
    QByteArray out(8 + 4 * m_buttons.size(), '\0');
    auto *p = reinterpret_cast<uchar *>(out.data());
    qToLittleEndian<qint32>(m_iconOption, p);
    qToLittleEndian<qint32>(m_textOption, p + 4);
    for (int i = 0; i < m_buttons.size(); ++i)
        qToLittleEndian<qint32>(m_buttons[i].command, p + 8 + 4 * i);
    return out;
}

BOOL CToolBarConfig::RestoreState(const QByteArray &state)
{
    if (state.size() < 8 || (state.size() - 8) % 4 != 0)
        return FALSE;
    const auto *p = reinterpret_cast<const uchar *>(state.constData());
    const qint32 icon = qFromLittleEndian<qint32>(p);
    const qint32 text = qFromLittleEndian<qint32>(p + 4);
    if (icon < SmallIcons || icon > LargeIcons || text < ShowTextLabels || text > NoTextLabels)
        return FALSE;
    // Collected aside and assigned together with the options. Button equality looks only at the
    // command, so a repeated command keeps its first place, while separators skip that test.
    QVector<Button> buttons;
    for (qsizetype off = 8; off < state.size(); off += 4) {
        const qint32 command = qFromLittleEndian<qint32>(p + off);
        if (command == 0)
            buttons.append({0, false});
        else if (Record(command) && !buttons.contains(Button{command, false}))
            buttons.append({command, false});
    }
    m_buttons = buttons;
    m_iconOption = icon;
    m_textOption = text;
    return TRUE;
}

int CToolBarConfig::PictureImageCount() const
{
    int count = 0;
    // Separators have no image in the picture, so they are not counted.
    for (int i = 0; i < m_ownButtonCount && i < m_records.size(); ++i) {
        if (m_records[i].command != 0)
            ++count;
    }
    return count;
}

// Scaling comes first and uses the fast mode, which copies pixels without blending. Smooth scaling
// would create in-between shades that the exact colour matches below would miss.
QImage CToolBarConfig::RemapPicture(
    const QImage &source, const QSize &size, QRgb text, QRgb shadow, QRgb face, QRgb highlight)
{
    if (source.isNull() || size.isEmpty())
        return {};
    // A picture with transparency keeps it: only the colour of a pixel is replaced.
    QImage image = source.convertToFormat(QImage::Format_ARGB32)
                       .scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // Pixel 0x80000000 with colour 0xFF102030 becomes 0x80102030.
    const auto keepAlpha = [](QRgb pixel, QRgb colour) {
        return (pixel & 0xFF000000) | (colour & 0xFFFFFF);
    };
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Alpha is masked off, so a half-transparent black still matches. Each pixel is
            // matched once, so a replacement colour is not replaced again.
            switch (line[x] & 0xFFFFFF) {
            case 0x000000:
                line[x] = keepAlpha(line[x], text);
                break;
            case 0x808080:
                line[x] = keepAlpha(line[x], shadow);
                break;
            case 0xC0C0C0:
                line[x] = keepAlpha(line[x], face);
                break;
            case 0xFFFFFF:
                line[x] = keepAlpha(line[x], highlight);
                break;
            default:
                break;
            }
        }
    }
    return image;
}
