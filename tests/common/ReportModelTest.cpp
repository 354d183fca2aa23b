/*
 * Drives CReportModel without a view and checks its rows, columns, sorting, states, editing,
 * colours and export. Most tests build a ReportFixture, whose callback records the messages the
 * model sends to its parent, so a test can check both the new state and whether the parent heard
 * of it. Rows hold their own texts or, when appended by data value, read them from an
 * IReportCellSource. Inserting rows or changing a text forgets the sort order, so the order of
 * calls inside a test matters. Language settings made through the free SetUserLanguage outlive a
 * model and are put back by the test.
 */
#include "common/ReportModel.h"
#include "common/ReportSort.h"

#include "platform/text/CodePage.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cstdio>
#include <functional>

namespace {

// One message as the parent would get it. The meaning of wParam and lParam depends on the message:
// column and direction for a sort, row and column for an edit, row and mouse message for a check.
struct Notice
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A list with the given rows (one text per column) and a recorder of the parent's notices.
struct ReportFixture
{
    CReportModel model;
    std::vector<Notice> notices;

    explicit ReportFixture(const QString &columns = QStringLiteral("A,50;B,50"))
    {
        model.SetColumnHeader(columns);
        // The callback keeps this, so a fixture must stay where it was built; a copy or a move
        // would leave the model writing to the old object's list.
        model.SetNotify([this](UINT m, WPARAM w, LPARAM l) {
            notices.push_back({m, w, l});
            return LRESULT(0);
        });
    }
    // Appends through InsertItem, so it also has that call's side effects: it ends a running edit
    // and forgets the sort order. Fewer texts than columns are accepted.
    void Add(const QStringList &texts) { model.InsertItem(model.GetItemCount(), texts); }
    QStringList Column(int c) const
    {
        QStringList out;
        for (int r = 0; r < model.GetItemCount(); ++r)
            out.append(model.GetItemText(r, c));
        return out;
    }
};

// Columns are parted by semicolons, and each is a title, a width and an alignment code. A missing
// width becomes 100, and a missing or unknown code, such as the 7 in "X,10,7", becomes 0.
TEST(ReportModel, ColumnDescriptions)
{
    struct Case
    {
        const char *description;
        BOOL result;
        QStringList titles;
        QVector<int> formats;
        QVector<int> widths;
    };
    const Case cases[] = {
        {"Name,120;Date,80,1;Size,60,2", TRUE, {"Name", "Date", "Size"}, {0, 1, 2}, {120, 80, 60}},
        {"Title", TRUE, {"Title"}, {0}, {100}},
        {";;A;;", TRUE, {"A"}, {0}, {100}},
        // Empty parts are dropped, so the alignment code moves into the width.
        {"Size,,2", TRUE, {"Size"}, {0}, {2}},
        {"X,10,7", TRUE, {"X"}, {0}, {10}},
        {"", FALSE, {}, {}, {}},
    };
    for (const Case &c : cases) {
        CReportModel model;
        // The old column and row show that a new description replaces both, even when it is empty
        // and the call returns FALSE.
        model.SetColumnHeader(QStringLiteral("Old"));
        model.InsertItem(0, {QStringLiteral("row")});
        EXPECT_EQ(model.SetColumnHeader(QString::fromUtf8(c.description)), c.result)
            << c.description;
        EXPECT_EQ(model.GetItemCount(), 0) << c.description;
        ASSERT_EQ(model.GetColumnCount(), c.titles.size()) << c.description;
        for (int i = 0; i < model.GetColumnCount(); ++i) {
            EXPECT_EQ(model.GetColumnTitle(i), c.titles[i]) << c.description;
            EXPECT_EQ(model.GetColumnFormat(i), c.formats[i]) << c.description;
            EXPECT_EQ(model.GetColumnWidth(i), c.widths[i]) << c.description;
            // The width in the description also becomes the column's minimum.
            EXPECT_EQ(model.GetMinColumnWidth(i), c.widths[i]) << c.description;
        }
    }
}

TEST(ReportModel, SortsMixedColumnsByTheFirstRuleThatFits)
{
    // Numbers, dates and words in one column: each pair by its own rule. The same texts in
    // any starting order end in the same order.
    const QStringList texts = {u"Zebra"_qs,
                               u"10:30"_qs,
                               u"9:30"_qs,
                               u"1.5"_qs,
                               u"2024-1-5"_qs,
                               u"ab"_qs,
                               u"2023-12-31"_qs,
                               u"apple"_qs};
    // Each pass starts from the list turned by one more place, so that the result can't depend on
    // one lucky starting order.
    for (int shift = 0; shift < texts.size(); ++shift) {
        ReportFixture f(QStringLiteral("A"));
        for (int i = 0; i < texts.size(); ++i)
            f.Add({texts[(i + shift) % texts.size()]});
        f.model.SortItems(0, TRUE);
        const QStringList sorted = f.Column(0);
        // Neighbours are checked with CompareCells instead of against a fixed list; a result of 0
        // is allowed, as equal cells may stand in either order.
        for (int i = 0; i + 1 < sorted.size(); ++i) {
            EXPECT_LE(ReportSort::CompareCells(sorted[i], sorted[i + 1]), 0)
                << sorted.join(u' ').toStdString();
        }
    }

    // A column of dates in several forms sorts by date, descending too.
    ReportFixture f(QStringLiteral("When"));
    for (const char *t : {"2024-1-10", "9 Jan 2024", "2024-01-08 23:00", "2024/1/11 0:00"})
        f.Add({QString::fromUtf8(t)});
    // Sorted as plain text, "9 Jan 2024" would come first in descending order, because '9' is
    // above '2'. By date it falls between the 10th and the 8th at 23:00.
    f.model.SortItems(0, FALSE);
    EXPECT_EQ(f.Column(0),
              QStringList({"2024/1/11 0:00", "2024-1-10", "9 Jan 2024", "2024-01-08 23:00"}));
}

TEST(ReportModel, SortsGroupsBetweenSeparatorsAndNotifies)
{
    ReportFixture f(QStringLiteral("Name"));
    for (const char *t : {"c", "a", "----", "z", "b", "y", "----", "2", "1"})
        f.Add({QString::fromLatin1(t)});
    // The groups are {c, a}, {z, b, y} and {2, 1}. Rows with this text stay at 2 and 6, and
    // nothing crosses them; it must be set before sorting, or they would be sorted like other
    // rows.
    f.model.SetSeparatorText(QStringLiteral("----"));
    QSignalSpy spy(&f.model, &CReportModel::sorted);

    // With no sort column yet, a click sorts ascending; a second click on the same column turns
    // the order round.
    f.model.OnColumnClick(0);
    EXPECT_EQ(f.Column(0), QStringList({"a", "c", "----", "b", "y", "z", "----", "1", "2"}));
    f.model.OnColumnClick(0);
    EXPECT_EQ(f.Column(0), QStringList({"c", "a", "----", "z", "y", "b", "----", "2", "1"}));
    EXPECT_FALSE(f.model.IsSortAscending());

    // An insert forgets the order: the next click sorts ascending again.
    f.Add({QStringLiteral("3")});
    EXPECT_EQ(f.model.GetSortColumn(), -1);
    f.model.OnColumnClick(0);
    EXPECT_TRUE(f.model.IsSortAscending());
    // So does a text change.
    f.model.SetItemText(0, 0, QStringLiteral("q"));
    f.model.OnColumnClick(0);
    EXPECT_TRUE(f.model.IsSortAscending());

    // Four clicks give four signals and four notices; the insert and the text change between them
    // send none. In a notice, wParam is the column and lParam is 1 for ascending, 0 for
    // descending.
    ASSERT_EQ(spy.size(), 4);
    ASSERT_EQ(f.notices.size(), 4u);
    EXPECT_EQ(f.notices[0].message, WM_REPORT_SORTED);
    EXPECT_EQ(f.notices[0].wParam, 0u);
    EXPECT_EQ(f.notices[0].lParam, 1);
    EXPECT_EQ(f.notices[1].lParam, 0);

    // Invalid columns and unsortable lists do nothing.
    f.model.SortItems(5, TRUE);
    // The switch also stops sorts asked for by code, not only clicks on a header.
    f.model.SetSortable(FALSE);
    f.model.SortItems(0, FALSE);
    EXPECT_EQ(f.notices.size(), 4u);
}

TEST(ReportModel, RowsKeepDataChecksSelectionAndFocusThroughSort)
{
    ReportFixture f(QStringLiteral("Number,80;Name,80"));
    f.Add({"30", "thirty"});
    f.Add({"10", "ten"});
    f.Add({"20", "twenty"});
    for (int r = 0; r < 3; ++r) {
        // Data and colour are derived from each row's text or starting place, so a record that
        // parted from its row in the sort would show below.
        f.model.SetItemData(r, DWORD(f.model.GetItemText(r, 0).toUInt()));
        f.model.SetItemTextColor(r, 1, COLORREF(r + 1));
    }
    f.model.SetItemStates(0, RC_ITEM_SELECTED | RC_ITEM_FOCUSED); // "30"
    f.model.SetItemStates(1, RC_ITEM_CHECKED);                    // "10"
    f.model.SortItems(0, TRUE);

    EXPECT_EQ(f.Column(1), QStringList({"ten", "twenty", "thirty"}));
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(f.model.GetItemData(r), DWORD(f.model.GetItemText(r, 0).toUInt()));
    // The row "10" started at 1 and got colour 2; it sorts to row 0 and takes the colour along.
    EXPECT_EQ(f.model.GetItemTextColor(0, 1), COLORREF(2));
    // GetItemStates names one side of each pair, so a row without a state reports the opposite
    // flag, not a missing bit.
    EXPECT_EQ(f.model.GetItemStates(0), RC_ITEM_UNSELECTED | RC_ITEM_CHECKED | RC_ITEM_UNFOCUSED);
    EXPECT_EQ(f.model.GetItemStates(2), RC_ITEM_SELECTED | RC_ITEM_UNCHECKED | RC_ITEM_FOCUSED);
}

// The rows found by their data after every kind of change, against a look at every row.
TEST(ReportModel, FindsRowsByDataAfterEveryChange)
{
    ReportFixture f;
    // The plain search that FindItemsByData must agree with, including the ascending order of the
    // rows it returns.
    auto scan = [&](DWORD data) {
        QList<int> rows;
        for (int r = 0; r < f.model.GetItemCount(); ++r)
            if (f.model.GetItemData(r) == data)
                rows.append(r);
        return rows;
    };
    auto agrees = [&] {
        // Covers a value on several rows (5), values that come or go during the changes (7, 9, 11,
        // 12) and 0, which a row has until its data is set.
        for (DWORD data : {0u, 5u, 7u, 9u, 11u, 12u})
            if (f.model.FindItemsByData(data) != scan(data))
                return false;
        return true;
    };
    const char *texts[] = {"d", "b", "c", "a"};
    const DWORD data[] = {5, 7, 5, 9};
    for (int i = 0; i < 4; ++i) {
        f.Add({QString::fromLatin1(texts[i]), QString()});
        f.model.SetItemData(i, data[i]);
    }
    EXPECT_EQ(f.model.FindItemsByData(5), (QList<int>{0, 2}));
    // The changes build on each other, so their order matters. The first sort gives the data 9, 7,
    // 5, 5; setting row 1 to 11 then leaves no row with 7. After the insert in front and the
    // append, 5 is on rows 3, 4 and 6, and deleting row 1 removes the only 9 and moves the later
    // rows up.
    const std::vector<std::pair<const char *, std::function<void()>>> changes = {
        {"sorted", [&] { f.model.SortItems(0, TRUE); }},
        {"data changed", [&] { f.model.SetItemData(1, 11); }},
        {"inserted in front",
         [&] {
             f.model.InsertItem(0, {u"e"_qs, QString()});
         }},
        {"appended",
         [&] {
             f.model.AppendSourcedItems({12, 5});
         }},
        {"inserted at the end",
         [&] {
             f.Add({u"f"_qs, QString()});
         }},
        {"deleted", [&] { f.model.DeleteItem(1); }},
        {"sorted back", [&] { f.model.SortItems(0, FALSE); }},
        {"all deleted", [&] { f.model.DeleteAllItems(); }},
    };
    for (const auto &[what, change] : changes) {
        SCOPED_TRACE(what);
        change();
        EXPECT_TRUE(agrees());
    }
}

TEST(ReportModel, StateFlags)
{
    ReportFixture f;
    for (int i = 0; i < 5; ++i)
        f.Add({QString::number(i)});
    // No flags, or a row that doesn't exist, changes nothing and returns FALSE.
    EXPECT_FALSE(f.model.SetItemStates(0, 0));
    EXPECT_FALSE(f.model.SetItemStates(9, RC_ITEM_SELECTED));
    EXPECT_EQ(f.model.GetItemStates(9), 0);
    f.model.SetItemStates(1, RC_ITEM_SELECTED | RC_ITEM_CHECKED);
    f.model.SetItemStates(3, RC_ITEM_SELECTED);
    EXPECT_EQ(f.model.GetItemCountByState(RC_ITEM_ALL), 5);
    EXPECT_EQ(f.model.GetItemCountByState(RC_ITEM_SELECTED), 2);
    // Flags given together must all be set: rows 1 and 3 are selected, but only row 1 is checked
    // as well. A state of 0 matches no row, rather than every row.
    EXPECT_EQ(f.model.GetItemCountByState(RC_ITEM_SELECTED | RC_ITEM_CHECKED), 1);
    EXPECT_EQ(f.model.GetItemCountByState(0), 0);
    // The search starts after the given row, so passing in the last result walks through the
    // matches; a negative start means from the top.
    EXPECT_EQ(f.model.GetNextItemByState(RC_ITEM_SELECTED, -5), 1);
    EXPECT_EQ(f.model.GetNextItemByState(RC_ITEM_SELECTED, 1), 3);
    EXPECT_EQ(f.model.GetNextItemByState(RC_ITEM_SELECTED, 3), -1);
    QVector<int> rows;
    QVector<DWORD> values;
    f.model.SetItemData(3, 33);
    EXPECT_EQ(f.model.GetSelectedItems(&rows, &values), 2);
    EXPECT_EQ(rows, QVector<int>({1, 3}));
    // Row 1 never had data set and gives 0. Both lists run in row order and belong together by
    // index.
    EXPECT_EQ(values, QVector<DWORD>({0, 33}));
    f.model.SetItemStates(3, RC_ITEM_FOCUSED);
    f.model.SetItemStates(3, RC_ITEM_UNFOCUSED);
    EXPECT_EQ(f.model.GetItemCountByState(RC_ITEM_FOCUSED), 0);
    // The first argument picks the rows and the second is applied to them; the result counts the
    // rows picked. Row 3 is still among them, as changing its focus left its selection alone.
    EXPECT_EQ(f.model.SetAllItemStates(RC_ITEM_SELECTED, RC_ITEM_UNSELECTED), 2);
    EXPECT_EQ(f.model.GetItemCountByState(RC_ITEM_SELECTED), 0);
    EXPECT_EQ(f.model.SetAllItemStates(0, RC_ITEM_SELECTED), 0);
}

TEST(ReportModel, SingleCheckKeepsOneRowChecked)
{
    ReportFixture f;
    for (int i = 0; i < 4; ++i)
        f.Add({QString::number(i)});
    f.model.SetCheckStyle(2);
    f.model.SetItemStates(3, RC_ITEM_CHECKED);
    // Checking a row above the checked one unchecks it too, not only the rows below.
    f.model.SetItemStates(1, RC_ITEM_CHECKED);
    EXPECT_EQ(f.model.GetItemCountByState(RC_ITEM_CHECKED), 1);
    EXPECT_EQ(f.model.GetNextItemByState(RC_ITEM_CHECKED), 1);
    // Checking many rows at once keeps the first checked row.
    EXPECT_EQ(f.model.SetAllItemStates(RC_ITEM_ALL, RC_ITEM_CHECKED), 4);
    EXPECT_EQ(f.model.GetItemCountByState(RC_ITEM_CHECKED), 1);
    EXPECT_EQ(f.model.GetNextItemByState(RC_ITEM_CHECKED), 0);
}

TEST(ReportModel, UserCheckByStyle)
{
    struct Case
    {
        int style;
        BOOL evaluated;
        int checkedAfter; // rows checked after checking row 2 with row 0 checked before
        bool notified;
    };
    // Style 0 refuses the user's check, 1 lets rows be checked together, and 2 moves the single
    // check from row 0 to row 2. Style 3 returns TRUE but leaves the states alone and sends no
    // notice, so a TRUE result doesn't prove a change.
    const Case cases[]
        = {{0, FALSE, 1, false}, {1, TRUE, 2, true}, {2, TRUE, 1, true}, {3, TRUE, 1, false}};
    for (const Case &c : cases) {
        ReportFixture f;
        for (int i = 0; i < 3; ++i)
            f.Add({QString::number(i)});
        // Row 0 is checked under style 1 in every case, so all of them start from the same state;
        // the switch that follows keeps that check.
        f.model.SetCheckStyle(1);
        f.model.SetItemStates(0, RC_ITEM_CHECKED | RC_ITEM_SELECTED);
        f.model.SetCheckStyle(c.style);
        EXPECT_EQ(f.model.UserSetCheck(2, TRUE, WM_LBUTTONDOWN), c.evaluated) << c.style;
        EXPECT_EQ(f.model.GetItemCountByState(RC_ITEM_CHECKED), c.checkedAfter) << c.style;
        EXPECT_EQ(!f.notices.empty(), c.notified) << c.style;
        if (c.notified) {
            EXPECT_EQ(f.notices[0].message, WM_REPORT_CHECKCHANGED);
            EXPECT_EQ(f.notices[0].wParam, 2u);
            // The mouse message given to UserSetCheck is passed on unchanged, so the parent can
            // tell what caused the check.
            EXPECT_EQ(f.notices[0].lParam, LPARAM(WM_LBUTTONDOWN));
            EXPECT_EQ(f.model.GetItemStates(2) & (RC_ITEM_SELECTED | RC_ITEM_FOCUSED),
                      RC_ITEM_SELECTED | RC_ITEM_FOCUSED);
            // Row 0 was selected before, so a count of 1 shows that the check moved the selection
            // to row 2 instead of adding to it.
            EXPECT_EQ(f.model.GetItemCountByState(RC_ITEM_SELECTED), 1);
        }
    }
}

TEST(ReportModel, CheckBoxesShowOnlyWhenTurnedOn)
{
    ReportFixture f;
    f.Add({"a", "b"});
    f.model.SetItemStates(0, RC_ITEM_CHECKED);
    // The index can be used throughout because no row or column is added or removed after it; only
    // what data() returns for the role changes.
    const QModelIndex cell = f.model.index(0, 0);
    EXPECT_FALSE(f.model.data(cell, Qt::CheckStateRole).isValid());
    f.model.SetCheckBoxes(TRUE);
    EXPECT_EQ(f.model.data(cell, Qt::CheckStateRole), QVariant(Qt::Checked));
    // Only column 0 carries a box. The check itself is kept while the boxes are hidden, as the
    // first question shows.
    EXPECT_FALSE(f.model.data(f.model.index(0, 1), Qt::CheckStateRole).isValid());
    f.model.SetCheckStyle(0);
    EXPECT_FALSE(f.model.data(cell, Qt::CheckStateRole).isValid());
}

TEST(ReportModel, EditCommitsOnlyChangedText)
{
    ReportFixture f;
    f.Add({"a", "b"});
    f.Add({"c", "d"});
    QString editor;
    // The model fetches the text through this callback when an edit ends, so setting the variable
    // stands for typing.
    f.model.SetEditorText([&] { return editor; });
    EXPECT_FALSE(f.model.StartEdit(0, 0)); // not editable
    f.model.SetEditable(TRUE);
    EXPECT_FALSE(f.model.StartEdit(0, 2));
    EXPECT_FALSE(f.model.StartEdit(5, 0));

    ASSERT_TRUE(f.model.StartEdit(1, 1));
    EXPECT_EQ(f.model.GetItemStates(1) & (RC_ITEM_SELECTED | RC_ITEM_FOCUSED),
              RC_ITEM_SELECTED | RC_ITEM_FOCUSED);
    editor = QStringLiteral("d");
    // EndEdit returns TRUE only when a text was changed; the edit is over in either case.
    EXPECT_FALSE(f.model.EndEdit(TRUE)); // unchanged: no notice
    EXPECT_FALSE(f.model.IsEditing());

    f.model.StartEdit(1, 1);
    editor = QStringLiteral("D");
    EXPECT_FALSE(f.model.EndEdit(FALSE)); // discarded
    EXPECT_EQ(f.model.GetItemText(1, 1), QStringLiteral("d"));
    EXPECT_TRUE(f.notices.empty());

    // Descending order puts "c" first, so row 1 is now the row with "b", and committing "D" is a
    // real change. The sort also gives the model a sort column, so the -1 below shows that the
    // commit forgot it.
    f.model.SortItems(0, FALSE);
    f.model.StartEdit(1, 1);
    EXPECT_TRUE(f.model.EndEdit(TRUE));
    EXPECT_EQ(f.model.GetItemText(1, 1), QStringLiteral("D"));
    EXPECT_EQ(f.model.GetSortColumn(), -1);
    ASSERT_EQ(f.notices.back().message, WM_REPORT_EDITED);
    EXPECT_EQ(f.notices.back().wParam, 1u);
    EXPECT_EQ(f.notices.back().lParam, 1);

    // Changing the rows ends an edit first, committing it.
    f.model.StartEdit(0, 0);
    editor = QStringLiteral("A");
    // The edit is committed to row 0 before the insert moves that row, so "A" is found at row 1.
    // Committed afterwards, the text could land in the new row.
    f.model.InsertItem(0, {"new"});
    EXPECT_FALSE(f.model.IsEditing());
    EXPECT_EQ(f.model.GetItemText(1, 0), QStringLiteral("A"));
    // Deleting the edited row discards the edit.
    f.model.StartEdit(1, 0);
    editor = QStringLiteral("gone");
    // Counted after the edit began, so a commit made by the delete would show as one notice more.
    const size_t before = f.notices.size();
    f.model.DeleteItem(1);
    EXPECT_EQ(f.notices.size(), before);
}

TEST(ReportModel, ExportText)
{
    ReportFixture f(QStringLiteral("Name;Date"));
    f.Add({"x", "y"});
    // The titles form the first line. Each cell is quoted and starts with a tab inside the quotes,
    // and each line ends with a carriage return and a line feed.
    EXPECT_EQ(f.model.ExportBytes(), QByteArray("\"\tName\",\"\tDate\"\r\n\"\tx\",\"\ty\"\r\n"));

    // Quotes inside a cell are doubled; characters go to the OEM code page of the
    // installation's language unless the list has one of its own.
    f.model.DeleteAllItems();
    f.Add({QStringLiteral("say \"hi\""), QStringLiteral("caf\u00e9")});
    EXPECT_EQ(f.model.ExportBytes(),
              QByteArray("\"\tName\",\"\tDate\"\r\n\"\tsay \"\"hi\"\"\",\"\tcaf\x82\"\r\n"));
    f.model.SetItemText(0, 1, QStringLiteral("\u0416"));
    // This setting outlives the model, so 1033 is put back as soon as the bytes are taken. The
    // model's own language, set next, wins over it: U+0416 is again the byte 0x86, although the
    // other setting is 1033.
    SetUserLanguage(1049);
    const QByteArray russian = f.model.ExportBytes();
    SetUserLanguage(1033);
    EXPECT_TRUE(russian.endsWith("\"\t\x86\"\r\n"));
    f.model.SetUserLanguage(1049);
    EXPECT_TRUE(f.model.ExportBytes().endsWith("\"\t\x86\"\r\n"));

    // A long line is written whole, with its line end; in a double-byte page no character
    // is split.
    f.model.SetUserLanguage(1041);
    f.model.SetItemText(0, 0, QString(700, QChar(0x65E5)));
    const QByteArray bytes = f.model.ExportBytes();
    // Skips the titles and their two-byte line end, leaving the single row. Its 700 characters
    // take two bytes each, 1400 in all.
    const QByteArray row = bytes.mid(bytes.indexOf("\r\n") + 2);
    EXPECT_GT(row.size(), 1022);
    EXPECT_TRUE(row.endsWith("\r\n"));
    EXPECT_EQ(row.count("\x93\xfa"), 700);

    // The C stream form: FALSE only for no stream; nothing written without columns.
    EXPECT_FALSE(f.model.ExportText(nullptr));
    CReportModel empty;
    FILE *file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(empty.ExportText(file));
    EXPECT_EQ(std::ftell(file), 0);
    EXPECT_TRUE(f.model.ExportText(file));
    // The model without columns left the stream at 0, so the position is the length of this export
    // alone and must match ExportBytes.
    EXPECT_EQ(std::ftell(file), long(bytes.size()));
    std::fclose(file);
}

TEST(ReportModel, ColoursByRowAndColumn)
{
    ReportFixture f(QStringLiteral("A;B;C"));
    for (int i = 0; i < 3; ++i)
        f.Add({QString::number(i)});
    const COLORREF text = f.model.DefaultTextColor();
    // A COLORREF has red in its lowest byte.
    const COLORREF red = 0x0000FF;
    f.model.SetItemTextColor(1, 1, red); // one cell
    EXPECT_EQ(f.model.GetItemTextColor(1, 1), red);
    EXPECT_EQ(f.model.GetItemTextColor(1, 0), text);
    f.model.SetItemTextColor(2, -1, red); // the whole row
    EXPECT_EQ(f.model.GetItemTextColor(2, 0), red);
    EXPECT_EQ(f.model.GetItemTextColor(2, 2), red);
    EXPECT_EQ(f.model.GetItemTextColor(0, 2), text);
    f.model.SetItemBkColor(-1, 2, red); // one column in every row
    EXPECT_EQ(f.model.GetItemBkColor(0, 2), red);
    EXPECT_EQ(f.model.GetItemBkColor(0, 1), f.model.DefaultBkColor());
    f.model.SetItemBkColor(-1, -1, 0x123456); // every cell
    EXPECT_EQ(f.model.GetItemBkColor(1, 0), COLORREF(0x123456));
    f.model.SetItemTextColor(1, 1, COLORREF(-1)); // back to the default
    EXPECT_EQ(f.model.GetItemTextColor(1, 1), text);
    // For a row or column out of range the getters return COLORREF(-1), the value that means back
    // to the default when it is set.
    EXPECT_EQ(f.model.GetItemTextColor(5, 0), COLORREF(-1));
    EXPECT_EQ(f.model.GetItemBkColor(0, 3), COLORREF(-1));

    // A system colour change moves the cells that showed the old defaults.
    f.model.SysColorChange(0x111111, 0xEEEEEE);
    EXPECT_EQ(f.model.GetItemTextColor(0, 0), COLORREF(0x111111));
    EXPECT_EQ(f.model.GetItemTextColor(2, 0), red);
    EXPECT_EQ(f.model.GetItemBkColor(1, 0), COLORREF(0x123456));
    f.Add({"new"});
    // Colouring every cell reached only the rows that existed then; a row added later starts with
    // the current default.
    EXPECT_EQ(f.model.GetItemBkColor(3, 0), COLORREF(0xEEEEEE));
}

// Cells by user data: "<data>:<column>", the image is the data in column 0. It counts the
// questions, so a test sees when a row stops asking.
struct CountingSource final : IReportCellSource
{
    // Mutable, because the interface asks through const methods.
    mutable int asked = 0;
    QString CellText(DWORD data, int column) const override
    {
        ++asked;
        return QString::asprintf("%u:%d", unsigned(data), column);
    }
    int CellImage(DWORD data, int column) const override { return column == 0 ? int(data) : -1; }
};

TEST(ReportModel, SourcedRowsReadTheirCellsUntilACellIsSet)
{
    // Declared before the fixture, so that it outlives the model, which keeps its address.
    CountingSource source;
    ReportFixture f(QStringLiteral("A;B;C"));
    // Eight images, so that each data value used here, up to 7, is also a valid image number.
    f.model.SetImageList(QList<QIcon>(8));
    f.model.SetCellSource(&source);
    QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);
    f.Add({u"own"_qs, u"row"_qs});
    f.model.AppendSourcedItems({5, 3, 7});
    ASSERT_EQ(inserted.size(), 2); // one notice for the three
    EXPECT_EQ(f.model.GetItemCount(), 4);
    EXPECT_EQ(f.Column(1), QStringList({"row", "5:1", "3:1", "7:1"}));
    EXPECT_EQ(f.model.data(f.model.index(2, 2), Qt::DisplayRole).toString(), u"3:2"_qs);
    EXPECT_EQ(f.model.GetItemImage(1, 0), 5);
    EXPECT_EQ(f.model.GetItemImage(1, 1), -1);
    EXPECT_EQ(f.model.GetItemData(3), 7u);
    EXPECT_FALSE(f.model.HasOwnTexts(1));
    EXPECT_TRUE(f.model.HasOwnTexts(0));
    EXPECT_EQ(f.model.GetItemTextColor(1, 0), f.model.DefaultTextColor());

