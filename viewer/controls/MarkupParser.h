#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The text side of the markup: entity and line-break preprocessing, tags and attributes, and
// the cutting of a text into inline and table sections. Pure functions over the text.
class CMarkupParser
{
public:
    struct Token
    {
        enum Kind { Text, Tag };
        Kind kind = Text;
        QString text; // a text run, "<<" already made "<"
        QString name; // a tag's name without "/"
        QString attributes;
        bool closing = false;
    };

    struct Section
    {
        bool table = false;
        qsizetype begin = 0;
        qsizetype end = 0;
    };

    struct Cell
    {
        QString attributes;
        qsizetype begin = 0; // content, after the tag's ">"
        qsizetype end = 0;   // content end, at "</td" (or the row's end)
    };
    struct Row
    {
        QString attributes;
        QList<Cell> cells;
    };
    struct Table
    {
        QString attributes;
        QList<Row> rows;
    };

    // Entities in key order ("&amp;lt;" ends as a literal "<"), "\r" removed, "\n" and "\t" made
    // <br> and <t> (or removed, without line-break conversion).
    static QString PreprocessText(const QString &text, bool lineBreaks);

    // The token at pos (before end); false at the end. pos moves past the token.
    static bool NextToken(const QString &text, qsizetype &pos, qsizetype end, Token &token);

    // name=value pairs: values quoted with ' or ", or up to the next space; a bare name has an
    // empty value.
    static QList<QPair<QString, QString>> ParseAttributes(const QString &text);
    static QString Attribute(const QList<QPair<QString, QString>> &attributes,
                             const QString &name,
                             bool *found = nullptr);

    // Inline runs and tables ("<table" not preceded by "<") in text order.
    static QList<Section> SplitSections(const QString &text, qsizetype begin, qsizetype end);
    // The end of the element opened at pos (just past its closing tag's ">"), counting nested
    // openings of the same kind; end when it is never closed.
    static qsizetype FindElementEnd(
        const QString &text, qsizetype pos, qsizetype end, QStringView open, QStringView close);
    // Rows and cells of the table section [begin, end); nested tables are skipped whole.
    static Table ParseTable(const QString &text, qsizetype begin, qsizetype end);

private:
    static qsizetype FindOpening(const QString &text,
                                 qsizetype from,
                                 qsizetype end,
                                 QStringView open);
};
