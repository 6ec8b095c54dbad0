/*
 * Keeps recorded live samples, device identities, status texts, delivery marks and daily energy in
 * one SQLite file, and writes appended samples in batches. open() creates the folder, switches the
 * journal to WAL with full syncs, migrates the schema one version at a time and prepares the
 * reused insert and lookup statements; close() flushes and releases them. append() queues samples
 * and feeds the energy book. flush() is driven by the batch size or a single-shot timer, and
 * writes the samples and the day deltas in one transaction, mapping addresses and texts to row ids
 * through caches that are dropped on rollback. A write failure starts a failing spell, reported by
 * fail() and ended by the next successful flush; the read methods turn rows back into LiveSample
 * values.
 */
#include "history_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "day_energy.h"
#include "sqlite_statement.h"

namespace {

// A write failure keeps this many samples for the next try; beyond it the
// oldest go first. About 20 minutes of polling.
constexpr qint64 PruneIntervalMs = 3600 * 1000;

// Column names in the order of the sample table: time, device, utc_offset, one column per live
// field, then status, stage and pv_state. The insert's placeholders and every read by column index
// rely on this order; with two live fields, for example, status is column 5.
QString columnList()
{
    QString columns = QStringLiteral("time, device, utc_offset");
    for (const LiveField &field : liveFields)
        columns += QStringLiteral(", ") + QLatin1String(field.key);
    columns += QStringLiteral(", status, stage, pv_state");
    return columns;
}

// Zero-based result-column indexes. Binding is one-based, so flush() adds 1 to them.
constexpr int FirstValueColumn = 3;
constexpr int StatusColumn = FirstValueColumn + LiveValueCount;

// One statement or several, no rows wanted; the reason in *why on failure.
bool execSql(sqlite3 *db, const QString &sql, QString *why)
{
    // The UTF-8 copy stays alive for the whole loop, because next points into it.
    const QByteArray utf8 = sql.toUtf8();
    const char *next = utf8.constData();
    const char *const end = next + utf8.size();
    // prepareFirst compiles one statement and moves next past it. When it succeeds without
    // yielding a statement (q not valid), nothing runs and the loop goes on. The first failure
    // stops the rest, but statements already run stay done unless the caller rolls back.
    while (next < end) {
        SqliteStatement q;
        if (!q.prepareFirst(db, next, int(end - next), &next) || (q.isValid() && !q.runAll())) {
            if (why)
                *why = QString::fromUtf8(sqlite3_errmsg(db)).trimmed();
            return false;
        }
    }
    return true;
}

QString lastError(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db)).trimmed();
}

} // namespace

// Statements prepared once per open file and reused by every flush; prepareStatements() creates
// them, and close() deletes them before it closes the connection.
struct HistoryStore::Statements
{
    SqliteStatement insert;
    SqliteStatement device;
    SqliteStatement findDevice;
    SqliteStatement label;
    SqliteStatement findLabel;
};

HistoryStore::HistoryStore(QObject *parent) : QObject(parent)
{
    // Single-shot, so one timeout flushes whatever has gathered; append() starts it again for the
    // next batch.
    m_batchTimer.setSingleShot(true);
    connect(&m_batchTimer, &QTimer::timeout, this, [this] { flush(); });
}

HistoryStore::~HistoryStore()
{
    // Pending samples and energy deltas reach the file before the connection goes.
    close();
}

QString HistoryStore::defaultPath()
{
    return defaultHistoryPath();
}

