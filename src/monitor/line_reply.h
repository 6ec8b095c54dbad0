#ifndef LINE_REPLY_H
#define LINE_REPLY_H

#include <QObject>
#include <QString>

// How a request handed to a line's queue ended.
enum class LineOutcome {
    Answered,
    NoAnswer,       // no valid answer within the engine's re-sends
    Exception,      // a Modbus exception answer (exceptionCode)
    NotAvailable,   // not offered by this protocol or controller type
    Refused,        // a value the controller cannot take, or nothing to carry it
    LinkDown,       // the line was down, or went down before the answer
    NotOnLine,      // no device of the line at that address
};

// The reply to one request on a line: it finishes exactly once, with the
// outcome and the reason in words, and says so through finished().
class LineReply : public QObject
{
    Q_OBJECT

public:
    bool isFinished() const { return finished_; }
    LineOutcome outcome() const { return outcome_; }
    QString reason() const { return reason_; }
    int exceptionCode() const { return exceptionCode_; }

    // Later calls change nothing: the first outcome stands.
    void finish(LineOutcome outcome, const QString &reason, int exceptionCode = -1)
    {
        if (finished_)
            return;
        finished_ = true;
        outcome_ = outcome;
        reason_ = reason;
        exceptionCode_ = exceptionCode;
        emit finished();
    }

signals:
    void finished();

private:
    bool finished_ = false;
    LineOutcome outcome_ = LineOutcome::NoAnswer;
    QString reason_;
    int exceptionCode_ = -1;
};

#endif
