#pragma once

#include "client/admin/AdminFrame.h"
#include "client/session/CmdRecords.h"

#include <QString>
#include <QStringList>

// What the fax line settings dialog shows of one line, as its controls hold it.
struct FaxLineFields
{
    QString company;   // 60 characters
    QString faxNumber; // 30
    QString csid;      // 30
    QString tagFormat; // 126
    int sendSpeed = 0; // index into the send speed list
    int recvSpeed = 0; // index into the receive speed list
    bool ecmSend = false;
    bool ecmRecv = false;
    int ringCount = 0; // -1 when the field does not hold a number from 0 to 10
    QString ipPrefix;
    QString outPrefix;
    QString inPrefix;
    QString localCode;    // 4
    int callTransfer = 0; // index into "*", "#", "**", "##", "*#", "#*"
    int priority = 0;     // index into "0" to "9"
    bool disableSend = false;
    bool autoRecv = false;
    bool mustDiv = false;
    bool divErrRecv = false;
    bool disBeep = false;
    bool rstLine = false;
    bool disSendVoice = false;
    bool disWelcome = false;
};

class IFaxSettingView : public IAdminView
{
public:
    static constexpr int kTabs = 1175;
    static constexpr int kSendSpeed = 1132;
    static constexpr int kRecvSpeed = 1134;
    static constexpr int kPriority = 1133;
    static constexpr int kDisableSend = 1211;
    static constexpr int kApply = 1046;

    virtual void SetFields(const FaxLineFields &fields) = 0;
    virtual FaxLineFields GetFields() const = 0;
    virtual void SetSpeedLists(const QStringList &send, const QStringList &recv) = 0;
    // One tab per title; the first selected.
    virtual void SetTabs(const QStringList &titles) = 0;
    // The "Sending priority:" label, its note and drop-down.
    virtual void ShowPriority(bool show) = 0;
};

// The fax line settings dialog's logic: GET_FAX_SETTING for the chosen line (plain wait; no
// answer closes the dialog), SET_FAX_SETTING on Apply (synchronous request).
class CFaxSetting
{
public:
    static const QStringList &CallTransferCodes();
    static constexpr int kMaxLines = 32;

    CFaxSetting(IFaxSettingView &view,
                ICommandConnection &connection,
                IAdminMessageSink &boxes,
                AdminTimings timings = AdminTimings());

    // False when the dialog closed.
    bool OnInitDialog();
    // tabIndex 0 is line 1.
    void OnTabChanged(int tabIndex);
    void OnDisableSendClicked();
    void OnApply();
    void OnDestroy();

    int Line() const { return m_line; }
    int LineCount() const { return m_lineCount; }

    // The speed lists for a server's SUPPORT_SPEED.
    static QStringList SendSpeeds(int supportSpeed);
    static QStringList RecvSpeeds(int supportSpeed);
    // RECV_SPEED on the wire from the receive list's index, and back.
    static int RecvSpeedToWire(int index);
    static int RecvSpeedFromWire(int value);
    // The controls' values from a line's record, the lists already made for it.
    static FaxLineFields FieldsFromRecord(const CMD_FAX_SETTING &s,
                                          int sendCount,
                                          int recvCount,
                                          int currentCallTransfer);
    static CMD_FAX_SETTING RecordFromFields(const FaxLineFields &f);

private:
    bool Load(int line);

    IFaxSettingView &m_view;
    ICommandConnection &m_connection;
    CAdminFrame m_frame;
    int m_line = 1;
    int m_lineCount = 1;
    int m_callTransfer = 0;
    // The line's MRECV_CODE when it is none of the six the drop-down offers, and the item the
    // drop-down kept meanwhile: an Apply that leaves that item sends the code back unchanged.
    QString m_otherCallTransfer;
    int m_loadedCallTransfer = 0;
};
