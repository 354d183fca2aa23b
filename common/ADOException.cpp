/*
 * Turns an error's code, source and description into the text layout that the database, command
 * and recordset classes keep as their last error.
 */
#include "common/ADOException.h"

#include "platform/text/WFormat.h"

QString CADOException::CodeMeaning(uint32_t code)
{
    QString meaning = SystemMessageText(code);
    // A line break at the end of the system's text would split the layout of FormatError.
    while (meaning.endsWith(u'\n') || meaning.endsWith(u'\r'))
        meaning.chop(1);
    if (!meaning.isEmpty())
        return meaning;
    // For example, 0x80040201 gives "IDispatch error #1", while 0x80040200 itself falls through to
    // the unknown form.
    if (code > 0x80040200 && code <= 0x8004FFFF)
        return wformat(u"IDispatch error #%d", int(code - 0x80040200));
    return wformat(u"Unknown error 0x%0lX", code);
}

QString CADOException::FormatError(const QString &className, const AdoError &error)
{
    return wformat(
        u"%s Error\n\tCode = %08lx\n\tCode meaning = %s\n\tSource = %s\n\tDescription = %s\n",
        className,
        error.code,
        CodeMeaning(error.code),
        error.source,
        error.description);
}
