#pragma once

#include "viewer/core/TextObject.h"

// A text annotation holding the local date and time of its making, in the locale's short form.
class CDateTimeObject : public CTextObject
{
public:
    explicit CDateTimeObject(CFaxPage *page = nullptr);

    int GetType() const override { return TYPE_DATETIME; }
};
