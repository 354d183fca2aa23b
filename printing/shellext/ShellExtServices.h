#pragma once

#include "platform/base/WinTypes.h"

#include <QString>

#include <cstdint>

// Result codes of the context-menu handler, with the values a file manager's host compares.
using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = int32_t(0x80004005u);
constexpr HRESULT E_INVALIDARG = int32_t(0x80070057u);
// A success code carrying a number (the count of command identifiers taken).
constexpr HRESULT SuccessCode(uint16_t code)
{
    return HRESULT(code);
}

// Menu query flags and command-string requests.
constexpr UINT CMF_DEFAULTONLY = 0x1;
constexpr UINT GCS_VERBA = 0x0;
constexpr UINT GCS_HELPTEXTA = 0x1;
constexpr UINT GCS_VERBW = 0x4;
constexpr UINT GCS_HELPTEXTW = 0x5;

// The menu that the handler adds its item to.
class IContextMenuTarget
{
public:
    virtual ~IContextMenuTarget() = default;
    // Inserts `text` at position `index` with `commandId` and the handler's picture beside it.
    virtual bool InsertItem(UINT index, UINT commandId, const QString &text) = 0;
};

// What the handler reaches outside itself: the product values and the program start.
class IShellExtHost
{
public:
    virtual ~IShellExtHost() = default;
    // APP_PATH (ending in '/') and SupportList; false when they cannot be read.
    virtual bool ReadAppPath(QString *folder) = 0;
    virtual bool ReadSupportList(QString *list) = 0;
    // Starts `program` with `parameters` as its one argument; false when it does not start.
    virtual bool Start(const QString &program, const QString &parameters, int showCommand) = 0;
};
