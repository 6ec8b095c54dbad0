/*
 * Sets up the logger's history file and MQTT output around a Recorder. start() opens the store
 * when recording is on and gives it to the recorder. With MQTT enabled it also starts the
 * publisher and, when recording, a HistoryDelivery built from the store and the publisher. Store
 * errors, write recoveries and broker link changes are reported on stderr. finish() flushes the
 * store at the end and reports how many samples could not be recorded.
 */
#include "logger_recording.h"

#include <QFileInfo>
#include <QTextStream>

#include "config_file.h"
#include "history_command.h"
#include "link_config.h"
#include "logger_options.h"
#include "recorder.h"

namespace {

void say(const QString &line)
{
    QTextStream(stderr) << "solar-logger: " << line << '\n';
}

} // namespace

LoggerRecording::LoggerRecording()
{
    // Store errors are reported but never stop the logger; the store as context object ties each
    // connection to its lifetime.
    QObject::connect(&store, &HistoryStore::errorOccurred, &store, [](const QString &text) {
        say(text + QStringLiteral("; polling goes on"));
    });
    QObject::connect(&store, &HistoryStore::writeRecovered, &store, [this](qint64 dropped) {
        QString text = QStringLiteral("history file %1 takes writes again").arg(store.path());
        if (dropped > 0)
            text += QStringLiteral("; %1 readings were dropped, the oldest, past the %2 held")
                        .arg(dropped)
                        .arg(HistoryStore::MaxPendingSamples);
        say(text);
    });
    // Each change of the broker link, once, in the publisher's words.
    QObject::connect(&publisher, &MqttPublisher::linkChanged, &publisher,
                     [](const MqttLinkStatus &status) { say(status.text); });
}

LoggerRecording::~LoggerRecording()
{
    // "offline" and a clean disconnect, without a word on stderr at the end.
    delivery.reset();
    QObject::disconnect(&publisher, nullptr, nullptr, nullptr);
    publisher.stop();
}

bool LoggerRecording::openStore(const LoggerOptions &options)
{
    const RecordConfig record = readRecordConfig(ConfigFile(options.configPath), true);
    // --no-record always wins, and a --db path records even when [record] enabled is false.
    if (!options.record || (options.dbPath.isEmpty() && !record.enabled))
        return false;
    recording_ = true;
    store.setRetentionDays(record.retentionDays);
    EnergyRules rules;
    rules.maxGapMs = qRound64(record.energyMaxGapSeconds * 1000);
    store.setEnergyRules(rules);
    const QString path = QFileInfo(options.dbPath.isEmpty() ? historyPath(record, options.configPath)
                                                            : options.dbPath)
                             .absoluteFilePath();
    // An older file is brought up to date first, which takes a while on a big one.
    QObject::connect(&store, &HistoryStore::migrationProgress, &sayMigrationProgress);
    // A failure is said by errorOccurred and polling goes on.
    if (store.open(path))
        say(QStringLiteral("recording to %1").arg(store.path()));
    // Returns true even when open failed, so recording_ stays set and the recorder still gets the
    // store.
    return true;
}

bool LoggerRecording::start(const LoggerOptions &options, Recorder &recorder)
{
    const ConfigFile config(options.configPath);
    if (openStore(options))
        recorder.setStore(&store);
    const MqttConfig mqtt = readMqttConfig(config);
    if (mqtt.enabled) {
        for (const QString &warning : mqtt.warnings)
            say(warning);
        // The last will names the address the link is about to poll.
        const int address = readLinkConfig(config).deviceAddress(recorder.core().deviceAddress());
        if (!publisher.start(mqtt, address)) {
            say(publisher.errorString());
            return false;
        }
        recorder.setPublisher(&publisher);
        // A delivery needs both the store and the broker, so it exists only when recording and
        // MQTT are both on.
        if (recording_) {
            delivery = std::make_unique<HistoryDelivery>(&store, &publisher);
            recorder.setDelivery(delivery.get());
        }
    }
    return true;
}

bool LoggerRecording::finish()
{
    if (!recording_)
        return true;
    // A store that never opened counts as written; the lost count alone then decides.
    const bool written = !store.isOpen() || store.flush();
    if (store.lostSamples() > 0)
        say(QStringLiteral("%1 samples could not be recorded in %2")
                .arg(store.lostSamples())
                .arg(store.path().isEmpty() ? HistoryStore::defaultPath() : store.path()));
    return written && store.lostSamples() == 0;
}
