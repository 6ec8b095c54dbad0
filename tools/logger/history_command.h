#ifndef HISTORY_COMMAND_H
#define HISTORY_COMMAND_H

#include <QCommandLineParser>
#include <QStringList>

class HistoryStore;

// What the subcommands that read the history share: their name in messages,
// --help, and finding the history file through --config or --db as the logger does.
class HistoryCommand
{
public:
    HistoryCommand(const QString &name, const QString &description);

    // Parses "solar-logger NAME ..." with the command's own options besides the
    // shared ones. Returns -1 to go on, else the exit code (help shown: 0, bad
    // arguments: 2).
    int parse(const QStringList &arguments, const QList<QCommandLineOption> &options);
    // The history file; returns -1 with *path set, else the exit code after a message.
    int historyPath(QString *path) const;
    int fail(const QString &message, int code) const;
    // Before store.open(): the energy rules of config.ini, for an older file
    // counted again on open, and its progress line on stderr.
    void prepareStore(HistoryStore &store) const;

    QCommandLineParser parser;

private:
    QString name;
    QCommandLineOption help;
    QCommandLineOption config;
    QCommandLineOption db;
};

// The progress line of a history file being brought to the current schema,
// on stderr: "\rsolar-logger: counting ... 42 %", the line ended at 100.
void sayMigrationProgress(int percent);

#endif