    // Setting one cell keeps the others as they read, and the row stops asking.
    f.model.SetItemText(1, 1, u"set"_qs);
    EXPECT_TRUE(f.model.HasOwnTexts(1));
    // Reset only after the cell is set, because taking over the row's other cells may ask the
    // source itself.
    source.asked = 0;
    EXPECT_EQ(f.model.GetItemText(1, 0), u"5:0"_qs);
    EXPECT_EQ(f.model.GetItemText(1, 1), u"set"_qs);
    EXPECT_EQ(f.model.GetItemImage(1, 0), 5);
    EXPECT_EQ(source.asked, 0);
    f.model.SetItemImage(2, 0, 1);
    EXPECT_EQ(f.model.GetItemText(2, 2), u"3:2"_qs);
    EXPECT_EQ(f.model.GetItemImage(2, 0), 1);

    // Sorting, colours, export and a new column take sourced and own rows alike.
    f.model.SortItems(0, TRUE);
    EXPECT_EQ(f.Column(0), QStringList({"3:0", "5:0", "7:0", "own"}));
    EXPECT_EQ(f.model.GetItemData(2), 7u);
    // After the sort, row 2 is the row with data 7, still without texts of its own, so a colour
    // can be kept for a row that only reads its cells.
    f.model.SetItemBkColor(2, 1, 0x00FF00);
    EXPECT_EQ(f.model.GetItemBkColor(2, 1), 0x00FF00u);
    EXPECT_EQ(f.model.GetItemBkColor(2, 0), f.model.DefaultBkColor());
    EXPECT_TRUE(f.model.ExportBytes().contains("\"\t7:2\"\r\n"));
    f.model.InsertColumn(0, u"New"_qs);
    // Texts and colours that a row holds move right with their columns, so "own" is now in column
    // 1 and the green cell in column 2.
    EXPECT_EQ(f.model.GetItemText(3, 1), u"own"_qs);
    EXPECT_EQ(f.model.GetItemBkColor(2, 2), 0x00FF00u);
    EXPECT_EQ(f.model.GetItemText(2, 0), u"7:0"_qs); // the source answers by column

