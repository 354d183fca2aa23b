/*
 * Maps registry calls onto INI files: the hive picks the file, the key the section, and the
 * spelling of the value its type. Reads take the raw value, since the surrounding quotes tell a
 * string from a number or bytes; writes build the matching form and go through the locked update
 * of the profile functions. Each read, write or delete first tests for the autostart key, which
 * ignores the hive and works on a desktop entry or, for numbers and binary, fails. The machine
 * folder override is the only state held here, guarded by a mutex.
 */
#include "Registry.h"

#include "platform/kernel/OwnerOnly.h"
#include "platform/kernel/ProgramFolder.h"

#include "PrivateProfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cctype>
#include <mutex>

#include <unistd.h>

namespace {

const char16_t kRunKey[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const char16_t kDesktopSection[] = u"Desktop Entry";

// A static inside a function is built on first use, so the lock and the folder below also work
// when called during static initialisation.
std::mutex &MachineFolderLock()
{
    static std::mutex lock;
    return lock;
}
QString &MachineFolderOverride()
{
    static QString folder;
    return folder;
}

QString ConfigFolder()
{
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask. Callers append the rest of the
    // path directly, hence the trailing slash.
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (xdg.startsWith(u'/'))
        return WithTrailingSlash(xdg);
    return WithTrailingSlash(QDir::homePath()) + QStringLiteral(".config/");
}

QString MachineFolder()
{
    {
        std::lock_guard guard(MachineFolderLock());
        // The copy to return is made while the lock is still held.
        if (!MachineFolderOverride().isEmpty())
            return MachineFolderOverride();
    }
    return InstallFolder();
}

bool IsRunKey(QStringView key)
{
    return key.trimmed().compare(QStringView(kRunKey), Qt::CaseInsensitive) == 0;
}

QString ValueName(QStringView name)
{
    // setValue() refuses an empty key, so the unnamed value needs a name of its own.
    return name.isEmpty() ? QStringLiteral("@") : name.toString();
}

std::optional<QString> ReadRaw(RegistryHive hive, QStringView key, QStringView name)
{
    return ReadProfileDocument(RegistryFile(hive)).rawValue(key, ValueName(name));
}

bool WriteRaw(RegistryHive hive, QStringView key, QStringView name, const QString &raw)
{
    const QString file = RegistryFile(hive);
    // The user's values are theirs alone; the machine's are read by every account.
    const bool user = hive == RegistryHive::CurrentUser;
    // The folder has to exist before the write, which opens it to take its lock and fails when it
    // is missing.
    if (!(user ? MakeOwnerOnlyFolder(QFileInfo(file).path())
               : QDir().mkpath(QFileInfo(file).path())))
        return false;
    return WriteProfileString(file, key, ValueName(name), raw, user);
}

bool HasPrefix(const QString &raw, QStringView prefix)
{
    return raw.startsWith(prefix, Qt::CaseInsensitive);
}

// --- autostart entries -------------------------------------------------------------------

bool ValidEntryName(QStringView name)
{
    // The name becomes a file name, so a slash could lead out of the autostart folder. It is also
    // written as the Name value, which cannot hold a line break.
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/')
           && !name.contains(u'\n') && !name.contains(u'\r');
}

// Exec holds one quoted argument. Inside the quotes '"', '`', '$' and '\' take a backslash;
// then the key file's own escaping doubles every backslash; '%' is doubled for field codes.
QString ExecValue(QStringView program)
{
    // For /opt/a$b the first loop gives "/opt/a\$b" in quotes and the second doubles the
    // backslash: "/opt/a\\$b".
    QString quoted = QStringLiteral("\"");
    for (QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    QString out;
    for (QChar c : quoted) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'%')
            out += QStringLiteral("%%");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else
            out += c;
    }
    return out;
}

// Undoes ExecValue() in reverse: first the key file escapes, then the quoting, last the doubled
// '%'. The order matters, since a backslash of the quoting is itself escaped in the file.
QString ProgramFromExec(QStringView exec)
{
    QString unescaped;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        // An unknown escape yields the character itself, and a backslash at the very end is kept.
        if (exec[i] == u'\\' && i + 1 < exec.size()) {
            const QChar n = exec[++i];
            unescaped += n == u's'   ? QChar(u' ')
                         : n == u't' ? QChar(u'\t')
                         : n == u'n' ? QChar(u'\n')
                         : n == u'r' ? QChar(u'\r')
                                     : n;
        } else {
            unescaped += exec[i];
        }
    }
    QString program;
    // Only the program is returned. A quoted one ends at the first unescaped quote, an unquoted
    // one at the first space: "/usr/bin/app --tray" gives "/usr/bin/app".
    if (unescaped.startsWith(u'"')) {
        for (qsizetype i = 1; i < unescaped.size() && unescaped[i] != u'"'; ++i) {
            if (unescaped[i] == u'\\' && i + 1 < unescaped.size())
                ++i;
            program += unescaped[i];
        }
    } else {
        program = unescaped.section(u' ', 0, 0);
    }
    return program.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

bool ReadAutostart(QStringView name, QString *value)
{
    if (!ValidEntryName(name))
        return false;
    const IniDocument doc = ReadProfileDocument(AutostartFile(name));
    // Exec is read raw: with its quotes stripped, a path holding a space would be cut at that
    // space.
    const std::optional<QString> exec = doc.rawValue(kDesktopSection, u"Exec");
    const std::optional<QString> hidden = doc.value(kDesktopSection, u"Hidden");
    // An entry with Hidden=true counts as deleted under the XDG autostart rules, so it reads as
    // absent.
    if (!exec || (hidden && hidden->compare(u"true", Qt::CaseInsensitive) == 0))
        return false;
    if (value)
        *value = ProgramFromExec(*exec);
    return true;
}

bool WriteAutostart(QStringView name, QStringView program)
{
    if (!ValidEntryName(name) || program.contains(u'\n') || program.contains(u'\r'))
        return false;
    const QString file = AutostartFile(name);
    if (!QDir().mkpath(QFileInfo(file).path()))
        return false;
    // All the keys change in one locked update; if one is refused, the chain yields false and the
    // file stays as it was. Hidden is reset only where present, so that an entry once hidden takes
    // effect again.
    return UpdateProfileDocument(file, [&](IniDocument &doc) {
        return doc.setValue(kDesktopSection, u"Type", u"Application")
               && doc.setValue(kDesktopSection, u"Name", name)
               && doc.setValue(kDesktopSection, u"Exec", ExecValue(program))
               && doc.setValue(kDesktopSection, u"X-GNOME-Autostart-enabled", u"true")
               && (!doc.value(kDesktopSection, u"Hidden")
                   || doc.setValue(kDesktopSection, u"Hidden", u"false"));
    });
}

} // namespace

