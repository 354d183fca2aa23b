#include "FaxSetting.h"

#include "client/admin/AdminStrings.h"
#include "client/session/CmdRequests.h"
#include "platform/text/WFormat.h"
#include "platform/ui/StringTable.h"

#include <algorithm>

namespace {

// The upper part shared by both speed lists. Because the lists end alike, the receive and send
// indexes of the same speed differ by a fixed 2 in this part, which RecvSpeedToWire relies on.
const QStringList &HighSpeeds()
{
    static const QStringList speeds = {QStringLiteral("16800 bps"),
                                       QStringLiteral("19200 bps"),
                                       QStringLiteral("21600 bps"),
                                       QStringLiteral("24000 bps"),
                                       QStringLiteral("26400 bps"),
                                       QStringLiteral("28800 bps"),
                                       QStringLiteral("31200 bps"),
                                       QStringLiteral("33600 bps")};
    return speeds;
}

// A loaded index beyond the list just filled would select nothing, and Apply would send -1.
int IndexIn(int index, int count)
{
    // The inner max keeps the upper bound from falling below 0 for an empty list, which std::clamp
    // does not allow. Index 13 with 12 entries gives 11.
    return std::clamp(index, 0, std::max(count - 1, 0));
}

} // namespace

// The position in this list is the value of callTransfer, so reordering it changes what an index
// stands for in both conversions.
const QStringList &CFaxSetting::CallTransferCodes()
{
    static const QStringList codes = {QStringLiteral("*"),
                                      QStringLiteral("#"),
                                      QStringLiteral("**"),
                                      QStringLiteral("##"),
                                      QStringLiteral("*#"),
                                      QStringLiteral("#*")};
    return codes;
}

CFaxSetting::CFaxSetting(IFaxSettingView &view,
                         ICommandConnection &connection,
                         IAdminMessageSink &boxes,
                         AdminTimings timings)
    : m_view(view)
    , m_connection(connection)
    , m_frame(view, boxes, timings)
{}

// The position in the list goes out as nMaxSpeed, so the entries must keep their order: 6 of them
// up to a support speed of 5, 14 above it.
QStringList CFaxSetting::SendSpeeds(int supportSpeed)
{
    QStringList speeds = {QStringLiteral("2400 bps"),
                          QStringLiteral("4800 bps"),
                          QStringLiteral("7200 bps"),
                          QStringLiteral("9600 bps"),
                          QStringLiteral("12000 bps"),
                          QStringLiteral("14400 bps")};
    if (supportSpeed > 5)
        speeds += HighSpeeds();
    return speeds;
}

QStringList CFaxSetting::RecvSpeeds(int supportSpeed)
{
    QStringList speeds = {QStringLiteral("2400 bps"),
                          QStringLiteral("4800 bps"),
                          QStringLiteral("9600 bps"),
                          QStringLiteral("14400 bps")};
    if (supportSpeed > 5)
        speeds += HighSpeeds();
    return speeds;
}

// The receive list skips 7200 and 12000 bps of the send scale.
int CFaxSetting::RecvSpeedToWire(int index)
{
    if (index <= 1)
        return index;
    if (index == 2)
        return 3;
    if (index == 3)
        return 5;
    // From index 4 on, the two skipped speeds are a constant offset: index 4, 16800 bps, goes out
    // as 6, its place in the send list.
    return index + 2;
}

int CFaxSetting::RecvSpeedFromWire(int value)
{
    // A wire value of 2, 7200 bps, is not offered for receiving and shows as index 2, 9600 bps.
    if (value <= 2)
        return value;
    if (value == 3)
        return 2;
    // A wire value of 4, 12000 bps, has no entry either and shows as the next one up, index 3,
    // 14400 bps.
    if (value <= 5)
        return 3;
    return value - 2;
}

