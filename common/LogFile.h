#pragma once

#include "platform/text/WFormat.h"

#include <QString>
#include <QStringView>

// The process-wide diagnostic log ("Dunmere.log" in the program folder). Every CLogFile object
// shares one state: the open stream, the lock and the count of live objects. The first object
// opens its path for appending; later ones share that stream and ignore their own path; the
// last one closes it. The lock lives for the whole process, so a thread that logs while the
// last object goes away never touches a destroyed lock.
//
// The program switches logging on by the file's presence alone: start-up creates the object
// with the path only when FileExists(path), else with an empty path, which opens nothing.
class CLogFile
{
public:
    explicit CLogFile(const QString &path);
    virtual ~CLogFile();

    // UTF-8 of `text` into `buffer`, zero-filled over `size` bytes, at most size - 2 bytes of
    // it; a lone surrogate becomes U+FFFD. A longer text is cut at a character boundary and,
    // when it ended in "\r\n", keeps that line end, so the next line starts on a line of its
    // own. Returns the number of bytes, 0 when the text gives none.
    static int ToUtf8(QStringView text, char *buffer, int size);

    // Whether a stream is open (a hint: WriteLine checks again under the lock).
    static bool IsOpen();
    // Converts one formatted line and appends it: written, flushed and committed to disk under
    // the lock, so lines of different threads never mix.
    static void WriteLine(QStringView line);

    // The bounds of one line: formatted text in UTF-16 units (4096 with the terminator) and
    // its UTF-8 form in bytes (8192, two of them kept spare).
    static constexpr int kFormatUnits = 4096;
    static constexpr int kUtf8Bytes = 8192;
};

// The text of a formatted line cut to CLogFile::kFormatUnits - 1 units, keeping a final "\r\n".
QString LogLineText(const QString &formatted);

// Formats with the Windows wide printf dialect ("%s" takes a string) and appends the line; the
// format carries the whole line, its "\r\n" included. Does nothing while no log is open. The
// log object itself plays no further part.
template<typename... Args>
void WriteLog(const CLogFile * /*log*/, QStringView format, const Args &...args)
{
    if (!CLogFile::IsOpen())
        return;
    CLogFile::WriteLine(LogLineText(wformat(format, args...)));
}

// Whether an entry exists at `path`.
bool FileExists(const QString &path);
