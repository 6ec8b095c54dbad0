#ifndef SERIAL_PORT_CHOICES_H
#define SERIAL_PORT_CHOICES_H

#include <QString>
#include <QVector>

// A serial port as the settings dialog offers it: by its stable name under
// /dev/serial/by-id when udev gave it one (the name stays when the adapter
// comes back as another ttyUSB), else by its device name.
struct SerialPortChoice
{
    QString path;           // what config.ini gets: the stable name, or "ttyS0"
    QString device;         // the device it names now ("/dev/ttyUSB0")
    QString description;    // the adapter's product text, when known
    QString serialNumber;   // empty for adapters that have none
};

// Where udev keeps the stable names.
extern const char StableSerialDirectory[];

// The stable names in byIdDirectory that lead to a device, sorted, then the
// ports of this system that have none.
QVector<SerialPortChoice> serialPortChoices(const QString &byIdDirectory = QLatin1String(StableSerialDirectory));

#endif
