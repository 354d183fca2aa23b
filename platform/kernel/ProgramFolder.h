#pragma once

#include <QString>

// Every program of the system finds the same two folders, each ending in '/':
// - the install folder: the folder of the running executable. It holds the programs, their
//   libraries and what they only read ("res/", "sound/", "Templates/", "strings/", "tools/",
//   the PPD, the machine's "registry.ini"). Installed, it is /usr/lib/orvane/, owned by root.
// - the data folder, the program folder of everything a program writes ("FaxFiles/", "Temp/",
//   "Update/", "UserSetting.ini", "login.dat", the address book, the signature library):
//   $ORVANE_HOME when set; else the install folder when this account owns it and may write it
//   (a build tree, a copy the user made) and it lies outside /usr, which belongs to the package
//   manager; else $XDG_DATA_HOME/orvane/ (~/.local/share/orvane/ when unset or relative), made
//   owner-only when it is first needed.
QString InstallFolder();
QString DataFolder();

// Whether the install folder serves as the data folder (a build tree or a copy of the user's
// own), that is, whether the programs may change their own files.
bool DataFolderIsInstallFolder();

// The data folder as the rule above finds it for an install folder and an environment, without
// making anything: ORVANE_HOME, XDG_DATA_HOME and HOME as given ("" for unset).
QString DataFolderFor(const QString &installFolder,
                      const QString &orvaneHome,
                      const QString &xdgDataHome,
                      const QString &home);

// The account's cache folder of the system, ending in '/': "orvane/" in $XDG_CACHE_HOME when
// that is an absolute path, else in "$HOME/.cache". Empty when HOME is not absolute either (an
// account without a home). Nothing is made.
QString CacheFolder();

// The TIFF-to-PDF converter of an install folder (ending in '/'): its "tools/tiff2pdf", which
// the build and the installation lay out.
QString Tiff2PdfProgram(const QString &installFolder);

// folder with a '/' at its end (an empty folder stays empty).
QString WithTrailingSlash(QString folder);