bool HistoryStore::open(const QString &path)
{
    // Reopening flushes and closes any file opened before.
    close();
    m_path = path.isEmpty() ? defaultPath() : path;
    m_error.clear();
    m_failing = false;

    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath())) {
        fail(tr("History folder %1 cannot be created").arg(info.absolutePath()));
        return false;
    }
    // SQLite can hand back a connection even when opening fails, so the reason is read from it
    // when present and from the result code otherwise.
    const int rc = sqlite3_open_v2(QFile::encodeName(m_path).constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const QString why = m_db ? lastError(m_db) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(m_db);
        m_db = nullptr;
        fail(tr("History file %1 cannot be opened: %2").arg(m_path, why));
        return false;
    }
    // The window and the logger may record into the same file.
    sqlite3_busy_timeout(m_db, 5000);
    // From here close() treats the file as open, which lets the failure path below flush and
    // release it.
    m_open = true;
    // FULL syncs the journal at each commit: a power cut then loses at most the
    // batch being gathered. WAL keeps readers (export, curve view) off the writer.
    QString why;
    SqliteStatement journal(m_db, QStringLiteral("PRAGMA journal_mode=WAL"));
    const bool wal = journal.step() == SQLITE_ROW
                     && journal.text(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
    if (!wal)
        why = lastError(m_db);
    journal.reset();
    const bool ok = wal && execSql(m_db, QStringLiteral("PRAGMA synchronous=FULL; PRAGMA foreign_keys=OFF"), &why);
    if (!ok || !migrate() || !prepareStatements()) {
        // A reason set by migrate() or prepareStatements() is more precise than the last SQLite
        // message. It is cleared so that fail() stores the one full message.
        if (!m_error.isEmpty())
            why = m_error;
        m_error.clear();
        close();
        fail(tr("History file %1 cannot be written: %2").arg(m_path, why));
        return false;
    }
    // Prunes at once, because m_lastPruneMs is still 0 after construction.
    pruneByRetention();
    return true;
}

bool HistoryStore::migrate()
{
    // user_version is 0 in a new file, so a new file runs every step below.
    int version = 0;
    {
        SqliteStatement q(m_db, QStringLiteral("PRAGMA user_version"));
        if (q.step() != SQLITE_ROW) {
            m_error = lastError(m_db);
            return false;
        }
        version = q.integer(0);
    }
    // A file from a newer schema is refused instead of written in a layout this code does not
    // know.
    if (version > SchemaVersion) {
        m_error = tr("it was written by a newer version (schema %1)").arg(version);
        return false;
    }
    // Each step takes the file from version i to i + 1 inside one transaction;
    // a later schema adds its step here.
    static const QStringList steps[] = {
        {
            QStringLiteral("CREATE TABLE device(id INTEGER PRIMARY KEY, address INTEGER NOT NULL,"
                           " model TEXT NOT NULL, serial TEXT NOT NULL, version TEXT NOT NULL,"
                           " factory TEXT NOT NULL,"
                           " UNIQUE(address, model, serial, version, factory))"),
            QStringLiteral("CREATE TABLE label(id INTEGER PRIMARY KEY, text TEXT NOT NULL UNIQUE)"),
            // Keyed by time: the rows are the time index, with no rowid beside it.
            [] {
                QString sql = QStringLiteral("CREATE TABLE sample(time INTEGER NOT NULL,"
                                             " device INTEGER NOT NULL, utc_offset INTEGER NOT NULL");
                for (const LiveField &field : liveFields)
                    sql += QStringLiteral(", %1 INTEGER NOT NULL").arg(QLatin1String(field.key));
                sql += QStringLiteral(", status INTEGER NOT NULL, stage INTEGER NOT NULL,"
                                      " pv_state INTEGER NOT NULL,"
                                      " PRIMARY KEY(time, device)) WITHOUT ROWID");
                return sql;
            }(),
        },
        // Days from the controller's totals, replaced by the day_energy step.
        {QStringLiteral("CREATE TABLE IF NOT EXISTS day_yield(address INTEGER NOT NULL, day INTEGER NOT NULL,"
                        " PRIMARY KEY(address, day)) WITHOUT ROWID")},
        {QStringLiteral("CREATE TABLE IF NOT EXISTS delivery(address INTEGER PRIMARY KEY, time INTEGER NOT NULL)")},
        DayEnergy::schema(),
        {QStringLiteral("CREATE TABLE IF NOT EXISTS alarm_log(id INTEGER PRIMARY KEY, rule TEXT NOT NULL,"
                        " address INTEGER NOT NULL, raised INTEGER NOT NULL, cleared INTEGER, value REAL NOT NULL)")},
    };
    // steps[i] takes version i to i + 1, so the five steps match SchemaVersion 5. Each step
    // commits on its own: a file at 3 runs steps[3] and then steps[4], and a failure in steps[4]
    // leaves it at 4.
    while (version < SchemaVersion) {
        if (!execSql(m_db, QStringLiteral("BEGIN"), &m_error))
            return false;
        bool ok = true;
        for (const QString &sql : steps[version])
            ok = ok && execSql(m_db, sql, &m_error);
        // The days are counted again from the readings the file holds.
        if (ok && version == 3)
            ok = rebuildEnergy();
        ++version;
        ok = ok && execSql(m_db, QStringLiteral("PRAGMA user_version=%1").arg(version), &m_error)
             && execSql(m_db, QStringLiteral("COMMIT"), &m_error);
        if (!ok) {
            // The rollback's own error is ignored; m_error keeps the first reason.
            execSql(m_db, QStringLiteral("ROLLBACK"), nullptr);
            return false;
        }
    }
    // Proves the file takes writes now rather than at the first batch.
    return execSql(m_db, QStringLiteral("BEGIN IMMEDIATE; COMMIT"), &m_error);
}

