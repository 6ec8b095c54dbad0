#ifndef EVENT_WAIT_H
#define EVENT_WAIT_H

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <functional>

#include "line_reply.h"

// For tests: the event loop runs (sleeping between events) until done()
// holds or ms have passed; whether it held.
inline bool processEventsUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                        int(qMin<qint64>(deadline.remainingTime(), 10)));
    }
    return true;
}

// Until the line's reply has finished.
inline bool waitForReply(const LineReply &reply, int ms)
{
    return processEventsUntil([&reply] { return reply.isFinished(); }, ms);
}

#endif
