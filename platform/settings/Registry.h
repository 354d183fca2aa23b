#pragma once

#include "platform/base/WinTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

// The registry stand-in. Each hive is one INI file and a key path is a section of it:
// - per user (HKEY_CURRENT_USER): $XDG_CONFIG_HOME/orvane/registry.ini, ~/.config when unset;
// - per machine (HKEY_LOCAL_MACHINE): registry.ini in the machine folder (see
//   SetMachineRegistryFolder).
// Key paths keep their backslashes ("SOFTWARE\Quorin\Orvane\Settings") and match ignoring case.
// Values are typed by their form in the file:
//   name="text"          a string (a value written by hand without quotes reads as one too)
//   name=dword:0000002a  a DWORD
//   name=hex:0a0b0c      binary, two hex digits per byte
// The unnamed (default) value is stored as "@". A read of the wrong type fails, as the callers'
// typed reads on Windows do.
//
// The autostart value, a string under "SOFTWARE\Microsoft\Windows\CurrentVersion\Run" of either
// hive, is an XDG autostart entry instead: <config>/autostart/<name>.desktop, whose Exec runs
// the value as one program path.
enum class RegistryHive { CurrentUser, LocalMachine };

// The folder of the machine file: the folder set here; else the install folder (the folder of
// the running executable, see ProgramFolder.h). An empty folder returns to the default.
void SetMachineRegistryFolder(const QString &folder);
// The file of a hive, read anew on every call.
QString RegistryFile(RegistryHive hive);
// The file of an autostart entry ("Orvane" -> ~/.config/autostart/Orvane.desktop).
QString AutostartFile(QStringView name);

bool RegReadString(RegistryHive hive, QStringView key, QStringView name, QString *value);
bool RegWriteString(RegistryHive hive, QStringView key, QStringView name, QStringView value);
bool RegReadDword(RegistryHive hive, QStringView key, QStringView name, DWORD *value);
bool RegWriteDword(RegistryHive hive, QStringView key, QStringView name, DWORD value);
bool RegReadBinary(RegistryHive hive, QStringView key, QStringView name, QByteArray *value);
bool RegWriteBinary(RegistryHive hive, QStringView key, QStringView name, const QByteArray &value);
// False when the value was absent.
bool RegDeleteValue(RegistryHive hive, QStringView key, QStringView name);
