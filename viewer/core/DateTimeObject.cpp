/*
 * Takes the time once, in the constructor; nothing here refreshes it later.
 */
#include "viewer/core/DateTimeObject.h"

#include <QDateTime>
#include <QLocale>

CDateTimeObject::CDateTimeObject(CFaxPage *page)
    : CTextObject(page)
{
    m_strText = QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
}