void SetMachineRegistryFolder(const QString &folder)
{
    std::lock_guard guard(MachineFolderLock());
    MachineFolderOverride() = WithTrailingSlash(folder);
}

QString RegistryFile(RegistryHive hive)
{
    if (hive == RegistryHive::CurrentUser)
        return ConfigFolder() + QStringLiteral("orvane/registry.ini");
    return MachineFolder() + QStringLiteral("registry.ini");
}

QString AutostartFile(QStringView name)
{
    return ConfigFolder() + QStringLiteral("autostart/") + name.toString()
           + QStringLiteral(".desktop");
}

bool RegReadString(RegistryHive hive, QStringView key, QStringView name, QString *value)
{
    if (IsRunKey(key))
        return ReadAutostart(name, value);
    const std::optional<QString> raw = ReadRaw(hive, key, name);
    if (!raw)
        return false;
    // The quotes are tested before the prefixes, so a stored "dword:1" in quotes is still a
    // string. Only the outer pair goes; inner quotes stay. A null `value` makes this a test for
    // presence.
    if (raw->size() >= 2 && raw->startsWith(u'"') && raw->endsWith(u'"')) {
        if (value)
            *value = raw->mid(1, raw->size() - 2);
        return true;
    }
    if (HasPrefix(*raw, u"dword:") || HasPrefix(*raw, u"hex:"))
        return false;
    if (value)
        *value = *raw;
    return true;
}

bool RegWriteString(RegistryHive hive, QStringView key, QStringView name, QStringView value)
{
    if (IsRunKey(key))
        return WriteAutostart(name, value);
    // The quotes keep blanks at either end from being trimmed on reading, and keep text such as
    // hex:00 from reading as binary.
    QString quoted;
    quoted += u'"';
    quoted += value;
    quoted += u'"';
    return WriteRaw(hive, key, name, quoted);
}

bool RegReadDword(RegistryHive hive, QStringView key, QStringView name, DWORD *value)
{
    if (IsRunKey(key))
        return false;
    const std::optional<QString> raw = ReadRaw(hive, key, name);
    if (!raw || !HasPrefix(*raw, u"dword:"))
        return false;
    // Skips the 6 characters of "dword:"; "0000002a" then gives 42. More than 8 digits are refused
    // even when the extra ones are zeros.
    const QStringView digits = QStringView(*raw).mid(6);
    bool ok = false;
    const uint v = digits.toUInt(&ok, 16);
    if (!ok || digits.isEmpty() || digits.size() > 8)
        return false;
    if (value)
        *value = v;
    return true;
}

bool RegWriteDword(RegistryHive hive, QStringView key, QStringView name, DWORD value)
{
    if (IsRunKey(key))
        return false;
    return WriteRaw(hive, key, name, QStringLiteral("dword:%1").arg(value, 8, 16, QLatin1Char('0')));
}

bool RegReadBinary(RegistryHive hive, QStringView key, QStringView name, QByteArray *value)
{
    if (IsRunKey(key))
        return false;
    const std::optional<QString> raw = ReadRaw(hive, key, name);
    if (!raw || !HasPrefix(*raw, u"hex:"))
        return false;
    // Skips "hex:". The digits are checked first because fromHex() skips invalid characters
    // instead of failing. Nothing after the prefix is a valid empty value.
    const QByteArray digits = QStringView(*raw).mid(4).toLatin1();
    if (digits.size() % 2)
        return false;
    for (char c : digits)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    if (value)
        *value = QByteArray::fromHex(digits);
    return true;
}

bool RegWriteBinary(RegistryHive hive, QStringView key, QStringView name, const QByteArray &value)
{
    if (IsRunKey(key))
        return false;
    return WriteRaw(hive, key, name, QStringLiteral("hex:") + QString::fromLatin1(value.toHex()));
}

bool RegDeleteValue(RegistryHive hive, QStringView key, QStringView name)
{
    // The autostart value is the whole desktop file, so deleting it removes that file with any
    // other keys in it.
    if (IsRunKey(key))
        return ValidEntryName(name) && QFile::remove(AutostartFile(name));
    return DeleteProfileKey(RegistryFile(hive), key, ValueName(name));
}