// Runs inside the migration transaction of version 3 to 4, and counts the days anew with the
// current energy rules.
bool HistoryStore::rebuildEnergy()
{
    SqliteStatement any(m_db, QStringLiteral("SELECT EXISTS(SELECT 1 FROM sample)"));
    if (any.step() != SQLITE_ROW) {
        m_error = lastError(m_db);
        return false;
    }
    // Without samples there is nothing to count, and no progress signal is emitted.
    if (any.integer(0) == 0)
        return true;   // a new file: nothing to count, nothing to say
    // Finishes the EXISTS query before DayEnergy::rebuild uses the connection.
    any.reset();
    emit migrationProgress(0);
    return DayEnergy::rebuild(m_db, m_energy.rules(), [this](int percent) { emit migrationProgress(percent); },
                              &m_error);
}

bool HistoryStore::prepareStatements()
{
    // Freed by close(), which open() calls on failure.
    m_sql = new Statements;
    QString marks = QStringLiteral("?");
    // Adds StatusColumn + 2 further marks to the first, making 3 + LiveValueCount + 3 marks, one
    // for each name from columnList(). With ten live fields that is 16 marks.
    for (int i = 1; i < StatusColumn + 3; ++i)
        marks += QStringLiteral(",?");
    // INSERT OR REPLACE overwrites a sample with the same time and device. The device and label
    // inserts are ignored when the row exists, so the SELECT after each one finds the id either
    // way.
    const bool ok =
        m_sql->insert.prepare(m_db, QStringLiteral("INSERT OR REPLACE INTO sample(%1) VALUES(%2)")
                                        .arg(columnList(), marks))
        && m_sql->device.prepare(m_db, QStringLiteral("INSERT OR IGNORE INTO device(address, model, serial,"
                                                      " version, factory) VALUES(?,?,?,?,?)"))
        && m_sql->findDevice.prepare(m_db, QStringLiteral("SELECT id FROM device WHERE address=? AND model=?"
                                                          " AND serial=? AND version=? AND factory=?"))
        && m_sql->label.prepare(m_db, QStringLiteral("INSERT OR IGNORE INTO label(text) VALUES(?)"))
        && m_sql->findLabel.prepare(m_db, QStringLiteral("SELECT id FROM label WHERE text=?"));
    if (!ok)
        m_error = lastError(m_db);
    return ok;
}

void HistoryStore::close()
{
    // Flushing needs an open file; a closed store has nothing to write.
    if (m_open)
        flush();
    m_batchTimer.stop();
    delete m_sql;
    m_sql = nullptr;
    // Row ids belong to the file just closed. m_identities is kept, so a reopened file still knows
    // who answered.
    m_deviceIds.clear();
    m_labelIds.clear();
    sqlite3_close_v2(m_db);   // goes once the last statement is finalized
    m_db = nullptr;
    m_open = false;
}

void HistoryStore::setBatchLimits(int samples, int ms)
{
    // At least 1, so a batch is never empty. A zero delay fires the timer at the next turn of the
    // event loop.
    m_batchSamples = qMax(1, samples);
    m_batchMs = qMax(0, ms);
}

void HistoryStore::setRetentionDays(int days)
{
    m_retentionDays = qMax(0, days);
    // Clearing the last prune time lets the next pruneByRetention() run at once instead of waiting
    // out the hour.
    m_lastPruneMs = 0;
    if (m_open)
        pruneByRetention();
}

void HistoryStore::applySettings(const RecordConfig &record)
{
    EnergyRules rules = m_energy.rules();
    // Seconds become rounded milliseconds, so 90.5 s gives 90500 ms; the other rules are kept as
    // they are.
    rules.maxGapMs = qRound64(record.energyMaxGapSeconds * 1000);
    setEnergyRules(rules);
    setRetentionDays(record.retentionDays);
}

