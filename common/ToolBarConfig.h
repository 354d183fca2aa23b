#pragma once

#include "common/ToolBarButtonInfo.h"
#include "platform/base/WinTypes.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QVector>

// The customisable toolbar without its window: the button records, the buttons on the bar in
// their order, the text and icon options, the customisation rules and the saved state.
//
// Saved state: the icon option and the text option (32-bit little-endian each), then the
// command of every button on the bar (32-bit little-endian, 0 for a separator).
class CToolBarConfig
{
public:
    // Text options: labels below the icons, selective text on the right, no labels.
    enum TextOption { ShowTextLabels = 0, SelectiveTextOnRight = 1, NoTextLabels = 2 };
    // Icon options.
    enum IconOption { SmallIcons = 0, LargeIcons = 1 };
    // How one button shows its text.
    enum ButtonStyle { TextUnderIcon, TextBesideIcon, IconOnly };

    static constexpr QSize SmallIconSize{16, 15};
    static constexpr QSize LargeIconSize{24, 24};

    struct Button
    {
        int command = 0; // 0: separator
        bool hidden = false;
        bool operator==(const Button &other) const { return command == other.command; }
    };

    // The part of a command string that the toolbar shows: after its last "\n".
    static QString TooltipPart(const QString &commandString);

    // The bar's own buttons become the records (shown), then the extra records are appended;
    // the own-button count is the number of own records.
    void SnapshotButtons(const QVector<CToolBarButtonInfo> &own,
                         const QVector<CToolBarButtonInfo> &extra);
    const QVector<CToolBarButtonInfo> &Records() const { return m_records; }
    int OwnButtonCount() const { return m_ownButtonCount; }
    const CToolBarButtonInfo *Record(int command) const;
    // Marks every record shown or not by whether its command is on the bar.
    void UpdateButtonIndexes();

    const QVector<Button> &Buttons() const { return m_buttons; }
    void SetButtons(const QVector<Button> &buttons) { m_buttons = buttons; }
    int CommandToIndex(int command) const;
    BOOL SetButtonHidden(int command, bool hidden);
    BOOL InsertButton(int index, int command);
    BOOL DeleteButton(int index);
    BOOL MoveButton(int from, int to);

    // Customisation.
    BOOL QueryInsert(int index) const;
    BOOL QueryDelete(int index) const;
    BOOL GetButtonInfo(int index, CToolBarButtonInfo *info) const;
    // The bar as the records flagged shown, with text option 1 and icon option 0.
    void Reset();

    int TextOption() const { return m_textOption; }
    int IconOption() const { return m_iconOption; }
    void SetTextOption(int option) { m_textOption = option; }
    void SetIconOption(int option) { m_iconOption = option; }
    static QSize IconSize(int iconOption);
    static ButtonStyle StyleFor(int textOption, bool hasButtonText);

    QByteArray SaveState() const;
    // FALSE, changing nothing, for a state that is too short, has a ragged end or options out
    // of range: a damaged value is not trusted. Commands without a record are dropped.
    BOOL RestoreState(const QByteArray &state);

    // The toolbar picture for an image size: the source stretched to (width × the number of
    // own records with a command) by height, with black, dark grey, light grey and white
    // replaced by the button text, shadow, face and highlight colours.
    int PictureImageCount() const;
    static QImage RemapPicture(
        const QImage &source, const QSize &size, QRgb text, QRgb shadow, QRgb face, QRgb highlight);

private:
    QVector<CToolBarButtonInfo> m_records;
    int m_ownButtonCount = 0;
    QVector<Button> m_buttons;
    int m_textOption = -1;
    int m_iconOption = -1;
};