FaxLineFields CFaxSetting::FieldsFromRecord(const CMD_FAX_SETTING &s,
                                            int sendCount,
                                            int recvCount,
                                            int currentCallTransfer)
{
    FaxLineFields f;
    f.company = s.strCompany;
    f.faxNumber = s.strFaxNum;
    f.csid = s.strCsid;
    f.tagFormat = s.strTagFormat;
    f.sendSpeed = IndexIn(s.nMaxSpeed, sendCount);
    // Converted first and clamped second, because the count is that of the receive list: 13
    // becomes 11, the last of 12 entries, or 3 when the list has just 4.
    f.recvSpeed = IndexIn(RecvSpeedFromWire(s.nRecvSpeed), recvCount);
    // Bit 0 is sending and bit 1 receiving, so 3 switches both on.
    f.ecmSend = (s.nEcm & 1) != 0;
    f.ecmRecv = (s.nEcm & 2) != 0;
    // Seen as unsigned, a negative count is very large and ends at 10, not at 0.
    f.ringCount = int(std::min<unsigned>(unsigned(s.nRingCnt), 10u));
    f.ipPrefix = s.strIpPrf;
    f.outPrefix = s.strOutPrf;
    f.inPrefix = s.strInPrf;
    f.localCode = s.strLocalCode;
    // An empty code counts as "*", item 0. A code that is not in the list leaves the drop-down on
    // the item passed in, and Load keeps the code itself.
    const QString code = s.strMRecvCode.isEmpty() ? QStringLiteral("*") : s.strMRecvCode;
    const int found = int(CallTransferCodes().indexOf(code));
    f.callTransfer = found >= 0 ? found : currentCallTransfer;
    // -1 stands for sending disabled. The priority list has no such item, so it gets 5 as the
    // value to start from when sending is enabled again. A value of 12 becomes 9.
    const int priority = std::clamp(s.nSendPriority, -1, 9);
    f.disableSend = priority == -1;
    f.priority = f.disableSend ? 5 : priority;
    f.autoRecv = s.bAutoRecv != 0;
    f.mustDiv = s.bMustDiv != 0;
    f.divErrRecv = s.bDivErrRecv != 0;
    f.disBeep = s.bDisBeep != 0;
    f.rstLine = s.bRstLine != 0;
    f.disSendVoice = s.bDisSendVoice != 0;
    f.disWelcome = s.bDisWelcome != 0;
    return f;
}

CMD_FAX_SETTING CFaxSetting::RecordFromFields(const FaxLineFields &f)
{
    CMD_FAX_SETTING s;
    s.strTagFormat = f.tagFormat;
    s.strCompany = f.company;
    s.strFaxNum = f.faxNumber;
    s.strCsid = f.csid;
    s.nEcm = (f.ecmSend ? 1 : 0) + (f.ecmRecv ? 2 : 0);
    s.nMaxSpeed = std::max(f.sendSpeed, 0);
    s.nRecvSpeed = RecvSpeedToWire(std::max(f.recvSpeed, 0));
    s.nRingCnt = f.ringCount;
    s.strLocalCode = f.localCode;
    s.strIpPrf = f.ipPrefix;
    s.strOutPrf = f.outPrefix;
    s.strInPrf = f.inPrefix;
    s.bAutoRecv = f.autoRecv;
    s.bMustDiv = f.mustDiv;
    s.bDisBeep = f.disBeep;
    s.bRstLine = f.rstLine;
    s.bDivErrRecv = f.divErrRecv;
    s.bDisSendVoice = f.disSendVoice;
    s.bDisWelcome = f.disWelcome;
    // Clamping from 0 keeps a priority of -1 in the fields from going out as sending disabled;
    // that takes the check box.
    s.nSendPriority = f.disableSend ? -1 : std::clamp(f.priority, 0, 9);
    const QStringList &codes = CallTransferCodes();
    s.strMRecvCode = codes.value(std::clamp(f.callTransfer, 0, int(codes.size()) - 1));
    return s;
}