    // Without a source a sourced row is blank.
    f.model.SetCellSource(nullptr);
    EXPECT_EQ(f.model.GetItemText(2, 1), QString());
    // Blank cells must still sort, and no row may be lost.
    f.model.SortItems(1, FALSE);
    EXPECT_EQ(f.model.GetItemCount(), 4);
}

TEST(ReportModel, DeleteRowsByState)
{
    ReportFixture f;
    for (int i = 0; i < 5; ++i)
        f.Add({QString::number(i)});
    for (int r : {1, 2, 3})
        f.model.SetItemStates(r, RC_ITEM_SELECTED);
    // Returns how many rows went. Rows 1 to 3 are neighbours, so a loop that stepped on after each
    // removal would skip one.
    EXPECT_EQ(f.model.DeleteAllItems(RC_ITEM_SELECTED), 3);
    EXPECT_EQ(f.Column(0), QStringList({"0", "4"}));
    EXPECT_EQ(f.model.DeleteAllItems(RC_ITEM_ALL), 2);
    EXPECT_FALSE(f.model.DeleteItem(0));
}

TEST(ReportModel, ColumnsKeepRowRecordsInStep)
{
    ReportFixture f(QStringLiteral("A;B"));
    f.Add({"a", "b"});
    f.model.SetItemTextColor(0, 1, 0x0000FF);
    f.model.InsertColumn(0, QStringLiteral("New"));
    // The colour belongs to the column holding "b", so it goes from 1 to 2 with the insert and
    // back to 1 with the delete.
    EXPECT_EQ(f.model.GetItemTextColor(0, 2), COLORREF(0x0000FF));
    EXPECT_EQ(f.model.GetItemText(0, 2), QStringLiteral("b"));
    f.model.DeleteColumn(0);
    EXPECT_EQ(f.model.GetItemTextColor(0, 1), COLORREF(0x0000FF));
    EXPECT_EQ(f.model.GetItemText(0, 0), QStringLiteral("a"));
}

TEST(ReportModel, SpreadWidths)
{
    struct Case
    {
        QVector<int> widths;
        QVector<int> minimums;
        int total;
        QVector<int> expected;
    };
    // Widths share the total in proportion: 100 and 300 in 200 give 100 * 200 / 400 = 50 and 150.
    // A minimum of 80 then raises the first without taking anything from the second, so the sum,
    // 230, may exceed the total. Widths that are all 0 have no proportion to follow and share
    // equally, 300 / 3 = 100.
    const Case cases[] = {
        {{100, 100}, {0, 0}, 300, {150, 150}},
        {{100, 300}, {0, 0}, 200, {50, 150}},
        {{100, 300}, {80, 0}, 200, {80, 150}},
        {{100, 100}, {0, 0}, 200, {100, 100}}, // already there
        // Before the first layout every width is 0: equal shares, never below the minimum.
        {{0, 0, 0}, {0, 120, 0}, 300, {100, 120, 100}},
        {{}, {}, 300, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CReportModel::SpreadWidths(c.widths, c.minimums, c.total), c.expected);
}

} // namespace
