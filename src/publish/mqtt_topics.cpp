/*
 * Builds MQTT topic strings: level() reduces free text to a single topic level, and of() joins
 * prefix, name and leaf with slashes into UTF-8 bytes.
 */
#include "mqtt_topics.h"

QString MqttTopics::level(const QString &text)
{
    QString out;
    // Trimming first drops outer spaces instead of turning them into underscores: " ab c/1 "
    // becomes "ab_c_1".
    for (const QChar c : text.trimmed()) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                           || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                           || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-')
                           || c == QLatin1Char('_');
        out += plain ? c : QLatin1Char('_');
    }
    return out;
}

QByteArray MqttTopics::of(const QString &prefix, const QString &name, const char *leaf)
{
    return (prefix + QLatin1Char('/') + name + QLatin1Char('/') + QLatin1String(leaf)).toUtf8();
}
