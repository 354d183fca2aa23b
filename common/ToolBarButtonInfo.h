#pragma once

#include <QString>

// One button a toolbar knows: on the toolbar now or available in customisation. Command 0 is
// a separator. The image is the button's index in the toolbar picture; the text is the
// tooltip part of the command's string (after its last "\n").
struct CToolBarButtonInfo
{
    int command = 0;
    int image = -1;
    QString text;
    int shown = 0; // on the toolbar when the records were last brought up to date

    bool IsSeparator() const { return command <= 0; }
};
