#pragma once

#include "client/admin/AdminFrame.h"
#include "client/admin/AdminTransfers.h"

#include <functional>

class IAdvParamView : public IAdminView
{
public:
    static constexpr int kEditor = 1155;
    static constexpr int kRefresh = 1206;
    static constexpr int kApply = 1046;

    virtual void SetText(const QString &text) = 0;
    virtual QString GetText() const = 0;
};

// Fetches one file of the server's storage folder into a local folder with the download
// dialog, quietly: "Synchronizing. Please wait ......". Done, Cancelled (by the user) or Failed.
IAdminTransfers::Result DownloadServerFile(IAdminTransfers &transfers,
                                           const QString &localFolder,
                                           const QString &name);

// The advanced variables dialog's logic: "SvrAdvParam.cfg" of the server's storage folder,
// downloaded into the program folder, edited as text (UTF-16LE without byte-order mark on
// disk) and uploaded again.
class CAdvParam
{
public:
    static constexpr const char16_t *kFileName = u"SvrAdvParam.cfg";

    CAdvParam(IAdvParamView &view,
              IAdminMessageSink &boxes,
              IAdminTransfers &transfers,
              QString programFolder,
              std::function<bool()> offline,
              AdminTimings timings = AdminTimings());

    void OnInitDialog() { OnRefresh(); }
    void OnRefresh();
    void OnApply();

    QString LocalPath() const;

    // The file's text, and the bytes of a text.
    static QString DecodeText(const QByteArray &bytes);
    static QByteArray EncodeText(const QString &text);

private:
    IAdvParamView &m_view;
    IAdminTransfers &m_transfers;
    QString m_programFolder;
    std::function<bool()> m_offline;
    CAdminFrame m_frame;
    // The server's file ended its lines with CR LF (editors give the text back with LF only).
    bool m_crlf = false;
};