void HistoryStore::pruneByRetention()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Retention 0 keeps everything, and runs closer than PruneIntervalMs (one hour) apart are
    // skipped.
    if (m_retentionDays <= 0 || now - m_lastPruneMs < PruneIntervalMs)
        return;
    m_lastPruneMs = now;
    // The cast comes before the product: 30 days are 2,592,000,000 ms, more than an int holds. The
    // cutoff is then now minus that.
    prune(now - qint64(m_retentionDays) * 86400 * 1000);
}

qint64 HistoryStore::prune(qint64 beforeMs)
{
    if (!m_open)
        return -1;
    // Runs outside any batch transaction, in SQLite's autocommit.
    SqliteStatement q(m_db, QStringLiteral("DELETE FROM sample WHERE time < ?"));
    q.bind(1, beforeMs);
    if (!q.isValid() || !q.run()) {
        fail(tr("History file %1: pruning failed: %2").arg(m_path, lastError(m_db)));
        return -1;
    }
    // Read right after the sample DELETE, before the alarm DELETE replaces the count. The return
    // value covers samples only.
    const qint64 samples = sqlite3_changes(m_db);
    // Alarms go once cleared that long ago; a raised one stays, however old.
    SqliteStatement alarms(m_db, QStringLiteral("DELETE FROM alarm_log WHERE cleared < ?"));
    alarms.bind(1, beforeMs);
    if (!alarms.isValid() || !alarms.run()) {
        fail(tr("History file %1: pruning failed: %2").arg(m_path, lastError(m_db)));
        return -1;
    }
    return samples;
}

void HistoryStore::setIdentity(const DeviceIdentity &identity)
{
    // Samples gathered so far belong to whoever answered before.
    flush();
    const auto known = m_identities.constFind(identity.address);
    // Only a different model or serial number breaks the energy chain, so no energy is counted
    // across a swap of controllers. A new version or factory text alone does not break it.
    if (known != m_identities.constEnd()
        && (known->model != identity.model || known->serialNumber != identity.serialNumber))
        m_energy.breakChain(identity.address);
    m_identities.insert(identity.address, identity);
    // The next flush looks up or inserts a device row for the new identity.
    m_deviceIds.remove(identity.address);
}

void HistoryStore::append(const LiveSample &sample)
{
    if (!m_open) {
        // A closed store only counts samples as lost.
        ++m_lost;
        return;
    }
    // The energy book takes every reading, even one that is later dropped from the queue.
    m_energy.add(sample);
    if (m_pending.size() >= MaxPendingSamples) {
        m_pending.removeFirst();
        ++m_lost;
        // The post-increment is 0 only for the first drop of a spell, so the warning comes once
        // until writeRecovered() resets the count.
        if (m_droppedInSpell++ == 0)
            emit errorOccurred(tr("History file %1: %2 readings wait to be written, as many as are "
                                  "held; the oldest are dropped from now on")
                                   .arg(m_path)
                                   .arg(MaxPendingSamples));
    }
    m_pending.append(sample);
    // While the store is failing, samples never trigger an immediate flush; the retry timer does.
    // With defaults, the first sample starts a 5 s timer and the 50th flushes at once.
    if (m_pending.size() >= m_batchSamples && !m_failing)
        flush();
    else if (!m_batchTimer.isActive())
        m_batchTimer.start(m_batchMs);
}

int HistoryStore::deviceId(int address)
{
    const auto cached = m_deviceIds.constFind(address);
    if (cached != m_deviceIds.constEnd())
        return *cached;
    // An address never passed to setIdentity() is recorded with the fields of a default
    // DeviceIdentity.
    const DeviceIdentity identity = m_identities.value(address);
    const QString fields[] = {identity.model, identity.serialNumber, identity.version, identity.factoryInfo};
    // Both statements get the same five values: the insert adds the device row when it is new, and
    // the select reads its id.
    for (SqliteStatement *q : {&m_sql->device, &m_sql->findDevice}) {
        q->bind(1, address);
        for (int i = 0; i < 4; ++i)
            q->bind(2 + i, fields[i]);
    }
    if (!m_sql->device.run())
        return -1;
    const int id = m_sql->findDevice.step() == SQLITE_ROW ? m_sql->findDevice.integer(0) : -1;
    // Resetting releases the select so it can be bound again for the next address.
    m_sql->findDevice.reset();
    if (id >= 0)
        m_deviceIds.insert(address, id);
    return id;
}

