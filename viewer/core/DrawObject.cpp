/*
 * Works out how often a page pixel counts along each axis when the page is shown with square
 * pixels.
 */
#include "viewer/core/DrawObject.h"

#include "viewer/core/FaxPage.h"

void CDrawObject::StandardScale(int width, int height, int xdpi, int ydpi, int *sx, int *sy)
{
    *sx = 1;
    *sy = 1;
    // An unset resolution of 0 must not count as standard, so it leaves both factors at 1.
    if (width == CFaxPage::kFaxWidth && ydpi > 0 && ydpi < 99)
        *sy = 2;
    else if (height == CFaxPage::kFaxWidth && xdpi > 0 && xdpi < 99)
        *sx = 2;
}

void CDrawObject::PageScale(int *sx, int *sy) const
{
    if (!m_pPage) {
        *sx = *sy = 1;
        return;
    }
    StandardScale(m_pPage->GetWidth(),
                  m_pPage->GetHeight(),
                  m_pPage->GetXDPI(),
                  m_pPage->GetYDPI(),
                  sx,
                  sy);
}
