/*
 * Writes the stored samples of a time range, of one address or all, as CSV, and parses the
 * ISO-style times that bound such a range. exportCsv() flushes what the store has gathered, counts
 * the range for progress, and streams rows from forEachInRange() into a buffer. The buffer is
 * written out in chunks to a QSaveFile. The file is committed only when reading, every write and
 * the progress callback all went through; otherwise the target is left as it was. The callback
 * cancels the export by returning false.
 */
#include "csv_export.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimeZone>

#include "history_store.h"

namespace {

// Progress is reported after every 4096th row, so at rows 4096, 8192, and so on.
constexpr qint64 ProgressEvery = 4096;
// The buffer goes to the file once it holds 65536 bytes or more; the extra 1024 bytes reserved
// leave room for the row that crosses that mark.
constexpr int WriteChunk = 1 << 16;

// The export's messages, under a context of their own in the catalogues.
struct CsvExport
{
    Q_DECLARE_TR_FUNCTIONS(CsvExport)
};

} // namespace

CsvExportResult exportCsv(HistoryStore &store, qint64 fromMs, qint64 toMs, const QString &path,
                          const ExportProgress &progress, int address)
{
    CsvExportResult result;
    if (!store.isOpen()) {
        result.error = CsvExport::tr("No history is open");
        return result;
    }
    store.flush();   // what is gathered belongs to the range too
    // This count only feeds the progress callback as its total. It is taken after the flush, so
    // just-gathered samples count too.
    const qint64 total = store.countRange(fromMs, toMs, address);
    // QSaveFile: an interrupted export never leaves a truncated file behind.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = CsvExport::tr("%1 cannot be written: %2").arg(path, file.errorString());
        return result;
    }
    QByteArray buffer;
    buffer.reserve(WriteChunk + 1024);
    appendLiveSampleCsvHeader(buffer);
    buffer.append('\n');
    bool cancelled = false;
    bool writeFailed = false;
    const bool read = store.forEachInRange(fromMs, toMs, [&](const LiveSample &s) {
        appendLiveSampleCsvRow(buffer, s);
        buffer.append('\n');
        ++result.rows;
        if (buffer.size() >= WriteChunk) {
            if (file.write(buffer) != buffer.size()) {
                writeFailed = true;
                return false;
            }
            buffer.clear();
        }
        // Returning false from the callback stops the scan and marks the export cancelled; the
        // file is discarded below.
        if (progress && result.rows % ProgressEvery == 0 && !progress(result.rows, total)) {
            cancelled = true;
            return false;
        }
        return true;
    }, address);
    // The last, partly filled buffer is written only when neither a write failure nor a
    // cancellation stopped the scan.
    if (!writeFailed && !cancelled && file.write(buffer) != buffer.size())
        writeFailed = true;
    // Cancellation is checked before the read result, so a stop requested through the callback is
    // always reported as a cancellation.
    if (cancelled) {
        file.cancelWriting();
        result.error = CsvExport::tr("Export cancelled");
        return result;
    }
    if (!read) {
        file.cancelWriting();
        result.error = CsvExport::tr("History file %1 cannot be read").arg(store.path());
        return result;
    }
    // Without a commit, QSaveFile discards what was written when it goes out of scope, so a failed
    // write leaves the target untouched.
    if (writeFailed || !file.commit()) {
        result.error = CsvExport::tr("%1 cannot be written: %2").arg(path, file.errorString());
        return result;
    }
    // This final call carries the exact row count. Its return value is ignored, because the file
    // is already committed.
    if (progress)
        progress(result.rows, total);
    result.ok = true;
    return result;
}

// Accepts a date with an optional time (hours and minutes, optionally seconds with up to three
// fraction digits) and an optional zone. Without a time the moment is local midnight, because the
// empty captures read as 0. Without a zone the time is local; Z means UTC, and a ±HH, ±HHMM or
// ±HH:MM offset gives that offset. The result is false on no match or an impossible date, time or
// offset.
bool parseIsoTime(const QString &text, qint64 *msSinceEpoch)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,3}))?)?"
        "(Z|[+-]\\d{2}(?::?\\d{2})?)?)?$"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    QString fraction = m.captured(7);
    // The fraction is right-padded to milliseconds, so ".5" becomes 500 ms and ".05" becomes 50
    // ms.
    while (!fraction.isEmpty() && fraction.size() < 3)
        fraction += QLatin1Char('0');
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                     fraction.toInt());
    if (!date.isValid() || !time.isValid())
        return false;
    const QString zone = m.captured(8);
    QDateTime dt;
    if (zone.isEmpty()) {
        dt = QDateTime(date, time, Qt::LocalTime);
    } else if (zone == QLatin1String("Z")) {
        dt = QDateTime(date, time, Qt::UTC);
    } else {
        const int sign = zone.at(0) == QLatin1Char('-') ? -1 : 1;
        // Example: "+0530" gives hours 5 and minutes 30, an offset of 19800 s; "-03" gives minutes
        // 0 and an offset of -10800 s.
        const QString digits = QString(zone.mid(1)).remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt();
        const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        if (hours > 23 || minutes > 59)
            return false;
        dt = QDateTime(date, time, Qt::OffsetFromUTC, sign * (hours * 3600 + minutes * 60));
    }
    if (!dt.isValid())
        return false;
    *msSinceEpoch = dt.toMSecsSinceEpoch();
    return true;
}