// Stage and PV-state texts are stored once in the label table, and samples hold their ids; same
// insert-then-find pattern as deviceId().
int HistoryStore::labelId(const QString &text)
{
    const auto cached = m_labelIds.constFind(text);
    if (cached != m_labelIds.constEnd())
        return *cached;
    m_sql->label.bind(1, text);
    m_sql->findLabel.bind(1, text);
    if (!m_sql->label.run())
        return -1;
    const int id = m_sql->findLabel.step() == SQLITE_ROW ? m_sql->findLabel.integer(0) : -1;
    m_sql->findLabel.reset();
    if (id >= 0)
        m_labelIds.insert(text, id);
    return id;
}

bool HistoryStore::flush()
{
    // A flush from the size limit makes the pending timeout moot.
    m_batchTimer.stop();
    // With nothing to write, the result is true when open and false when closed.
    if ((m_pending.isEmpty() && m_energy.isEmpty()) || !m_open)
        return m_open;
    // Taken before the transaction, so the deltas written and the ones reported by tellEnergy()
    // are the same.
    const QVector<DayEnergyDelta> days = m_energy.pending();
    QString why;
    if (execSql(m_db, QStringLiteral("BEGIN"), &why)) {
        SqliteStatement &q = m_sql->insert;
        for (const LiveSample &s : qAsConst(m_pending)) {
            const int device = deviceId(s.address);
            // Each lookup runs only if the previous one succeeded, so a -1 reaches pvState and a
            // single check covers all three.
            const int stage = device < 0 ? -1 : labelId(s.chargeStageText);
            const int pvState = stage < 0 ? -1 : labelId(s.pvStateText);
            if (pvState < 0) {
                why = lastError(m_db);
                break;
            }
            q.bind(1, s.timeMs);
            q.bind(2, device);
            q.bind(3, s.utcOffsetSeconds);
            // Value v goes to parameter 4 + v; the first live value is parameter 4, the fourth
            // column.
            for (int v = 0; v < LiveValueCount; ++v)
                q.bind(1 + FirstValueColumn + v, s.counts[v]);
            // Widened so the whole unsigned 32-bit word is stored as a non-negative integer.
            q.bind(1 + StatusColumn, qint64(s.statusWord));
            q.bind(2 + StatusColumn, stage);
            q.bind(3 + StatusColumn, pvState);
            if (!q.run()) {
                why = lastError(m_db);
                break;
            }
        }
        // Day deltas are written only when every sample went in, keeping samples and energy in the
        // same commit.
        if (why.isEmpty())
            DayEnergy::write(m_db, days, &why);
        if (why.isEmpty())
            execSql(m_db, QStringLiteral("COMMIT"), &why);
        if (!why.isEmpty()) {
            execSql(m_db, QStringLiteral("ROLLBACK"), nullptr);
            // Ids handed out inside the rolled-back transaction are gone.
            m_deviceIds.clear();
            m_labelIds.clear();
        }
    }
    // The pending samples and energy deltas are kept, so the next try writes all of them again.
    if (!why.isEmpty()) {
        fail(tr("History file %1 cannot be written: %2").arg(m_path, why));
        // Retries at least a second apart, even when m_batchMs is 0.
        m_batchTimer.start(qMax(m_batchMs, 1000));   // try again later, not at every sample
        return false;
    }
    m_pending.clear();
    m_energy.clearPending();
    // The first successful flush after a failure ends the spell and reports how many readings it
    // dropped.
    if (m_failing) {
        m_failing = false;
        m_error.clear();
        const qint64 dropped = m_droppedInSpell;
        m_droppedInSpell = 0;
        emit writeRecovered(dropped);
    }
    // Pruning runs after the commit, in its own statements.
    pruneByRetention();
    // Reported only after the commit, so listeners read totals that are already in the file.
    tellEnergy(days);
    return true;
}

void HistoryStore::tellEnergy(const QVector<DayEnergyDelta> &days)
{
    int address = -1;
    // Deltas of one address lie next to each other, so addresses 1, 1, 2 give two signals; each
    // one carries the totals of that address's last counted day, taken as a Julian day number.
    for (const DayEnergyDelta &d : days) {
        if (d.address == address)
            continue;   // a device's days come together
        address = d.address;
        EnergyTotals totals;
        if (energyTotals(address, QDate::fromJulianDay(m_energy.lastDay(address)), &totals))
            emit energyCommitted(totals);
    }
}

