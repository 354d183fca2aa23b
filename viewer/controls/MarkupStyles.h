#pragma once

#include "viewer/controls/DrawEffects.h"
#include "viewer/controls/StyleRecord.h"

#include <QHash>
#include <QMap>
#include <QString>

#include <optional>

class ITextMeasurer;

// The markup's small style language: the style sheet (lower-case selector -> declarations),
// the properties that declarations set on a StyleRecord, length units, colour values and the
// colour names (CSS keywords with one spelling of each grey, plus the system colours).
class CMarkupStyles
{
public:
    CMarkupStyles();

    // The measurer answers "em" and "ex"; without one they use the style's font size.
    void SetMeasurer(ITextMeasurer *measurer) { m_measurer = measurer; }
    // Logical pixels per inch of the drawing surface (96 for an image at 3780 dots per metre).
    void SetDpi(int dpi) { m_dpi = dpi > 0 ? dpi : 96; }
    int Dpi() const { return m_dpi; }

    // While disabled every colour is the disabled colour and backgrounds are transparent.
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    void SetDisabledColor(COLORREF colour) { m_disabledColor = colour; }
    COLORREF DisabledColor() const { return m_disabledColor; }

    // Clears the rules; an empty text loads the built-in sheet, any other is parsed.
    void SetStyleSheet(const QString &text);
    std::optional<QString> GetRule(const QString &selector) const;
    void SetRule(const QString &selector, const QString &declarations);
    int RuleCount() const { return int(m_rules.size()); }
    // No rule of that name: the style is left as it is.
    void ApplyRule(const QString &selector, StyleRecord &style) const;
    void ApplyDeclarations(const QString &text, StyleRecord &style) const;

    // Empty: fallback; "#rrggbb"; a number in C notation as a 0x00bbggrr value; a name
    // (exact, case-sensitive); anything else: fallback.
    COLORREF ColorValue(const QString &text, COLORREF fallback) const;
    // Empty: reference; "n%" of the reference (rounded); px, ex, em, in, cm, mm, pt, pc; else
    // the number, with htmlSizes 1..7 taken as the HTML font sizes. A sign is ignored.
    int LengthValue(const QString &text,
                    int reference,
                    bool htmlSizes,
                    const StyleRecord &current) const;

    void AddColorName(const QString &name, COLORREF colour) { m_colorNames.insert(name, colour); }
    std::optional<COLORREF> NamedColor(const QString &name) const;
    int ColorNameCount() const { return int(m_colorNames.size()); }

    static QString BuiltInStyleSheet();
    // The system colour of one of the 28 system colour names: the desktop's palette where a
    // role matches and a Qt application runs, else the classic Windows value.
    static COLORREF SystemColor(const QString &name);

private:
    void ApplyProperty(const QString &name, const QString &value, StyleRecord &style) const;

    QMap<QString, QString> m_rules;
    QHash<QString, COLORREF> m_colorNames;
    ITextMeasurer *m_measurer = nullptr;
    int m_dpi = 96;
    bool m_enabled = true;
    COLORREF m_disabledColor = 0;
};
