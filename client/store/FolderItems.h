#pragma once

#include "platform/base/WinTypes.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QVector>

// The fax folders as the folder pane shows them. Every item carries a folder number (1 to 20
// are the fixed folders); selecting one switches the fax list through a command to the main
// window.

// Folder numbers.
constexpr int FOLDER_MY_FAXES = 1;
constexpr int FOLDER_INBOX = 2;
constexpr int FOLDER_OUTBOX = 3;
constexpr int FOLDER_RECYCLE_BIN = 4;
constexpr int FOLDER_PUBLIC_FAXES = 11;
constexpr int FOLDER_PUBLIC_INBOX = 12;
constexpr int FOLDER_PUBLIC_RECYCLE_BIN = 13;

// Commands of the main window.
constexpr UINT ID_VIEW_INBOX = 1101;
constexpr UINT ID_VIEW_OUTBOX = 1102;
constexpr UINT ID_VIEW_RECYCLE_BIN = 1103;
constexpr UINT ID_VIEW_PUBLIC_INBOX = 1105;
constexpr UINT ID_VIEW_PUBLIC_RECYCLE_BIN = 1107;
constexpr UINT ID_VIEW_FOLDER_TREE = 1084; // show or hide the folder pane

// Strings of the pane.
constexpr UINT IDS_FAXES_FOLDER = 52446;
constexpr UINT IDS_MY_FAXES = 52447;
constexpr UINT IDS_INBOX = 52448;
constexpr UINT IDS_OUTBOX = 52449;
constexpr UINT IDS_RECYCLE_BIN = 52450;
constexpr UINT IDS_PUBLIC_FAXES = 52451;

struct FolderItem
{
    UINT textId;
    int image; // index in the pane's picture strip
    int number;
    int parent; // the parent's number, 0 for a root
};

// The items in the order they are inserted; the shared box's root and folders only for an
// account that may see it.
QVector<FolderItem> FolderItems(BOOL sharedBox);

// The command that shows a folder; 0 for the roots, which have none.
UINT FolderCommand(int number);

// The pane's pictures: the strip cut into size × size images, with every pixel of the key
// colour (magenta) replaced by the background colour. An empty strip gives no pictures.
QList<QImage> FolderPictures(const QImage &strip, int size, QRgb background);
