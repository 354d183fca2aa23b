#pragma once

#include "client/store/FaxHeader.h"

#include "platform/base/WinTypes.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// The send options dialog without its widgets: the values of its controls, read from the send
// parameters of the fax, checked, written back into them, and optionally kept as the defaults
// of [SendFaxOptions].
//
// A schedule box that is clear means "no such schedule": its fields are zeroed on OK, so that a
// plan or a window the user switched off does not travel to the server. (A past plan is dropped
// when the dialog opens, for the same reason.)
class CSendOptionsModel
{
public:
    static constexpr int MinRetry = 1;
    static constexpr int MaxRetry = 200;
    static constexpr int MinInterval = 0;
    static constexpr int MaxInterval = 60;
    static constexpr UINT IDS_HELP_TIP = 20007;
    static constexpr UINT IDS_RANGE = 51471;
    static constexpr UINT IDS_WINDOW_ORDER = 51472;
    static constexpr UINT IDS_CANCEL_ORDER = 51473;

    // A check that failed: the message shown, and the control that gets the focus.
    struct Error
    {
        QString text;
        int control = 0;
    };

    // The construction defaults at `now` (never before 1 January 2000).
    explicit CSendOptionsModel(const QDateTime &now);

    // The controls from the header (schedules in the past are dropped).
    void Open(const FAX_HEADER &header, const QDateTime &now);
    // The range checks and the order of the times; false with the error to show.
    bool Validate(Error *error) const;
    // OK: the header from the controls; the sending window gets `today`'s date.
    void Apply(FAX_HEADER *header, const QDate &today) const;
    // "Save to default": the six keys of [SendFaxOptions], nothing of the schedule.
    bool SaveDefaults(const QString &iniPath, const FAX_HEADER &header) const;

    // A header date (SYSTEMTIME at `offset`): invalid when it is no real date and time.
    static QDateTime ReadTime(const FAX_HEADER &header, size_t offset);
    // Writes the date (with its day of the week); an invalid one zeroes the field.
    static void WriteTime(FAX_HEADER *header, size_t offset, const QDateTime &time);

    int m_nPriority = 1; // index: Low, Normal, High, Critical
    int m_nQuality = 0;  // index: Normal, Fine
    bool m_bDisableHeader = false;
    bool m_bDisablePrefix = false;
    bool m_bStart = false;
    QDate m_startDate;
    QTime m_startTime;
    bool m_bCancel = false;
    QDate m_cancelDate;
    QTime m_cancelTime;
    bool m_bWindow = false;
    QTime m_windowFrom;
    QTime m_windowTo;
    int m_nRetry = 5;
    int m_nInterval = 2;
    bool m_bSaveDefault = false;
};