// Fetches a line, counted from 1, and puts it on the controls. The members change after the record
// has proved usable, so a failed request leaves them as they were. When sending fails, closing is
// left to the caller; a missing record closes the dialog here.
bool CFaxSetting::Load(int line)
{
    AdminReply reply
        = m_frame.Request(m_connection, CmdGetFaxSettingRequest(line), CAdminFrame::Wait::Plain, 0);
    if (reply.status == AdminReply::SendFailed)
        return false;
    const std::unique_ptr<CMD_FAX_SETTING> record = reply.object.Take<CMD_FAX_SETTING>();
    if (!reply.Ok() || !record) {
        m_frame.Box(IDS_FAX_SETTING_GET_FAILED, MB_ICONERROR);
        m_view.EndDialog(IDCANCEL);
        return false;
    }
    m_line = line;
    // Bounds the number of tabs: a count of 0 gives 1, and 40 gives 32.
    m_lineCount = std::clamp(record->nLineCnt, 1, kMaxLines);
    const QStringList send = SendSpeeds(record->nSupportSpeed);
    const QStringList recv = RecvSpeeds(record->nSupportSpeed);
    // The lists go in before the fields, whose speeds are indexes into them.
    m_view.SetSpeedLists(send, recv);
    const FaxLineFields fields
        = FieldsFromRecord(*record, int(send.size()), int(recv.size()), m_callTransfer);
    m_callTransfer = fields.callTransfer;
    m_loadedCallTransfer = fields.callTransfer;
    const QString code = record->strMRecvCode;
    m_otherCallTransfer = code.isEmpty() || CallTransferCodes().contains(code) ? QString() : code;
    m_view.SetFields(fields);
    return true;
}

bool CFaxSetting::OnInitDialog()
{
    m_frame.PrepareMember(m_connection);
    m_callTransfer = 0;
    if (!Load(1)) {
        // Nothing to show: a dialog that could not even start its connection closes too.
        m_view.EndDialog(IDCANCEL);
        return false;
    }
    QStringList titles;
    for (int i = 1; i <= m_lineCount; ++i)
        titles << wformat(LoadString(IDS_LINE_TAB), i);
    m_view.SetTabs(titles);
    m_view.ShowPriority(m_lineCount >= 2);
    m_view.EnableControl(IFaxSettingView::kPriority, !m_view.GetFields().disableSend);
    return true;
}

void CFaxSetting::OnTabChanged(int tabIndex)
{
    if (tabIndex < 0)
        return;
    // Read before Load replaces the controls' values: if the new line has an unlisted code, the
    // drop-down then stays on the item shown now, even one picked since the last load.
    const FaxLineFields before = m_view.GetFields();
    m_callTransfer = before.callTransfer;
    if (Load(tabIndex + 1))
        m_view.EnableControl(IFaxSettingView::kPriority, !m_view.GetFields().disableSend);
}

void CFaxSetting::OnDisableSendClicked()
{
    m_view.EnableControl(IFaxSettingView::kPriority, !m_view.GetFields().disableSend);
}

void CFaxSetting::OnApply()
{
    const FaxLineFields fields = m_view.GetFields();
    // The view reports -1 for a field without a usable number, so that case ends here too.
    if (fields.ringCount < 0 || fields.ringCount > 10) {
        m_frame.Box(wformat(LoadString(IDS_INT_RANGE), 0, 10), MB_ICONWARNING);
        return;
    }
    CMD_FAX_SETTING record = RecordFromFields(fields);
    // With a server code of "9" and the drop-down left on item 0, "9" goes out again and not "*".
    // Picking "#" sends "#".
    if (!m_otherCallTransfer.isEmpty() && fields.callTransfer == m_loadedCallTransfer)
        record.strMRecvCode = m_otherCallTransfer;
    const std::optional<QString> request = CmdSetFaxSettingRequest(record, m_line);
    if (!request) {
        // A text with "<" or ">" would break the tagged request: nothing is sent.
        m_frame.Box(IDS_FAX_SETTING_APPLY_FAILED, MB_ICONERROR);
        return;
    }
    const AdminReply reply = m_frame.Request(m_connection,
                                             *request,
                                             CAdminFrame::Wait::Sliced,
                                             IDS_FAX_SETTING_APPLY_FAILED,
                                             IFaxSettingView::kApply);
    // Once a listed code is accepted the unlisted one is dropped; otherwise returning to the
    // loaded item would send the old code on the next Apply.
    if (reply.Ok()) {
        // The server holds the chosen code now.
        if (record.strMRecvCode != m_otherCallTransfer)
            m_otherCallTransfer.clear();
        m_frame.Box(IDS_FAX_SETTING_APPLIED, MB_OK);
    }
}

void CFaxSetting::OnDestroy()
{
    m_frame.Close(&m_connection);
}
