#ifndef SERIAL_PORT_OWNER_H
#define SERIAL_PORT_OWNER_H

#include <QString>

// The device a serial port path names, symbolic links (/dev/serial/by-id/...)
// followed; the path itself when it names nothing. Two programs that open one
// adapter under two names then take the same lock.
QString serialDevicePath(const QString &path);

// Another program that has the serial device open, as "process 1234
// (solar-logger)", or empty when none is known. Found through the lock file
// of the device (/var/lock/LCK..name holds the pid) or through the open
// descriptors under /proc that this user may see. A process that holds the
// other end of the same pseudo-terminal (a simulator) is the device, not a
// second program.
QString otherProgramOnPort(const QString &path);

#endif
