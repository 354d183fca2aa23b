#pragma once

#include "client/store/FaxHeader.h"

#include <QLocale>
#include <QString>
#include <QStringList>

// How the fax-status records of GET_SEND_FAX_STATUS read in the fax history and send queue
// lists. The records come from the server: every text is read within its field, and a text
// that fills its field without a terminator is shown empty.
namespace AdminFaxRows {

constexpr int kHistoryColumns = 13;
constexpr int kQueueColumns = 10;
// Columns the dialogs read back.
constexpr int kHistoryFileId = 9;
constexpr int kHistoryServerId = 10;
constexpr int kQueueServerId = 0;
constexpr int kQueueFileId = 2;

// The header texts of the report lists ("title,width;...").
QString HistoryHeader();
QString QueueHeader();

QStringList HistoryCells(const FAX_HEADER &record, const QLocale &locale);
QStringList QueueCells(const FAX_HEADER &record, const QLocale &locale);

// A text field of the record; empty when it has no terminator within the field.
QString FieldText(const FAX_HEADER &record, size_t offset, size_t bytes);
uint32_t TaskId(const FAX_HEADER &record);
uint32_t ServerId(const FAX_HEADER &record);
int Status(const FAX_HEADER &record);
// The number a history search filters on: PHONE, else CID, else SENDER.
QString FilterNumber(const FAX_HEADER &record);
// The queue's priority scale: above 4 is 4, 2 to 4 are 1; a negative value is the default 2.
int QueuePriority(int priority);

// "$STG_DIR$FaxFiles\aa\bb\cc\dd.tif" for the File ID "aabbccdd"; empty for a shorter text.
QString FaxFileServerPath(const QString &fileId);

} // namespace AdminFaxRows
