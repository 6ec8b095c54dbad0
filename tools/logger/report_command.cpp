/*
 * Implements the report subcommand. It reads the options, works out a day range, opens the history
 * and prints the energy periods from DayEnergy::read as a table, as CSV or as one JSON object per
 * line. The columns table and cells() feed all three writers. A column's position must therefore
 * match across columns, cells and the JSON keys.
 */
#include "report_command.h"

#include <QTextStream>

#include "day_energy.h"
#include "history_command.h"
#include "history_store.h"

namespace {

struct Column
{
    const char *title;
    int width;   // negative: left aligned
};

// period, address, generated kWh, consumed kWh, coverage %, lowest V, highest V
const Column columns[] = {{"period", -10}, {"address", 7}, {"generated kWh", 13}, {"consumed kWh", 12},
                          {"coverage %", 10}, {"lowest V", 8}, {"highest V", 9}};

// Fixed-point text with the given number of decimals; for example 1.23456 with 3 decimals gives
// "1.235".
QString number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// The cells of a period, in the columns' order; volts empty when no reading had any.
QStringList cells(const EnergyPeriod &p)
{
    // Coverage is a fraction scaled to percent with one decimal, so 0.9234 becomes "92.3".
    return {p.period,
            QString::number(p.address),
            number(p.generatedKwh(), 3),
            number(p.consumedKwh(), 3),
            number(p.coverage() * 100, 1),
            p.hasVoltage ? number(p.lowestV, 2) : QString(),
            p.hasVoltage ? number(p.highestV, 2) : QString()};
}

// Pads each cell to its column's width. QString::arg left-aligns when the width is negative, so
// the period reads left and the numbers right. Missing volts print as "-".
void writeTable(QTextStream &out, const QVector<EnergyPeriod> &periods)
{
    QStringList line;
    for (const Column &c : columns)
        line << QStringLiteral("%1").arg(QLatin1String(c.title), c.width);
    out << line.join(QStringLiteral("  ")) << '\n';
    for (const EnergyPeriod &p : periods) {
        const QStringList values = cells(p);
        line.clear();
        for (int i = 0; i < values.size(); ++i)
            line << QStringLiteral("%1").arg(values[i].isEmpty() ? QStringLiteral("-") : values[i],
                                             columns[i].width);
        out << line.join(QStringLiteral("  ")) << '\n';
    }
    // An empty range still prints the header, followed by this note.
    if (periods.isEmpty())
        out << "(no readings in these days)\n";
}

// A header row of column titles, then one row per period; empty volts become empty fields.
void writeCsv(QTextStream &out, const QVector<EnergyPeriod> &periods)
{
    QStringList titles;
    for (const Column &c : columns)
        titles << QLatin1String(c.title);
    out << titles.join(QLatin1Char(',')) << '\n';
    for (const EnergyPeriod &p : periods)
        out << cells(p).join(QLatin1Char(',')) << '\n';
}

// One JSON object a line, as the logger writes its readings; coverage in percent.
void writeJson(QTextStream &out, const QVector<EnergyPeriod> &periods)
{
    // The keys must stay in the order of cells().
    static const char *const keys[] = {"period", "address", "generated_kwh", "consumed_kwh",
                                       "coverage", "lowest_v", "highest_v"};
    for (const EnergyPeriod &p : periods) {
        const QStringList values = cells(p);
        out << '{';
        for (int i = 0; i < values.size(); ++i) {
            out << (i ? "," : "") << '"' << keys[i] << "\":";
            // Only the period is text and needs quotes. The other cells are numbers, and an empty
            // voltage becomes null.
            if (i == 0)
                out << '"' << values[i] << '"';
            else
                out << (values[i].isEmpty() ? QStringLiteral("null") : values[i]);
        }
        out << "}\n";
    }
}

// Parses the text in ISO mode; the ten-character check keeps only the full YYYY-MM-DD form.
bool parseDate(const QString &text, QDate *date)
{
    *date = QDate::fromString(text, Qt::ISODate);
    return date->isValid() && text.size() == 10;
}

} // namespace

bool isReportCommand(const QStringList &arguments)
{
    // Argument 0 is the program, so the subcommand sits at index 1.
    return arguments.size() > 1 && arguments.at(1) == QLatin1String("report");
}

