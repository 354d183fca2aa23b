/*
 * Supplies the folder pane's data: a flat item list linked by parent numbers, a mapping from
 * folder numbers to commands, and the pictures that the items' image fields index.
 */
#include "client/store/FolderItems.h"

QVector<FolderItem> FolderItems(BOOL sharedBox)
{
    // Parents stand before their children, so one pass can insert the tree.
    QVector<FolderItem> items{
        {IDS_MY_FAXES, 0, FOLDER_MY_FAXES, 0},
        {IDS_INBOX, 1, FOLDER_INBOX, FOLDER_MY_FAXES},
        {IDS_OUTBOX, 2, FOLDER_OUTBOX, FOLDER_MY_FAXES},
        {IDS_RECYCLE_BIN, 4, FOLDER_RECYCLE_BIN, FOLDER_MY_FAXES},
    };
    if (sharedBox) {
        items.append({IDS_PUBLIC_FAXES, 5, FOLDER_PUBLIC_FAXES, 0});
        items.append({IDS_INBOX, 1, FOLDER_PUBLIC_INBOX, FOLDER_PUBLIC_FAXES});
        items.append({IDS_RECYCLE_BIN, 4, FOLDER_PUBLIC_RECYCLE_BIN, FOLDER_PUBLIC_FAXES});
    }
    return items;
}

UINT FolderCommand(int number)
{
    switch (number) {
    case FOLDER_INBOX:
        return ID_VIEW_INBOX;
    case FOLDER_OUTBOX:
        return ID_VIEW_OUTBOX;
    case FOLDER_RECYCLE_BIN:
        return ID_VIEW_RECYCLE_BIN;
    case FOLDER_PUBLIC_INBOX:
        return ID_VIEW_PUBLIC_INBOX;
    case FOLDER_PUBLIC_RECYCLE_BIN:
        return ID_VIEW_PUBLIC_RECYCLE_BIN;
    default:
        return 0;
    }
}

QList<QImage> FolderPictures(const QImage &strip, int size, QRgb background)
{
    QList<QImage> pictures;
    if (strip.isNull() || size <= 0 || strip.height() < size)
        return pictures;
    // One QRgb per pixel, as the line access below needs.
    QImage image = strip.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The mask leaves out the top byte, which RGB32 fills with 0xFF.
            if ((line[x] & 0xFFFFFF) == 0xFF00FF)
                line[x] = background;
        }
    }
    // A remainder narrower than size is dropped: a strip 100 wide with size 16 gives six pictures.
    for (int x = 0; x + size <= image.width(); x += size)
        pictures.append(image.copy(x, 0, size, size));
    return pictures;
}
