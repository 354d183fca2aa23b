#pragma once

#include <QString>

#include <cstdint>

// HRESULT values that the data-access layer reports.
constexpr uint32_t E_FAIL_HR = 0x80004005;
constexpr uint32_t E_POINTER_HR = 0x80004003;
constexpr uint32_t E_INVALIDARG_HR = 0x80070057;
constexpr uint32_t E_OUTOFMEMORY_HR = 0x8007000E;
constexpr uint32_t DB_E_ERRORSINCOMMAND = 0x80040E14;
constexpr uint32_t DB_E_INTEGRITYVIOLATION = 0x80040E2F;
constexpr uint32_t DB_E_NOTABLE = 0x80040E37;
constexpr uint32_t ADO_E_ITEMNOTFOUND = 0x800A0CC1;
constexpr uint32_t ADO_E_OBJECTCLOSED = 0x800A0E78;
constexpr uint32_t ADO_E_PROVIDERNOTFOUND = 0x800A0E7A;
constexpr uint32_t ADO_E_NOCURRENTRECORD = 0x800A0BCD;

// What the layer tells about a failed call: the code, the component that raised it and the
// provider's description. An empty error has code 0.
struct AdoError
{
    uint32_t code = 0;
    QString source;
    QString description;

    explicit operator bool() const { return code != 0; }
};

// The system's message text for a code, without a trailing line end; empty when the system
// has none.
QString SystemMessageText(uint32_t code);
