#pragma once

#include "platform/base/WinTypes.h"

class CIniFile;

// Whether a landscape picture wider than a fax page is turned to fit it ([ImageConvertOptions]
// CvrtRotatePage, RotatePageNoPrompt), as the rotation options dialog shows and stores it.
class CRotateOptions
{
public:
    void Load(const CIniFile &ini);
    bool Save(CIniFile &ini) const;

    BOOL m_bRotate = TRUE;
    BOOL m_bNoPrompt = FALSE;
};
