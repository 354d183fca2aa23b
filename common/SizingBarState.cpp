/*
 * Keeps one remembered size per docking and carries all three through the profile store as
 * separate integers. LoadState and SaveState build the same section name and use the same entry
 * names, so what one writes the other finds. SetSize and LoadState raise width and height
 * separately to the docking's minimum, while SetAllSizes stores its size as given. Loading falls
 * back on the sizes held at that moment, so defaults have to be set before LoadState runs.
 */
#include "common/SizingBarState.h"

#include "common/ProfileStore.h"

#include <algorithm>

namespace {

// The largest coordinate a window can have; anything beyond is a damaged entry.
constexpr int MaxCoordinate = 32767;

// The current value doubles as the store's default. With current 200 and minimum 33, a stored 20
// gives 33, a stored -5 also gives 33, and a stored 40000 gives 200.
int LoadDimension(
    CProfileStore &store, const QString &section, const QString &entry, int current, int minimum)
{
    const int value = store.GetProfileInt(section, entry, current);
    if (value > MaxCoordinate)
        return current;
    return std::max(value, minimum);
}

} // namespace

QSize CSizingBarState::Size(Docking docking) const
{
    // Anything other than Horz and Vert counts as floating; MinSize and SetSize split the cases
    // the same way.
    return docking == Horz ? m_szHorz : (docking == Vert ? m_szVert : m_szFloat);
}

QSize CSizingBarState::MinSize(Docking docking) const
{
    return docking == Horz ? m_szMinHorz : (docking == Vert ? m_szMinVert : m_szMinFloat);
}

void CSizingBarState::SetSize(Docking docking, const QSize &size)
{
    // expandedTo takes the larger value in each direction, so 20 x 100 for Horz becomes 33 x 100.
    const QSize s = size.expandedTo(MinSize(docking));
    if (docking == Horz)
        m_szHorz = s;
    else if (docking == Vert)
        m_szVert = s;
    else
        m_szFloat = s;
}

void CSizingBarState::SetAllSizes(const QSize &size)
{
    m_szHorz = m_szVert = m_szFloat = size;
}

QString CSizingBarState::SectionName(const QString &profileName, int barId)
{
    // Profile "Main" and bar 5 give "Main-SCBar-5". Bars that share a profile need different ids,
    // or they overwrite each other's entries.
    return QStringLiteral("%1-SCBar-%2").arg(profileName).arg(barId);
}

void CSizingBarState::LoadState(CProfileStore &store, const QString &profileName, int barId)
{
    const QString section = SectionName(profileName, barId);
    // Each dimension is judged alone, so a damaged width does not discard a good height.
    m_szHorz.setWidth(LoadDimension(store,
                                    section,
                                    QStringLiteral("sizeHorzCX"),
                                    m_szHorz.width(),
                                    m_szMinHorz.width()));
    m_szHorz.setHeight(LoadDimension(store,
                                     section,
                                     QStringLiteral("sizeHorzCY"),
                                     m_szHorz.height(),
                                     m_szMinHorz.height()));
    m_szVert.setWidth(LoadDimension(store,
                                    section,
                                    QStringLiteral("sizeVertCX"),
                                    m_szVert.width(),
                                    m_szMinVert.width()));
    m_szVert.setHeight(LoadDimension(store,
                                     section,
                                     QStringLiteral("sizeVertCY"),
                                     m_szVert.height(),
                                     m_szMinVert.height()));
    m_szFloat.setWidth(LoadDimension(store,
                                     section,
                                     QStringLiteral("sizeFloatCX"),
                                     m_szFloat.width(),
                                     m_szMinFloat.width()));
    m_szFloat.setHeight(LoadDimension(store,
                                      section,
                                      QStringLiteral("sizeFloatCY"),
                                      m_szFloat.height(),
                                      m_szMinFloat.height()));
}

void CSizingBarState::SaveState(CProfileStore &store, const QString &profileName, int barId) const
{
    const QString section = SectionName(profileName, barId);
    // These names must stay equal to those in LoadState, or saved sizes are no longer found.
    store.WriteProfileInt(section, QStringLiteral("sizeHorzCX"), m_szHorz.width());
    store.WriteProfileInt(section, QStringLiteral("sizeHorzCY"), m_szHorz.height());
    store.WriteProfileInt(section, QStringLiteral("sizeVertCX"), m_szVert.width());
    store.WriteProfileInt(section, QStringLiteral("sizeVertCY"), m_szVert.height());
    store.WriteProfileInt(section, QStringLiteral("sizeFloatCX"), m_szFloat.width());
    store.WriteProfileInt(section, QStringLiteral("sizeFloatCY"), m_szFloat.height());
}
