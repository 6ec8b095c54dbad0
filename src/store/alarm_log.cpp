// The alarm log: one row per raise, closed by its clear.
#include "history_store.h"

#include "sqlite_statement.h"

// Opens a new row for this rule at this address, with its cleared time left NULL until
// logAlarmCleared() closes it. It returns false when the history is not open, when the statement
// cannot be prepared, or when the insert fails.
bool HistoryStore::logAlarmRaised(const QString &rule, int address, qint64 timeMs, double value)
{
    if (!m_open)
        return false;
    SqliteStatement q(m_db, QStringLiteral("INSERT INTO alarm_log(rule, address, raised, value) VALUES(?,?,?,?)"));
    if (!q.isValid())
        return false;
    q.bind(1, rule);
    q.bind(2, address);
    q.bind(3, timeMs);
    sqlite3_bind_double(q.get(), 4, value);
    return q.run();
}

// Closes every row of this rule and address that is still open. If the rule was raised twice
// without a clear, one clear closes both rows. When no row is open, nothing changes and run()'s
// result is still returned.
bool HistoryStore::logAlarmCleared(const QString &rule, int address, qint64 timeMs)
{
    if (!m_open)
        return false;
    SqliteStatement q(m_db, QStringLiteral("UPDATE alarm_log SET cleared=? WHERE rule=? AND address=? AND cleared IS NULL"));
    if (!q.isValid())
        return false;
    q.bind(1, timeMs);
    q.bind(2, rule);
    q.bind(3, address);
    return q.run();
}

namespace {

// Columns are read in the order both SELECTs below list them. A still raised alarm gets clearedMs
// -1. The result is true only when stepping ends in SQLITE_DONE; rows read before an error stay in
// out.
bool readRecords(SqliteStatement &q, QVector<HistoryStore::AlarmRecord> *out)
{
    if (!q.isValid())
        return false;
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
        HistoryStore::AlarmRecord r;
        r.rule = q.text(0);
        r.address = q.integer(1);
        r.raisedMs = q.int64(2);
        r.clearedMs = q.isNull(3) ? -1 : q.int64(3);
        r.value = sqlite3_column_double(q.get(), 4);
        out->append(r);
    }
    return rc == SQLITE_DONE;
}

} // namespace

bool HistoryStore::raisedAlarms(QVector<AlarmRecord> *out)
{
    out->clear();
    SqliteStatement q(m_open ? m_db : nullptr,
                      QStringLiteral("SELECT rule, address, raised, cleared, value FROM alarm_log"
                                     " WHERE cleared IS NULL ORDER BY id"));
    return readRecords(q, out);
}

// Returns the newest limit rows, newest id first, whether cleared or not. The limit is bound only
// to a prepared statement; readRecords() reports an unprepared one.
bool HistoryStore::alarmRecords(int limit, QVector<AlarmRecord> *out)
{
    out->clear();
    SqliteStatement q(m_open ? m_db : nullptr,
                      QStringLiteral("SELECT rule, address, raised, cleared, value FROM alarm_log"
                                     " ORDER BY id DESC LIMIT ?"));
    if (q.isValid())
        q.bind(1, limit);
    return readRecords(q, out);
}
