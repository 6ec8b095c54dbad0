#ifndef EVENT_WAIT_H
#define EVENT_WAIT_H

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

#include "line_reply.h"

// For tests of what runs from the event loop (a line's queue): the loop
// runs until done() holds or ms have passed, sleeping until the next event
// as the program's own loop does. QTest::qWait and qWaitFor sleep 10 ms
// between their looks, which a queue going round the loop once per request
// would pay on every request.
inline bool processEventsUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    QEventLoop loop;
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        wake.start(int(qBound<qint64>(0, deadline.remainingTime(), 100)));
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Until the line's reply has finished.
inline bool waitForReply(const LineReply &reply, int ms)
{
    return processEventsUntil([&reply] { return reply.isFinished(); }, ms);
}

#endif
