/*
 * Sets up a scratch fax list for tests: template files are copied in place, rows are written and
 * read through SQLite directly, and a controller is built over the fixture's own service objects.
 * Each database helper opens a short-lived connection of its own, so it works whether or not a
 * controller exists. Open must come before RowOf, which uses the controller it creates. RowOf
 * turns a record id into a row index, the form Select takes.
 */
#include "FaxListFixture.h"

#include "platform/ui/StringTable.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>

#include <stdexcept>

FaxListFixture::FaxListFixture()
{
    LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033);
    QDir().mkpath(m_install.file(u"Templates"_qs));
    QFile::copy(BuildBinFolder() + u"Templates/Fax.fdb"_qs, m_install.file(u"Templates/Fax.fdb"_qs));
    QFile::copy(BuildBinFolder() + u"Templates/Fax.fdb"_qs, DbPath());
    // A copy inherits the source file's permissions, so a read-only template would otherwise make
    // the read-write open in Db fail.
    QFile::setPermissions(DbPath(), QFile::ReadOwner | QFile::WriteOwner);
}

FaxListFixture::~FaxListFixture()
{
    // Destroyed here while the service members it was given pointers to are still alive.
    m_controller.reset();
}

namespace {

struct Db
{
    explicit Db(const QString &path)
    {
        // Without SQLITE_OPEN_CREATE, a missing file is an error rather than a new empty database.
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr))
            throw std::runtime_error("fixture database");
        // Waits up to five seconds for another connection's lock.
        sqlite3_busy_timeout(db, 5000);
    }
    ~Db() { sqlite3_close_v2(db); }
    sqlite3 *db = nullptr;
};

} // namespace

// Inserts the same row copies times in one transaction and returns the last new rowid, or 0 if a
// step fails and everything is rolled back.
int FaxListFixture::Add(const FaxRow &r, int copies)
{
    Db d(DbPath());
    sqlite3_exec(d.db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(d.db,
                       "INSERT INTO FAXLIST (TASK_ID, SERVER_ID, STATUS, PRIORITY, CID, PHONE, "
                       "PAGE_TOTAL, PAGE_SENDED, DIAL_TOTAL, DIAL_ALREADY, DATE_TIME, "
                       "DATE_TIME_PLAN, REMARK, ISSUE, FILE_NAME, RECEIVER, SENDER, IS_DEL) "
                       "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       -1,
                       &st,
                       nullptr);
    int i = 0;
    // Binds the next placeholder, so calls must follow the column list: phone is the sixth call
    // and fills PHONE. SQLITE_TRANSIENT makes SQLite copy the bytes, since the UTF-8 temporary
    // dies with the statement.
    auto text = [&](const QString &s) {
        if (s.isNull())
            sqlite3_bind_null(st, ++i);
        else
            sqlite3_bind_text(st, ++i, s.toUtf8().constData(), -1, SQLITE_TRANSIENT);
    };
    sqlite3_bind_int(st, ++i, r.taskId);
    sqlite3_bind_double(st, ++i, r.serverId);
    sqlite3_bind_int(st, ++i, r.status);
    sqlite3_bind_int(st, ++i, r.priority);
    text(r.cid.isNull() ? u""_qs : r.cid);
    text(r.phone.isNull() ? u""_qs : r.phone);
    sqlite3_bind_int(st, ++i, r.pageTotal);
    sqlite3_bind_int(st, ++i, r.pageSended);
    sqlite3_bind_int(st, ++i, r.dialTotal);
    sqlite3_bind_int(st, ++i, r.dialAlready);
    text(r.dateTime);
    text(r.plan);
    text(r.remark.isNull() ? u""_qs : r.remark);
    text(r.issue.isNull() ? u""_qs : r.issue);
    text(r.fileName);
    text(r.receiver);
    text(r.sender);
    sqlite3_bind_int(st, ++i, r.isDel);
    bool ok = true;
    for (int n = 0; n < copies && ok; ++n) {
        ok = sqlite3_step(st) == SQLITE_DONE;
        // Reset keeps the bindings, so the next pass inserts identical values.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(d.db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    return ok ? int(sqlite3_last_insert_rowid(d.db)) : 0;
}

QString FaxListFixture::Column(int id, const char *column) const
{
    Db d(DbPath());
    sqlite3_stmt *st = nullptr;
    // A column name cannot be a bound parameter, so it is concatenated; only the id is bound.
    const QByteArray sql = QByteArray("SELECT ") + column + " FROM FAXLIST WHERE ID = ?";
    sqlite3_prepare_v2(d.db, sql.constData(), -1, &st, nullptr);
    sqlite3_bind_int(st, 1, id);
    QString value;
    if (sqlite3_step(st) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return value;
}

void FaxListFixture::Exec(const QString &sql) const
{
    Db d(DbPath());
    sqlite3_exec(d.db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
}

CFaxListController &FaxListFixture::Open(int permission)
{
    // Drops the old controller before building its successor, which invalidates references from
    // earlier Open calls.
    m_controller.reset();
    CFaxListController::Services s;
    s.ui = &ui;
    s.server = &server;
    s.launcher = &launcher;
    s.commands = &commands;
    s.clock = &clock;
    s.listenIn = &listenIn;
    m_controller = std::make_unique<CFaxListController>(s,
                                                        ProgramFolder(),
                                                        InstallFolder(),
                                                        u"alice"_qs,
                                                        permission);
    m_controller->SetLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    m_controller->SetStatusIcons(QList<QIcon>(16));
    if (m_controller->OpenDatabase())
        m_controller->InitialUpdate();
    return *m_controller;
}

void FaxListFixture::Select(int listId, std::initializer_list<int> rows)
{
    CReportModel *model = C().Model(listId);
    // Clears the previous selection so that only the given rows end up selected.
    model->SetAllItemStates(RC_ITEM_ALL, RC_ITEM_UNSELECTED);
    for (int row : rows)
        model->SetItemStates(row, RC_ITEM_SELECTED);
}

int FaxListFixture::RowOf(int listId, int id) const
{
    const CReportModel *model = m_controller->Model(listId);
    for (int row = 0; row < model->GetItemCount(); ++row) {
        if (int(model->GetItemData(row)) == id)
            return row;
    }
    return -1;
}