int runReportCommand(const QStringList &arguments)
{
    HistoryCommand command(QStringLiteral("report"), QStringLiteral(
        "Prints what each controller generated (PV) and consumed (load) in kWh per day,\n"
        "month or year, integrated from the recorded power readings, with the share of\n"
        "the period the readings covered and the lowest and highest battery voltage.\n"
        "Without --days or --from: the last 30 days, 12 months or 10 years."));
    const QCommandLineParser &parser = command.parser;
    const QCommandLineOption by(QStringLiteral("by"), QStringLiteral("day (default), month or year."),
                                QStringLiteral("period"), QStringLiteral("day"));
    const QCommandLineOption days(QStringLiteral("days"), QStringLiteral("The last N days, today included."),
                                  QStringLiteral("n"));
    const QCommandLineOption from(QStringLiteral("from"), QStringLiteral("First day (YYYY-MM-DD)."),
                                  QStringLiteral("date"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("Last day (YYYY-MM-DD; default today)."),
                                QStringLiteral("date"));
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral("table (default), csv or json (one line a period)."),
                                    QStringLiteral("format"), QStringLiteral("table"));
    const QCommandLineOption address(QStringLiteral("address"),
                                     QStringLiteral("Only the controller at this bus address."),
                                     QStringLiteral("n"));
    // A code of zero or more means parsing finished the run and is the exit status; a negative
    // code lets the report go on.
    if (const int code = command.parse(arguments, {by, days, from, to, format, address}); code >= 0)
        return code;

    EnergyGrouping grouping = EnergyGrouping::Day;
    const QString period = parser.value(by);
    if (period == QLatin1String("month"))
        grouping = EnergyGrouping::Month;
    else if (period == QLatin1String("year"))
        grouping = EnergyGrouping::Year;
    else if (period != QLatin1String("day"))
        return command.fail(QStringLiteral("--by \"%1\" is not day, month or year").arg(period), 2);

    const QDate today = QDate::currentDate();
    QDate first, last = today;
    bool ok = false;
    // --days counts back from the last day, so combining it with --from or --to is refused before
    // either date is read.
    if (parser.isSet(days) && (parser.isSet(from) || parser.isSet(to)))
        return command.fail(QStringLiteral("--days and --from/--to: give one or the other"), 2);
    if (parser.isSet(to) && !parseDate(parser.value(to), &last))
        return command.fail(QStringLiteral("--to \"%1\" is not a date (YYYY-MM-DD)").arg(parser.value(to)), 2);
    if (parser.isSet(from)) {
        if (!parseDate(parser.value(from), &first))
            return command.fail(QStringLiteral("--from \"%1\" is not a date (YYYY-MM-DD)").arg(parser.value(from)), 2);
        if (first > last)
            return command.fail(QStringLiteral("--from %1 is after --to %2")
                                    .arg(first.toString(Qt::ISODate), last.toString(Qt::ISODate)), 2);
    } else if (parser.isSet(days)) {
        const int dayCount = parser.value(days).toInt(&ok);
        if (!ok || dayCount < 1 || dayCount > 36600)
            return command.fail(QStringLiteral("--days \"%1\" is not a number of days from 1 to 36600")
                                    .arg(parser.value(days)), 2);
        // N days ending on last include last itself: --days 1 is that day only, and --days 7 is
        // that day and the six before it.
        first = last.addDays(1 - dayCount);
    } else if (grouping == EnergyGrouping::Day) {
        // The default ranges end on --to or today: 30 days, 12 months starting on the first of the
        // month eleven months back, or 10 whole years starting on January 1 nine years back.
        first = last.addDays(-29);
    } else if (grouping == EnergyGrouping::Month) {
        first = QDate(last.year(), last.month(), 1).addMonths(-11);
    } else {
        first = QDate(last.year() - 9, 1, 1);
    }
    const QString style = parser.value(format);
    if (style != QLatin1String("table") && style != QLatin1String("csv") && style != QLatin1String("json"))
        return command.fail(QStringLiteral("--format \"%1\" is not table, csv or json").arg(style), 2);
    // -1 stands for no --address given.
    int only = -1;
    if (parser.isSet(address)) {
        only = parser.value(address).toInt(&ok);
        if (!ok || only < 0 || only > 255)
            return command.fail(QStringLiteral("--address \"%1\" is not a bus address (0 to 255)")
                            .arg(parser.value(address)), 2);
    }

    QString path;
    if (const int code = command.historyPath(&path); code >= 0)
        return code;
    HistoryStore store;
    command.prepareStore(store);
    // A history that cannot be opened exits with 1, unlike the usage errors, which exit with 2.
    if (!store.open(path))
        return command.fail(store.errorString(), 1);

    const QVector<EnergyPeriod> list = DayEnergy::read(store, grouping, first, last, only);
    QTextStream out(stdout);
    if (style == QLatin1String("csv"))
        writeCsv(out, list);
    else if (style == QLatin1String("json"))
        writeJson(out, list);
    else
        writeTable(out, list);
    out.flush();
    // Exit 1 when writing to stdout failed.
    return out.status() == QTextStream::Ok ? 0 : 1;
}
