#pragma once

#include <QString>

// The recipient text of a fax handed over for sending: entries separated by ";" or the
// full-width "；", each a number or a name followed by its number in "<...>", "《...》" or
// "〈...〉", for example "Ann <010-6543 2100 ext 12>;Bob <6666>".

// The longest name and number a fax header field takes (RECEIVER and PHONE, 32 units with
// the terminator).
constexpr int kMaxRecipientField = 31;

// Takes the first entry off `input` (the rest stays in it for the next call; the input always
// gets shorter, so a caller may loop until it is empty) and parses it. True with the entry's
// name (cut to kMaxRecipientField) and normalised number; false for an empty input, an entry
// without a usable number, or a number longer than kMaxRecipientField once normalised.
bool CheckFaxNumber(QString &input, QString *receiver, QString *phone);

// The dial string of a typed number: extension and separator words ("ext", "转", "分机", "-",
// "(", "+", ...) become four pause commas, full-width digits and "，＊＃" their half-width
// forms, blanks, dots and closing brackets go. Empty for a number that holds anything else,
// or no digit at all.
QString NormalizeFaxNumber(const QString &number);
