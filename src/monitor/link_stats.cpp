/*
 * Counts each request kind's traffic and outcomes, fed through the two Tap observers that
 * LinkStats hands to the core's engines, and keeps a ring of ten-second slots for the recent
 * answer rate. A Tap notes when its frame was written and when bytes came back, and
 * requestAnswered turns those two times into a round-trip histogram entry. Outcomes of every kind
 * but the scan are placed in the slot ring by noteFinished, and recent() sums the slots that still
 * fall inside the window. Times are monotonic nanoseconds, or a test clock's milliseconds scaled
 * up.
 */
#include "link_stats.h"

#include <time.h>

// Before C++17 an odr-used static constexpr array still needs this definition outside the class.
constexpr double RequestCounters::RttBoundSeconds[RequestCounters::RttBounds];

namespace {

// Monotonic, so a change of the wall clock cannot bend a round trip or move a request to another
// slot.
qint64 monotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // namespace

quint64 RequestCounters::exceptionTotal() const
{
    quint64 sum = 0;
    for (quint64 n : exceptions)
        sum += n;
    return sum;
}

void RequestCounters::add(const RequestCounters &o)
{
    sent += o.sent;
    answered += o.answered;
    failed += o.failed;
    timedOut += o.timedOut;
    resent += o.resent;
    badChecksum += o.badChecksum;
    wrongAddress += o.wrongAddress;
    wrongTransaction += o.wrongTransaction;
    wrongUnit += o.wrongUnit;
    malformed += o.malformed;
    for (int i = 0; i < ExceptionSlots; ++i)
        exceptions[i] += o.exceptions[i];
    bytesOut += o.bytesOut;
    bytesIn += o.bytesIn;
    // Inclusive bound: the histogram has RttBounds + 1 buckets, the last one for +Inf.
    for (int i = 0; i <= RttBounds; ++i)
        rttBuckets[i] += o.rttBuckets[i];
    rttCount += o.rttCount;
    rttSumSeconds += o.rttSumSeconds;
}

const char *requestKindName(RequestKind kind)
{
    switch (kind) {
    case RequestKind::LiveValues: return "live";
    case RequestKind::Totals: return "totals";
    case RequestKind::Identity: return "identity";
    case RequestKind::Scan: return "scan";
    case RequestKind::ParameterRead: return "parameter_read";
    case RequestKind::ParameterWrite: return "parameter_write";
    case RequestKind::Command: return "command";
    }
    return "unknown";
}

LinkStats::LinkStats()
{
    main_.stats = this;
    scan_.stats = this;
    scan_.kind = RequestKind::Scan;
}

RequestCounters LinkStats::total() const
{
    RequestCounters sum;
    for (const RequestCounters &k : kinds_)
        sum.add(k);
    return sum;
}

void LinkStats::reset()
{
    for (RequestCounters &k : kinds_)
        k = RequestCounters();
    for (Slot &s : slots_)
        s = Slot();
}

qint64 LinkStats::nowNs() const
{
    // The test clock gives milliseconds; it is scaled so both sources share the Taps' nanosecond
    // scale.
    return clock_ ? clock_() * 1000000 : monotonicNs();
}

void LinkStats::noteFinished(bool answered, qint64 now)
{
    if (now <= 0)
        return;   // no link told the time: nothing to place in the window
    // With SlotMs 10000 and 30 slots, now = 25,300,000,000 ns is 25300 ms, slot index 2, ring
    // position 2.
    const qint64 index = now / 1000000 / SlotMs;
    Slot &slot = slots_[index % SlotCount];
    // The ring position still holds a slot from an earlier lap, so it starts again from zero.
    if (slot.index != index)
        slot = Slot{index, 0, 0};
    ++slot.finished;
    if (answered)
        ++slot.answered;
}

LinkStats::Recent LinkStats::recent() const
{
    // The current slot is partly filled, so the window reaches back over
    // SlotCount whole slots before it: at most ten seconds more than asked.
    const qint64 index = nowNs() / 1000000 / SlotMs;
    Recent r;
    for (const Slot &s : slots_) {
        // With current index 40, slots 11 to 40 count; a slot ahead of the clock (a replaced clock
        // going back) is skipped.
        if (s.index >= 0 && s.index <= index && index - s.index < SlotCount) {
            r.answered += s.answered;
            r.finished += s.finished;
        }
    }
    return r;
}

// --- the engines' observers --------------------------------------------------

void LinkStats::Tap::requestSent(int bytes)
{
    RequestCounters &k = c();
    ++k.sent;
    k.bytesOut += quint64(qMax(0, bytes));
    // Cleared so the times of an earlier exchange cannot yield a round trip for this request.
    sentNs = 0;
    receivedNs = 0;
}

void LinkStats::Tap::requestResent(int bytes)
{
    RequestCounters &k = c();
    ++k.resent;
    k.bytesOut += quint64(qMax(0, bytes));
    sentNs = 0;
    receivedNs = 0;
}

void LinkStats::Tap::responseTimedOut() { ++c().timedOut; }

void LinkStats::Tap::responseRejected(Reject why, int exceptionCode)
{
    RequestCounters &k = c();
    switch (why) {
    case Reject::BadChecksum: ++k.badChecksum; break;
    case Reject::WrongAddress: ++k.wrongAddress; break;
    case Reject::WrongTransaction: ++k.wrongTransaction; break;
    case Reject::WrongUnit: ++k.wrongUnit; break;
    case Reject::Malformed: ++k.malformed; break;
    case Reject::Exception:
        // Codes outside 1 to 11 all land in slot 0.
        ++k.exceptions[exceptionCode >= 1 && exceptionCode < RequestCounters::ExceptionSlots
                           ? exceptionCode : 0];
        break;
    }
}

// The round trip is known when the link wrote the frame and read its answer;
// an engine used without a link counts answers alone.
void LinkStats::Tap::requestAnswered()
{
    RequestCounters &k = c();
    ++k.answered;
    // Only when a frame was written and bytes were read after it; otherwise just the answer is
    // counted.
    if (sentNs > 0 && receivedNs >= sentNs) {
        const double seconds = double(receivedNs - sentNs) / 1e9;
        int bucket = 0;
        // For 0.03 s the loop passes 0.005, 0.01 and 0.025 and stops at bucket 3; past 2.0 s it
        // reaches bucket 9, +Inf.
        while (bucket < RequestCounters::RttBounds && seconds > RequestCounters::RttBoundSeconds[bucket])
            ++bucket;
        ++k.rttBuckets[bucket];
        ++k.rttCount;
        k.rttSumSeconds += seconds;
    }
    if (kind != RequestKind::Scan)
        stats->noteFinished(true, receivedNs);
}

// Probes of empty addresses would pull a healthy line's answer rate down,
// so the recent window, like the metrics, leaves the scan out.
void LinkStats::Tap::requestFailed()
{
    ++c().failed;
    if (kind != RequestKind::Scan)
        stats->noteFinished(false, sentNs);
}

void LinkStats::Tap::frameWritten() { sentNs = stats->nowNs(); }

void LinkStats::Tap::bytesReceived(int bytes)
{
    c().bytesIn += quint64(qMax(0, bytes));
    receivedNs = stats->nowNs();
}
