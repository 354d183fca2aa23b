/*
 * Holds the statement that a command has started and reads its current row field by field. Execute
 * leaves the first row current, so callers test IsEof, read, and then call MoveNext. The readers
 * by name look up the position and pass it to the readers by position, which fetch the field
 * through ReadField and convert it by its type tag. Failures that are recorded go through
 * SetError, which puts the query in front of the error text.
 */
#include "common/ADORecordset.h"

#include "common/ADOCommand.h"
#include "common/ADODatabase.h"
#include "common/ADOException.h"

#include <cmath>
#include <cstdio>

namespace {

// The C runtime's _gcvt: `digits` significant digits, exponent form for large or small
// values, and no trailing decimal point.
QString Gcvt(double value, int digits)
{
    char buf[64];
    // The buffer has room for the 20 digits asked for below plus sign, point and exponent. At 20
    // digits the stored binary value shows: 0.1 becomes 0.10000000000000000555.
    std::snprintf(buf, sizeof buf, "%.*g", digits, value);
    QString text = QString::fromLatin1(buf);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

// Gives the number behind a numeric, boolean or date value. False means the type has no number
// here, texts included, and leaves the output unset.
bool DoubleOf(const Variant &v, double &out)
{
    switch (v.vt) {
    case VT_I2:
    case VT_I4:
    case VT_UI1:
    case VT_UI4:
    case VT_I8:
    case VT_INT:
    case VT_BOOL:
        out = static_cast<double>(v.m_int);
        return true;
    case VT_R4:
    case VT_R8:
        out = v.m_double;
        return true;
    case VT_DATE:
        // Seconds become days with the time of day as the fraction: 129600 seconds give 1.5.
        out = static_cast<double>(v.m_date.SecondsFromZero()) / 86400.0;
        return true;
    default:
        return false;
    }
}

} // namespace

CADORecordset::CADORecordset(CADODatabase *database)
    : m_pConnection(database ? database->GetActiveConnection() : nullptr)
{}

CADORecordset::~CADORecordset()
{
    Close();
}

BOOL CADORecordset::IsOpen() const
{
    // Rows alone are not enough: once the shared connection is closed, this gives 0 even while the
    // statement is still held.
    return m_pConnection && m_pConnection->IsOpen() && m_pRows ? TRUE : FALSE;
}

void CADORecordset::Close()
{
    if (m_pRows) {
        CancelUpdate();
        m_pRows.reset();
    }
}

BOOL CADORecordset::Execute(CADOCommand *command)
{
    // The old rows go first, so after a failed run none are held and IsEof gives 1, rather than
    // the previous command's rows staying readable.
    Close();
    if (!command) {
        SetError({E_POINTER_HR, u"ADODB.Recordset"_qs, u"Invalid pointer"_qs});
        return FALSE;
    }
    // Kept before the run so that an error text can name the query. For a stored query this is its
    // name, not its SQL.
    m_strQuery = command->GetText();
    AdoError error;
    // The command uses its own connection for this; the recordset's connection serves only the
    // IsOpen test.
    m_pRows = command->Run(error);
    if (!m_pRows) {
        SetError(error);
        return FALSE;
    }
    return TRUE;
}

BOOL CADORecordset::IsEof() const
{
    return !m_pRows || m_pRows->IsEof() ? TRUE : FALSE;
}

BOOL CADORecordset::MoveNext()
{
    // Stops a step past the end, and also covers a recordset that holds no rows.
    if (IsEof())
        return FALSE;
    AdoError error;
    if (!m_pRows->Step(error)) {
        SetError(error);
        return FALSE;
    }
    // Reaching the end gives 0 like a failure does, but records no error.
    return m_pRows->IsEof() ? FALSE : TRUE;
}

int CADORecordset::GetFieldIndex(const QString &fieldName) const
{
    // The -1 may be passed straight to the readers by position, where ReadField rejects it with an
    // error.
    return m_pRows ? m_pRows->FieldIndex(fieldName) : -1;
}

// The shared gate of all the readers. It tests for held rows, then the position, then a current
// row, so an unknown field is reported as such even when the rows have ended. The output is
// written only on success.
bool CADORecordset::ReadField(int index, Variant &value)
{
    if (!m_pRows) {
        SetError({ADO_E_OBJECTCLOSED,
                  u"ADODB.Recordset"_qs,
                  u"Operation is not allowed when the object is closed."_qs});
        return false;
    }
    if (index < 0 || index >= m_pRows->FieldCount()) {
        SetError(
            {ADO_E_ITEMNOTFOUND,
             u"ADODB.Recordset"_qs,
             u"Item cannot be found in the collection corresponding to the requested name or ordinal."_qs});
        return false;
    }
    if (m_pRows->IsEof()) {
        SetError(
            {ADO_E_NOCURRENTRECORD,
             u"ADODB.Field"_qs,
             u"Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current record."_qs});
        return false;
    }
    value = m_pRows->Field(index);
    return true;
}

BOOL CADORecordset::GetFieldValue(const QString &fieldName, double &value)
{
    return GetFieldValue(GetFieldIndex(fieldName), value);
}

BOOL CADORecordset::GetFieldValue(int index, double &value)
{
    Variant v;
    if (!ReadField(index, v))
        return FALSE;
    if (v.vt == VT_NULL || v.vt == VT_EMPTY) {
        value = 0.0;
        return TRUE;
    }
    // Converted into a local first, so a type mismatch leaves the caller's value as it was.
    double d = 0;
    if (!DoubleOf(v, d)) {
        SetError({0x80020005, u"ADODB.Field"_qs, u"Type mismatch."_qs});
        return FALSE;
    }
    value = d;
    return TRUE;
}

BOOL CADORecordset::GetFieldValue(const QString &fieldName, long &value)
{
    return GetFieldValue(GetFieldIndex(fieldName), value);
}

BOOL CADORecordset::GetFieldValue(int index, long &value)
{
    // Goes through the 32-bit reader, so the result is the same whether the platform's long has 32
    // or 64 bits.
    int v32 = 0;
    if (!GetFieldValue(index, v32))
        return FALSE;
    value = v32;
    return TRUE;
}

BOOL CADORecordset::GetFieldValue(const QString &fieldName, int &value)
{
    return GetFieldValue(GetFieldIndex(fieldName), value);
}

BOOL CADORecordset::GetFieldValue(int index, int &value)
{
    Variant v;
    if (!ReadField(index, v))
        return FALSE;
    switch (v.vt) {
    case VT_NULL:
    case VT_EMPTY:
        value = 0;
        return TRUE;
    // For example, an unsigned 4294967295 comes out as -1, and a 64-bit 4294967297 as 1.
    case VT_I2:
    case VT_I4:
    case VT_UI1:
    case VT_UI4:
    case VT_I8:
    case VT_INT:
    case VT_BOOL:
        // The 32-bit value; wider integers keep their low 32 bits.
        value = static_cast<int>(static_cast<uint32_t>(v.m_int));
        return TRUE;
    case VT_R4:
    case VT_R8:
        // Converting a double outside the int range is undefined in C++, so it is tested first.
        // Fractions are cut toward zero: 2.9 gives 2 and -2.9 gives -2. NaN, infinities and
        // magnitudes from 2147483648 up end as a type mismatch.
        if (std::isfinite(v.m_double) && std::fabs(v.m_double) < 2147483648.0) {
            value = static_cast<int>(v.m_double);
            return TRUE;
        }
        break;
    // Texts are not parsed as numbers, and dates, which the double reader accepts, are a mismatch
    // here.
    default:
        break;
    }
    SetError({0x80020005, u"ADODB.Field"_qs, u"Type mismatch."_qs});
    return FALSE;
}

BOOL CADORecordset::GetFieldValue(const QString &fieldName,
                                  QString &value,
                                  const QString &dateFormat)
{
    return GetFieldValue(GetFieldIndex(fieldName), value, dateFormat);
}

BOOL CADORecordset::GetFieldValue(int index, QString &value, const QString &dateFormat)
{
    Variant v;
    if (!ReadField(index, v))
        return FALSE;
    switch (v.vt) {
    case VT_NULL:
    case VT_EMPTY:
        value.clear();
        return TRUE;
    case VT_I2:
    case VT_UI1:
        value = QString::number(static_cast<int16_t>(v.m_int));
        return TRUE;
    case VT_I4:
    case VT_INT:
    case VT_I8:
        value = QString::number(v.m_int);
        return TRUE;
    // The cast keeps the upper half of the range positive: 4294967295 is written so, not as -1.
    case VT_UI4:
        value = QString::number(static_cast<uint32_t>(v.m_int));
        return TRUE;
    case VT_R4:
        value = Gcvt(v.m_double, 10);
        return TRUE;
    case VT_R8:
        value = Gcvt(v.m_double, 20);
        return TRUE;
    // The caller's format matters only for this type; the other types ignore it.
    case VT_DATE:
        value = v.m_date.Format(dateFormat.isEmpty() ? QStringView(u"%Y-%m-%d %H:%M:%S")
                                                     : QStringView(dateFormat));
        return TRUE;
    case VT_BSTR:
        value = v.m_text;
        return TRUE;
    case VT_BOOL:
        // True is stored as -1, the COM convention, so a 1 under this tag would read as "F".
        value = v.m_int == -1 ? u"T"_qs : u"F"_qs;
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CADORecordset::GetFieldValue(const QString &fieldName, COleDateTime &value)
{
    return GetFieldValue(GetFieldIndex(fieldName), value);
}

BOOL CADORecordset::GetFieldValue(int index, COleDateTime &value)
{
    Variant v;
    if (!ReadField(index, v))
        return FALSE;
    if (v.vt == VT_NULL || v.vt == VT_EMPTY) {
        // The null shows only in the date's status; the result is still 1, so callers must check
        // the status before using the date.
        value.SetStatus(COleDateTime::null);
        return TRUE;
    }
    // Only a real date field is accepted; texts and numbers are not converted.
    if (v.vt != VT_DATE)
        return FALSE;
    value = v.m_date;
    return TRUE;
}

void CADORecordset::SetError(const AdoError &error)
{
    m_dwLastError = error.code;
    // The query goes on the first line, followed by the formatted error; before any command has
    // run, that line has no query after the equals sign.
    m_strLastError = u"Query = "_qs + m_strQuery + u"\n"_qs
                     + CADOException::FormatError(u"CADORecordset"_qs, error);
}
