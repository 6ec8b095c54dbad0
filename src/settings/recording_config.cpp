/*
 * Reads the [record] and [mqtt] sections into their structs, applying defaults and bounds, and
 * resolves where the history database lives. A [record] value that cannot be used keeps its
 * default and is named in fault. historyPath resolves a relative database against the folder of
 * the config file. readMqttConfig also warns when the broker password sits in a file that others
 * can read. sameConnection compares every field that needs a new broker connection.
 */
#include "recording_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "config_file.h"

RecordConfig readRecordConfig(const ConfigFile &config, bool enabledByDefault)
{
    RecordConfig record;
    record.enabled = config.boolValue(QStringLiteral("record/enabled"), enabledByDefault);
    record.database = config.value(QStringLiteral("record/database")).trimmed();
    // A negative count is clamped to 0, which keeps everything.
    record.retentionDays = qMax(0, config.intValue(QStringLiteral("record/retention_days")));
    const QString gap = config.value(QStringLiteral("record/energy_max_gap")).trimmed();
    if (!gap.isEmpty()) {
        bool ok = false;
        // Text that is not a number leaves ok false, so it lands in fault like an out-of-range
        // one.
        const double seconds = gap.toDouble(&ok);
        // Up to a day: beyond that "across a gap" means nothing any more.
        if (ok && seconds > 0 && seconds <= 86400)
            record.energyMaxGapSeconds = seconds;
        else
            record.fault = QStringLiteral("[record] energy_max_gap \"%1\" is not a number of seconds "
                                          "above 0 and up to 86400").arg(gap);
    }
    return record;
}

QString defaultHistoryPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // writableLocation may return an empty path; the usual per-user data folder is used then.
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.local/share");
    return dir + QStringLiteral("/solar-monitor/history.sqlite");
}

QString historyPath(const RecordConfig &record, const QString &configPath)
{
    if (record.database.isEmpty())
        return defaultHistoryPath();
    if (record.database.startsWith(QLatin1String("~/")))
        return QDir::homePath() + record.database.mid(1);
    // An absolute database path is returned as it is; "h.sqlite" beside /etc/solar/config.ini
    // becomes /etc/solar/h.sqlite.
    return QFileInfo(configPath).absoluteDir().absoluteFilePath(record.database);
}

bool MqttConfig::sameConnection(const MqttConfig &o) const
{
    // warnings, viaDevice and bridgeAvailability are left out of the comparison.
    return enabled == o.enabled && host == o.host && port == o.port && clientId == o.clientId
           && username == o.username && password == o.password && caFile == o.caFile
           && certFile == o.certFile && keyFile == o.keyFile && topicPrefix == o.topicPrefix
           && discoveryPrefix == o.discoveryPrefix && qos == o.qos && retain == o.retain
           && commands == o.commands;
}

MqttConfig readMqttConfig(const ConfigFile &config)
{
    MqttConfig c;
    c.enabled = config.boolValue(QStringLiteral("mqtt/enabled"), false);
    const QString host = config.value(QStringLiteral("mqtt/host")).trimmed();
    if (!host.isEmpty())
        c.host = host;
    c.caFile = config.value(QStringLiteral("mqtt/ca_file")).trimmed();
    c.certFile = config.value(QStringLiteral("mqtt/cert_file")).trimmed();
    c.keyFile = config.value(QStringLiteral("mqtt/key_file")).trimmed();
    const int port = config.intValue(QStringLiteral("mqtt/port"));
    // A missing, non-numeric or out-of-range port reads as invalid; it becomes 1883, or 8883 when
    // ca_file is set.
    c.port = port > 0 && port < 65536 ? port : (c.caFile.isEmpty() ? 1883 : 8883);
    c.clientId = config.value(QStringLiteral("mqtt/client_id")).trimmed();
    c.username = config.value(QStringLiteral("mqtt/username"));
    c.password = config.value(QStringLiteral("mqtt/password"));
    const QString prefix = config.value(QStringLiteral("mqtt/topic_prefix")).trimmed();
    if (!prefix.isEmpty())
        c.topicPrefix = prefix;
    const QString discovery = config.value(QStringLiteral("mqtt/discovery_prefix")).trimmed();
    if (!discovery.isEmpty())
        c.discoveryPrefix = discovery;
    // Clamped to the three MQTT levels: 5 becomes 2 and -1 becomes 0.
    c.qos = qBound(0, config.intValue(QStringLiteral("mqtt/qos")), 2);
    c.retain = config.boolValue(QStringLiteral("mqtt/retain"), false);
    c.commands = config.boolValue(QStringLiteral("mqtt/commands"), false);
    // Anyone who can read the file can log in as us.
    const QFileInfo file(config.path());
    // The check runs only when a password is set and the file exists, and looks at the group and
    // other read bits.
    if (!c.password.isEmpty() && file.exists()
        && (file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)))
        c.warnings.append(QCoreApplication::translate(
                              "MqttPublisher",
                              "MQTT: %1 holds the broker password and other users can read it "
                              "(chmod 600 %1)")
                              .arg(file.absoluteFilePath()));
    return c;
}
