#pragma once

#include "platform/scan/TwainTypes.h"

#include <QString>

#include <vector>

// The source manager of the acquisition client: one entry point shaped after DSM_Entry.
// origin is the application's identity; dest the open source's identity for calls to the
// source, null for calls to the manager itself. data points at the record that the data
// argument type names (TW_IDENTITY, TW_CAPABILITY, TW_USERINTERFACE, TW_EVENT, ...); for
// DAT_PARENT it points at the parent window's handle (HWND), for DAT_IMAGENATIVEXFER at a
// QImage that receives the picture (the stand-in of a device-independent bitmap handle).
//
// All calls come from the thread that owns the parent window. A source that scans on a worker
// thread tells the window by posting a message to it; the window hands each message it gets
// to DAT_EVENT / MSG_PROCESSEVENT first.
class ISourceManager
{
public:
    virtual ~ISourceManager() = default;
    virtual TW_UINT16 Entry(TW_IDENTITY *origin,
                            TW_IDENTITY *dest,
                            TW_UINT32 dg,
                            TW_UINT16 dat,
                            TW_UINT16 msg,
                            TW_MEMREF data)
        = 0;
};

// One source as the selection dialog lists it.
struct ScanSourceInfo
{
    QString name; // what the source is opened by
    QString vendor;
    QString model;
    QString type;
};

// The manager's source selection (MSG_USERSELECT). The widget implementation lists the
// sources in a dialog; tests script the answer.
class ISourceChooser
{
public:
    virtual ~ISourceChooser() = default;
    // The index of the chosen source, or -1 when the user cancelled. Called also with an empty
    // list, so that the user learns that no source was found; the answer is then ignored.
    virtual int Choose(const std::vector<ScanSourceInfo> &sources, const QString &current) = 0;
};
