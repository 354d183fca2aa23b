#pragma once

#include <QSize>
#include <QString>

class CProfileStore;

// The three remembered sizes of a sizing pane (docked at top or bottom, docked left or right,
// floating) with their minimums, and how they are kept in the profile: section
// "<profile>-SCBar-<bar id>", entries sizeHorzCX/CY, sizeVertCX/CY, sizeFloatCX/CY.
class CSizingBarState
{
public:
    enum Docking { Horz, Vert, Float };

    QSize Size(Docking docking) const;
    QSize MinSize(Docking docking) const;
    // Takes the size for a docking, never below its minimum.
    void SetSize(Docking docking, const QSize &size);
    void SetAllSizes(const QSize &size);

    static QString SectionName(const QString &profileName, int barId);
    // Each stored value that is missing keeps the current size; a value below the minimum
    // gives the minimum; a value beyond any screen (a damaged entry) is not taken.
    void LoadState(CProfileStore &store, const QString &profileName, int barId);
    void SaveState(CProfileStore &store, const QString &profileName, int barId) const;

private:
    QSize m_szHorz{200, 200};
    QSize m_szVert{200, 200};
    QSize m_szFloat{200, 200};
    QSize m_szMinHorz{33, 32};
    QSize m_szMinVert{33, 32};
    QSize m_szMinFloat{37, 32};
};
