/*
 * Gives the subcommands that read the history one shared front end. parse() drops the subcommand
 * word, answers --help itself and rejects stray arguments. historyPath() then finds the file from
 * --db or from the settings file named by --config. prepareStore() hands that settings file's
 * energy rules and a progress printer to a HistoryStore before it opens. Each int-returning step
 * gives -1 to go on, or an exit code once its message is on stderr.
 */
#include "history_command.h"

#include <QFileInfo>
#include <QTextStream>

#include "config_file.h"
#include "history_store.h"

HistoryCommand::HistoryCommand(const QString &name, const QString &description)
    : name(name),
      help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")),
      config(QStringLiteral("config"),
             QStringLiteral("Settings file naming the history in [record] database "
                            "(default: config.ini in the working directory)."),
             QStringLiteral("file")),
      db(QStringLiteral("db"),
         QStringLiteral("History file (default: as the logger finds it, else %1).")
             .arg(HistoryStore::defaultPath()),
         QStringLiteral("file"))
{
    parser.setApplicationDescription(description);
}

int HistoryCommand::fail(const QString &message, int code) const
{
    QTextStream(stderr) << "solar-logger " << name << ": " << message << '\n';
    return code;
}

int HistoryCommand::parse(const QStringList &arguments, const QList<QCommandLineOption> &options)
{
    parser.addOption(help);
    parser.addOptions(options);
    parser.addOptions({config, db});
    QStringList rest = arguments;
    // Index 1 is the subcommand word after the program name, so "solar-logger report --days 7" is
    // parsed as "solar-logger --days 7". Left in, it would be rejected below as an unexpected
    // argument.
    rest.removeAt(1);   // the command's name
    if (!parser.parse(rest))
        return fail(parser.errorText() + QStringLiteral("\nTry solar-logger %1 --help.").arg(name), 2);
    if (parser.isSet(help)) {
        // Puts the command's name before [options] in the usage line, so the help shows how to
        // call this subcommand.
        QTextStream(stdout) << parser.helpText().replace(QLatin1String("[options]"),
                                                         name + QLatin1String(" [options]"));
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first()), 2);
    return -1;
}

void HistoryCommand::prepareStore(HistoryStore &store) const
{
    const QString configPath = parser.isSet(config) ? parser.value(config) : ConfigFile::defaultPath();
    EnergyRules rules;
    // Seconds from the file become milliseconds, rounded: 90.5 s gives 90500 ms.
    rules.maxGapMs = qRound64(readRecordConfig(ConfigFile(configPath), true).energyMaxGapSeconds * 1000);
    store.setEnergyRules(rules);
    QObject::connect(&store, &HistoryStore::migrationProgress, &sayMigrationProgress);
}

int HistoryCommand::historyPath(QString *path) const
{
    *path = parser.value(db);
    if (path->isEmpty()) {
        const QString configPath = QFileInfo(parser.isSet(config) ? parser.value(config)
                                                                  : ConfigFile::defaultPath())
                                       .absoluteFilePath();
        // Only an explicitly given --config that is not a file is an error; the default path goes
        // on to readRecordConfig either way.
        if (parser.isSet(config) && !QFileInfo(configPath).isFile())
            return fail(QStringLiteral("%1: no such file").arg(configPath), 2);
        *path = ::historyPath(readRecordConfig(ConfigFile(configPath), true), configPath);
    }
    // Opening would create an empty history; a wrong path is better told.
    if (!QFileInfo(*path).isFile())
        return fail(QStringLiteral("no history at %1").arg(*path), 1);
    return -1;
}

void sayMigrationProgress(int percent)
{
    // The "\r" returns to the start of the line, so each percent overwrites the one before. The
    // flush shows it at once, and the newline at 100 leaves the last figure standing.
    QTextStream(stderr) << "\rsolar-logger: counting the energy of the recorded days again: " << percent
                        << " %" << (percent >= 100 ? "\n" : "") << Qt::flush;
}