bool HistoryStore::energyTotals(int address, const QDate &day, EnergyTotals *out)
{
    // False when closed, without touching DayEnergy.
    return m_open && DayEnergy::totals(m_db, address, day, out);
}

void HistoryStore::fail(const QString &text)
{
    // The signal goes out when a spell begins or its message changes; three failed flushes with
    // the same text give one signal.
    const bool first = !m_failing || m_error != text;
    m_failing = true;
    m_error = text;
    if (first)
        emit errorOccurred(text);
}

bool HistoryStore::selectRange(SqliteStatement &q, const QString &columns, qint64 fromMs, qint64 toMs,
                               int address)
{
    QString sql = QStringLiteral("SELECT %1 FROM sample WHERE time BETWEEN ? AND ?").arg(columns);
    // One address can have several device rows, one per identity, so the filter matches all of
    // them.
    if (address >= 0)
        sql += QStringLiteral(" AND device IN (SELECT id FROM device WHERE address=?)");
    // BETWEEN includes both ends; the order follows the table's primary key.
    sql += QStringLiteral(" ORDER BY time, device");
    if (!q.prepare(m_db, sql))
        return false;
    q.bind(1, fromMs);
    q.bind(2, toMs);
    if (address >= 0)
        q.bind(3, address);
    return true;
}

bool HistoryStore::forEachInRange(qint64 fromMs, qint64 toMs,
                                  const std::function<bool(const LiveSample &)> &visit, int address)
{
    if (!m_open)
        return false;
    // Both tables are read whole once, so each row maps ids back to addresses and texts without
    // further queries.
    QHash<int, int> addresses;
    QHash<int, QString> labels;
    {
        SqliteStatement devices(m_db, QStringLiteral("SELECT id, address FROM device"));
        SqliteStatement texts(m_db, QStringLiteral("SELECT id, text FROM label"));
        if (!devices.isValid() || !texts.isValid())
            return false;
        int rc;
        while ((rc = devices.step()) == SQLITE_ROW)
            addresses.insert(devices.integer(0), devices.integer(1));
        if (rc != SQLITE_DONE)
            return false;
        while ((rc = texts.step()) == SQLITE_ROW)
            labels.insert(texts.integer(0), texts.text(1));
        if (rc != SQLITE_DONE)
            return false;
    }
    SqliteStatement q;
    if (!selectRange(q, columnList(), fromMs, toMs, address))
        return false;
    LiveSample s;
    int device = -1, stage = -1, pvState = -1;
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
        s.timeMs = q.int64(0);
        const int d = q.integer(1);
        // Looks up only when the id differs from the previous row's; -1 at the start forces the
        // first lookup. An unknown id gives 0 or an empty text.
        if (d != device)
            s.address = addresses.value(device = d);
        s.utcOffsetSeconds = q.integer(2);
        for (int v = 0; v < LiveValueCount; ++v)
            s.counts[v] = q.int64(FirstValueColumn + v);
        s.statusWord = quint32(q.int64(StatusColumn));
        const int st = q.integer(StatusColumn + 1);
        if (st != stage)
            s.chargeStageText = labels.value(stage = st);
        const int pv = q.integer(StatusColumn + 2);
        if (pv != pvState)
            s.pvStateText = labels.value(pvState = pv);
        // Stopping early counts as success.
        if (!visit(s))
            return true;
    }
    // Any end other than SQLITE_DONE is a read error.
    return rc == SQLITE_DONE;
}

bool HistoryStore::forEachValueInRange(qint64 fromMs, qint64 toMs, int address,
                                       const QVector<LiveValue> &values,
                                       const std::function<bool(const LiveSample &)> &visit)
{
    if (!m_open)
        return false;
    QString columns = QStringLiteral("time");
    for (LiveValue v : values)
        columns += QStringLiteral(", ") + QLatin1String(liveFields[v].key);
    SqliteStatement q;
    if (!selectRange(q, columns, fromMs, toMs, address))
        return false;
    LiveSample s;
    // Every row carries the address asked for, so with -1 rows of all devices carry -1.
    s.address = address;
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
        s.timeMs = q.int64(0);
        for (int i = 0; i < values.size(); ++i)
            s.counts[values[i]] = q.int64(1 + i);
        if (!visit(s))
            return true;
    }
    return rc == SQLITE_DONE;
}

