#ifndef MQTT_TOPICS_H
#define MQTT_TOPICS_H

#include <QByteArray>
#include <QString>

namespace MqttTopics {

// A topic level (and entity id part) from free text such as a serial number
// or a line's name: ASCII letters, digits, '-' and '_' kept, anything else
// (wildcards, separators, spaces) an underscore.
QString level(const QString &text);

// <prefix>/<name>/<leaf>
QByteArray of(const QString &prefix, const QString &name, const char *leaf);

} // namespace MqttTopics

#endif
