#pragma once

#include "viewer/controls/DrawEffects.h"

#include <QString>

// The state of formatting that each markup tag changes and each closing tag restores.
struct StyleRecord
{
    QString m_name;      // selector or tag class the record came from
    int m_fontSize = 16; // character height in pixels (the font's cell height)
    int m_weight = 400;
    int m_italic = 0;
    int m_underline = 0;
    int m_strikeOut = 0;
    int m_overline = 0;
    QString m_face = QStringLiteral("Verdana");
    COLORREF m_textColor = 0x000000;
    COLORREF m_bkColor = 0xFFFFFF;
    COLORREF m_borderLight = 0x000000;
    COLORREF m_borderDark = 0x000000;
    COLORREF m_bkMidColor = 0xFFFFFF;
    COLORREF m_bkEndColor = 0xFFFFFF;
    int m_bkMode = Transparent;
    int m_bkEffect = CDrawEffects::Transparent;
    QString m_string;
    int m_hAlign = AlignLeft;
    int m_vAlign = AlignBaseline;
    int m_borderStyle = CDrawEffects::LineNone;
    int m_borderWidth = 0;
    // Width and height of a table or cell; not reset.
    int m_width = 0;
    int m_height = 0;
    int m_extra1 = 0;
    int m_extra2 = 0;
    int m_textTransform = TransformNone;
    int m_margin = 2; // spacing between the cells of a table
    int m_padding = 0;
    int m_linkKind = 0; // 0 none, 1 address, 2 message
    QString m_linkTarget;
    int m_linkId = -1;

    enum BkMode { Transparent = 1, Opaque = 2 };
    enum HAlign { AlignLeft = 0, AlignCenter = 1, AlignRight = 2, AlignJustify = 3 };
    enum VAlign { AlignTop = 0, AlignMiddle = 1, AlignBottom = 2, AlignBaseline = 3 };
    enum Transform { TransformNone = 0, TransformUpper, TransformLower, TransformCapitalize };

    // Back to the defaults, keeping the width, the height and the two carried integers.
    void Reset()
    {
        StyleRecord fresh;
        fresh.m_width = m_width;
        fresh.m_height = m_height;
        fresh.m_extra1 = m_extra1;
        fresh.m_extra2 = m_extra2;
        *this = fresh;
    }
};