QVector<LiveSample> HistoryStore::readRange(qint64 fromMs, qint64 toMs, int address)
{
    QVector<LiveSample> rows;
    // The result of forEachInRange is not checked, so a read error ends the list at the rows
    // gathered so far.
    forEachInRange(fromMs, toMs, [&rows](const LiveSample &s) {
        rows.append(s);
        return true;
    }, address);
    return rows;
}

qint64 HistoryStore::countRange(qint64 fromMs, qint64 toMs, int address)
{
    if (!m_open)
        return 0;
    QString sql = QStringLiteral("SELECT count(*) FROM sample WHERE time BETWEEN ? AND ?");
    if (address >= 0)
        sql += QStringLiteral(" AND device IN (SELECT id FROM device WHERE address=?)");
    SqliteStatement q(m_db, sql);
    q.bind(1, fromMs);
    q.bind(2, toMs);
    if (address >= 0)
        q.bind(3, address);
    // 0 both when the store is closed and when the query fails.
    return q.isValid() && q.step() == SQLITE_ROW ? q.int64(0) : 0;
}

bool HistoryStore::span(qint64 *firstMs, qint64 *lastMs)
{
    if (!m_open)
        return false;
    SqliteStatement q(m_db, QStringLiteral("SELECT min(time), max(time) FROM sample"));
    // min() of an empty table is NULL, which ends in false.
    if (!q.isValid() || q.step() != SQLITE_ROW || q.isNull(0))
        return false;
    *firstMs = q.int64(0);
    *lastMs = q.int64(1);
    return true;
}

DeviceIdentity HistoryStore::identityAt(int address)
{
    DeviceIdentity identity;
    identity.address = address;
    if (!m_open)
        return identity;
    // The device row with the highest id, the one inserted last; without one, the identity keeps
    // only its address.
    SqliteStatement q(m_db, QStringLiteral("SELECT model, serial, version, factory FROM device WHERE address=?"
                                           " ORDER BY id DESC LIMIT 1"));
    q.bind(1, address);
    if (q.isValid() && q.step() == SQLITE_ROW) {
        identity.model = q.text(0);
        identity.serialNumber = q.text(1);
        identity.version = q.text(2);
        identity.factoryInfo = q.text(3);
    }
    return identity;
}

HistoryStore::Read HistoryStore::deliveredUpTo(int address, qint64 *timeMs)
{
    if (!m_open)
        return Read::Failed;
    SqliteStatement q(m_db, QStringLiteral("SELECT time FROM delivery WHERE address=?"));
    if (!q.isValid())
        return Read::Failed;
    q.bind(1, address);
    // A missing row is Absent and a failed step is Failed, so callers can tell a mark never set
    // from a file they could not read.
    switch (q.step()) {
    case SQLITE_ROW:
        *timeMs = q.int64(0);
        return Read::Found;
    case SQLITE_DONE:
        return Read::Absent;
    default:
        return Read::Failed;
    }
}

bool HistoryStore::setDeliveredUpTo(int address, qint64 timeMs)
{
    if (!m_open)
        return false;
    // address is the key, so each address keeps one mark and a new one replaces it. It is written
    // on its own, outside the sample batches.
    SqliteStatement q(m_db, QStringLiteral("INSERT OR REPLACE INTO delivery(address, time) VALUES(?,?)"));
    q.bind(1, address);
    q.bind(2, timeMs);
    return q.isValid() && q.run();
}

bool HistoryStore::execute(const QString &sql, QString *why)
{
    if (!m_open) {
        if (why)
            *why = tr("not open");
        return false;
    }
    return execSql(m_db, sql, why);
}

qint64 HistoryStore::queryInteger(const QString &sql, bool *ok)
{
    // A closed store passes no connection, so the statement is invalid and *ok is false.
    SqliteStatement q(m_open ? m_db : nullptr, sql);
    const bool row = q.isValid() && q.step() == SQLITE_ROW;
    if (ok)
        *ok = row;
    // Only the first column of the first row is read; no row gives 0.
    return row ? q.int64(0) : 0;
}

QString HistoryStore::queryText(const QString &sql, bool *ok)
{
    SqliteStatement q(m_open ? m_db : nullptr, sql);
    const bool row = q.isValid() && q.step() == SQLITE_ROW;
    if (ok)
        *ok = row;
    // No row gives an empty string, with *ok false.
    return row ? q.text(0) : QString();
}
