// The "History" tab: a day's, a month's or a year's energy at a glance, from
// the per-day figures the history store keeps as it records.
#include "yield_view.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include "history_recording.h"
#include "mainwindow.h"

namespace {

// Generated and consumed keep one colour whether solid or hatched, so the single hatched legend
// entry stands for both series.
const QColor generatedColour(46, 160, 67);
const QColor consumedColour(230, 126, 34);
const QColor lowestColour(31, 97, 201);
const QColor highestColour(200, 30, 30);

constexpr double BarWidth = 0.38;
constexpr double BarOffset = 0.2;   // generated left of the slot's middle, consumed right

// Table voltage cells use two decimals, e.g. 12.5 gives "12.50".
QString volts(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

// Follows the recording state from here on and applies the present one at once, so the tab is
// already there when a store is open at construction.
YieldView::YieldView(MainWindow *window) : QObject(window), window_(window)
{
    setObjectName(QStringLiteral("yieldView"));
    connect(window->history, &HistoryRecording::recordingChanged, this, &YieldView::setRecording);
    setRecording(window->history->store() != nullptr);
}

// Three decimals below 10 kWh and one from 10 up, e.g. 0.5 gives "0.500" and 123.44 gives "123.4".
QString YieldView::kwhText(double kwh)
{
    return QString::number(kwh, 'f', kwh < 10 ? 3 : 1);
}

// With recording off, the page and everything on it are dropped. With it on, the page is built
// once; a second "on" while the page exists does nothing.
void YieldView::setRecording(bool on)
{
    QTabWidget *tabs = window_->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    if (!on) {
        if (page_) {
            // The tab is taken out before its page is deleted. page_ is a QPointer, so it then
            // reads null, and the check below lets a later "on" build a fresh page.
            tabs->removeTab(tabs->indexOf(page_));
            delete page_;
        }
        return;
    }
    if (page_)
        return;
    buildPage(tabs);
    // After the two tabs of the form, which keep their places.
    const int index = tabs->addTab(page_, tr("History"));
    // The key follows the tab's place. With the form's two tabs at indexes 0 and 1, History lands
    // at index 2, and Qt::Key_1 + 2 gives Ctrl+3.
    tabs->setTabToolTip(index, tr("Ctrl+%1").arg(index + 1));
    // Parented to the page, so the shortcut goes away with it when recording stops.
    auto *key = new QShortcut(QKeySequence(Qt::CTRL | (Qt::Key_1 + index)), page_);
    key->setContext(Qt::WindowShortcut);
    connect(key, &QShortcut::activated, tabs, [tabs, this] { tabs->setCurrentWidget(page_); });
    // The page is the connection's context, so this link ends when the page is deleted. Each
    // showing of the tab rereads the store.
    connect(tabs, &QTabWidget::currentChanged, page_, [this, tabs](int current) {
        if (tabs->widget(current) == page_)
            refresh();
    });
}

void YieldView::buildPage(QWidget *tabs)
{
    // Made on the tab widget, so it takes the form's font as the other pages do.
    page_ = new QWidget(tabs);
    page_->setObjectName(QStringLiteral("tabHistory"));
    // The face and size of the form's pages, whose widgets each carry it.
    QFont font(QStringLiteral("Arial"), 12);
    font.setBold(true);
    page_->setFont(font);
    auto *layout = new QVBoxLayout(page_);
    layout->setContentsMargins(11, 11, 11, 11);
    layout->setSpacing(6);

    // Caption takes the spare width (stretch 1), with the three grouping buttons to its right.
    auto *top = new QHBoxLayout;
    caption_ = new QLabel(page_);
    caption_->setObjectName(QStringLiteral("yieldCaption"));
    caption_->setWordWrap(true);
    caption_->setFont(font);
    top->addWidget(caption_, 1);
    // The button ids 0, 1 and 2 are cast straight to EnergyGrouping, and setGrouping indexes
    // buttons_ by the enum. The order of names must therefore follow the enum's order, with Day
    // first to match the default grouping_.
    auto *group = new QButtonGroup(page_);
    const QString names[] = {tr("Day"), tr("Month"), tr("Year")};
    for (int i = 0; i < 3; ++i) {
        buttons_[i] = new QPushButton(names[i], page_);
        buttons_[i]->setObjectName(QStringLiteral("yieldBy%1").arg(i));
        buttons_[i]->setCheckable(true);
        buttons_[i]->setFont(font);
        group->addButton(buttons_[i], i);
        top->addWidget(buttons_[i]);
    }
    buttons_[0]->setChecked(true);
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { setGrouping(EnergyGrouping(id)); });
    layout->addLayout(top);

    plot_ = new QCustomPlot(page_);
    plot_->setObjectName(QStringLiteral("yieldPlot"));
    plot_->setFont(page_->font());
    // Plot and table share the height 3 : 2.
    layout->addWidget(plot_, 3);

    table_ = new QTableWidget(0, 6, page_);
    table_->setObjectName(QStringLiteral("yieldTable"));
    table_->setFont(font);
    table_->horizontalHeader()->setFont(font);
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(table_, 2);
    // Every cell of a row stores its period's first day under Qt::UserRole, so column 0's item is
    // enough. Only the Day grouping opens a curve.
    connect(table_, &QTableWidget::cellClicked, this, [this](int row, int) {
        QTableWidgetItem *item = table_->item(row, 0);
        if (item && grouping_ == EnergyGrouping::Day)
            openDay(item->data(Qt::UserRole).toDate());
    });

    QCPAxis *x = plot_->xAxis;
    plot_->yAxis->setLabel(tr("Energy (kWh)"));
    plot_->yAxis2->setVisible(true);
    plot_->yAxis2->setLabel(tr("Battery voltage (V)"));
    plot_->yAxis->setRangeLower(0);
    // QCustomPlot puts each new plottable into the legend as it is created, so the order of
    // creation here is the legend's order.
    generated_ = new QCPBars(x, plot_->yAxis);
    generated_->setName(tr("Generated"));
    consumed_ = new QCPBars(x, plot_->yAxis);
    consumed_->setName(tr("Consumed"));
    generatedLow_ = new QCPBars(x, plot_->yAxis);
    consumedLow_ = new QCPBars(x, plot_->yAxis);
    // Width and solid fill for all four series; the hatched brushes below then replace the fill of
    // the two low-coverage ones.
    for (QCPBars *bars : {generated_, consumed_, generatedLow_, consumedLow_}) {
        const bool gen = bars == generated_ || bars == generatedLow_;
        const QColor colour = gen ? generatedColour : consumedColour;
        bars->setWidth(BarWidth);
        bars->setPen(QPen(colour.darker(130)));
        bars->setBrush(colour);
    }
    // Partly covered periods: the same colours, hatched, and said once in the legend.
    generatedLow_->setBrush(QBrush(generatedColour, Qt::BDiagPattern));
    consumedLow_->setBrush(QBrush(consumedColour, Qt::BDiagPattern));
    generatedLow_->setName(tr("Readings cover less than 90 %"));
    // consumedLow_ was the latest plottable added and the graphs are created after this line, so
    // the last legend item is its entry.
    plot_->legend->removeItem(plot_->legend->itemCount() - 1);   // consumedLow_
    // Battery voltage goes on the right axis as markers only: an inverted triangle for the lowest,
    // an upright one for the highest, each 8 px.
    lowest_ = plot_->addGraph(x, plot_->yAxis2);
    lowest_->setName(tr("Lowest battery voltage"));
    highest_ = plot_->addGraph(x, plot_->yAxis2);
    highest_->setName(tr("Highest battery voltage"));
    for (QCPGraph *g : {lowest_, highest_}) {
        const QColor colour = g == lowest_ ? lowestColour : highestColour;
        g->setLineStyle(QCPGraph::lsNone);
        g->setScatterStyle(QCPScatterStyle(g == lowest_ ? QCPScatterStyle::ssTriangleInverted
                                                        : QCPScatterStyle::ssTriangle,
                                           colour, colour, 8));
    }
    // The legend in a row of its own above the bars, which it would hide.
    plot_->legend->setVisible(true);
    plot_->legend->setFont(page_->font());
    plot_->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    // The legend moves into a new top row of the layout. The tiny stretch factor keeps that row at
    // the legend's own height and leaves the rest to the axis rect.
    plot_->plotLayout()->insertRow(0);
    plot_->plotLayout()->addElement(0, 0, plot_->legend);
    plot_->plotLayout()->setRowStretchFactor(0, 0.001);
    // Tick labels are 2 points below the page font, 12 giving 10.
    for (QCPAxis *axis : {x, plot_->yAxis, plot_->yAxis2}) {
        axis->setLabelFont(page_->font());
        axis->setTickLabelFont(QFont(page_->font().family(), page_->font().pointSize() - 2));
    }
    connect(plot_, &QCustomPlot::mousePress, this, &YieldView::onPlotPressed);
    connect(plot_, &QCustomPlot::mouseMove, this, &YieldView::onPlotMoved);
}

// Also called from code, so the matching button is checked to keep the group in step. Before the
// page exists buttons_ holds nulls, and refresh returns at once.
void YieldView::setGrouping(EnergyGrouping by)
{
    grouping_ = by;
    if (buttons_[int(by)])
        buttons_[int(by)]->setChecked(true);
    refresh();
}

// Day falls out of the switch to the default of Days, 30 slots.
int YieldView::slotCount() const
{
    switch (grouping_) {
    case EnergyGrouping::Month:
        return Months;
    case EnergyGrouping::Year:
        return Years;
    case EnergyGrouping::Day:
        break;
    }
    return Days;
}

// Offset from first_ in the grouping's unit. Month example: first_ in month 7 of year Y and a
// period in month 3 of Y + 1 give 12 + 3 − 7 = 8.
int YieldView::slotOf(const EnergyPeriod &p) const
{
    switch (grouping_) {
    case EnergyGrouping::Month:
        return (p.first.year() - first_.year()) * 12 + p.first.month() - first_.month();
    case EnergyGrouping::Year:
        return p.first.year() - first_.year();
    case EnergyGrouping::Day:
        break;
    }
    return int(first_.daysTo(p.first));
}

// Labels count on from first_: "yyyy-MM" for months, the plain year, or "MM-dd" for days.
QString YieldView::slotLabel(int slot) const
{
    switch (grouping_) {
    case EnergyGrouping::Month:
        return first_.addMonths(slot).toString(QStringLiteral("yyyy-MM"));
    case EnergyGrouping::Year:
        return QString::number(first_.year() + slot);
    case EnergyGrouping::Day:
        break;
    }
    return first_.addDays(slot).toString(QStringLiteral("MM-dd"));
}

// Linear search that returns the first period in the slot, or nullptr for a slot with no period.
// The pointer lives only until the next refresh replaces periods_.
const EnergyPeriod *YieldView::periodAt(int slot) const
{
    for (const EnergyPeriod &p : periods_)
        if (slotOf(p) == slot)
            return &p;
    return nullptr;
}

// Coverage is a fraction shown as a percent, 0.876 giving "87.6".
QString YieldView::tipOf(const EnergyPeriod &p) const
{
    return tr("%1: generated %2 kWh, consumed %3 kWh, readings cover %4 %")
        .arg(p.period, kwhText(p.generatedKwh()), kwhText(p.consumedKwh()))
        .arg(p.coverage() * 100, 0, 'f', 1);
}

void YieldView::refresh()
{
    HistoryStore *store = window_->history->store();
    // Nothing to show while the page is not built or recording is off.
    if (!page_ || !store)
        return;
    store->flush();   // what was gathered belongs to today's figures
    address_ = window_->history->configuredAddress();
    last_ = QDate::currentDate();
    QString text;
    // Windows end today. Day gives first_ = today − 29, so slots 0..29 with today at 29. Month
    // starts at the first day of the month eleven months back. Year starts on 1 January nine years
    // back.
    switch (grouping_) {
    case EnergyGrouping::Day:
        first_ = last_.addDays(1 - Days);
        text = tr("The last %1 days of the controller at address %2. Click a day to see its curve.");
        break;
    case EnergyGrouping::Month:
        first_ = QDate(last_.year(), last_.month(), 1).addMonths(1 - Months);
        text = tr("The last %1 months of the controller at address %2.");
        break;
    case EnergyGrouping::Year:
        first_ = QDate(last_.year() + 1 - Years, 1, 1);
        text = tr("The last %1 years of the controller at address %2.");
        break;
    }
    periods_ = DayEnergy::read(*store, grouping_, first_, last_, address_);
    // %1 is the slot count and %2 the configured address.
    caption_->setText(text.arg(slotCount()).arg(address_));
    plot_->xAxis->setLabel(grouping_ == EnergyGrouping::Day     ? tr("Day")
                           : grouping_ == EnergyGrouping::Month ? tr("Month")
                                                                : tr("Year"));
    fillPlot();
    fillTable();
}

void YieldView::fillPlot()
{
    QVector<double> keys, lowest, highest;
    QVector<double> gKeys, gValues, cKeys, cValues, glKeys, glValues, clKeys, clValues;
    // Starts at 1, so a window of zero readings still gets a 0..1.25 kWh axis.
    double top = 1;
    for (const EnergyPeriod &p : qAsConst(periods_)) {
        const double key = slotOf(p);
        // A period below 90 % coverage goes to the hatched series, e.g. 0.85; one at exactly 0.9
        // stays solid.
        const bool low = p.coverage() < LowCoverage;
        (low ? glKeys : gKeys) << key - BarOffset;
        (low ? glValues : gValues) << p.generatedKwh();
        (low ? clKeys : cKeys) << key + BarOffset;
        (low ? clValues : cValues) << p.consumedKwh();
        top = qMax(top, qMax(p.generatedKwh(), p.consumedKwh()));
        // Periods without voltage readings get bars but no voltage markers.
        if (p.hasVoltage) {
            keys << key;
            lowest << p.lowestV;
            highest << p.highestV;
        }
    }
    generated_->setData(gKeys, gValues, true);
    consumed_->setData(cKeys, cValues, true);
    generatedLow_->setData(glKeys, glValues, true);
    consumedLow_->setData(clKeys, clValues, true);
    lowest_->setData(keys, lowest, true);
    highest_->setData(keys, highest, true);

    // Days get a label every third, the newest always: thirty would not fit.
    const int slotTotal = slotCount();
    const int step = grouping_ == EnergyGrouping::Day ? 3 : 1;
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    for (int i = slotTotal - 1; i >= 0; i -= step)
        ticker->addTick(i, slotLabel(i));
    plot_->xAxis->setTicker(ticker);
    // The margins clear the outer bars, which reach −0.39 and slotTotal − 1 + 0.39.
    plot_->xAxis->setRange(-0.7, slotTotal - 0.3);
    // 25 % headroom above the tallest bar.
    plot_->yAxis->setRange(0, top * 1.25);
    // No voltage in the window gives a fixed 0..15 V axis. Otherwise the axis fits the markers
    // with 0.5 V added at each end.
    if (keys.isEmpty()) {
        plot_->yAxis2->setRange(0, 15);
    } else {
        plot_->yAxis2->rescale();   // lowest_ and highest_ are its only graphs
        const QCPRange r = plot_->yAxis2->range();
        plot_->yAxis2->setRange(r.lower - 0.5, r.upper + 0.5);
    }
    plot_->replot();
}

void YieldView::fillTable()
{
    const QString periodTitle = grouping_ == EnergyGrouping::Day     ? tr("Day")
                                : grouping_ == EnergyGrouping::Month ? tr("Month")
                                                                     : tr("Year");
    table_->setHorizontalHeaderLabels({periodTitle, tr("Generated (kWh)"), tr("Consumed (kWh)"),
                                       tr("Coverage (%)"), tr("Lowest battery voltage (V)"),
                                       tr("Highest battery voltage (V)")});
    table_->setToolTip(grouping_ == EnergyGrouping::Day ? tr("Click a day to see its curve") : QString());
    // Newest first: today is what one looks for.
    table_->setRowCount(periods_.size());
    for (int row = 0; row < periods_.size(); ++row) {
        const EnergyPeriod &p = periods_[periods_.size() - 1 - row];
        const bool low = p.coverage() < LowCoverage;
        const QString cells[] = {p.period,
                                 kwhText(p.generatedKwh()),
                                 kwhText(p.consumedKwh()),
                                 QString::number(p.coverage() * 100, 'f', 1),
                                 p.hasVoltage ? volts(p.lowestV) : QString(),
                                 p.hasVoltage ? volts(p.highestV) : QString()};
        for (int c = 0; c < 6; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            item->setData(Qt::UserRole, p.first);
            item->setToolTip(tipOf(p));
            // Only the coverage cell of a low-coverage period turns red.
            if (low && c == 3)
                item->setForeground(QColor(200, 30, 30));
            item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
            table_->setItem(row, c, item);
        }
    }
    // Some room beside the widest text: a style's header margins are slim
    // for a bold Han caption.
    table_->resizeColumnsToContents();
    // Adds 16 px to each column on top of the fitted width.
    for (int c = 0; c < table_->columnCount(); ++c)
        table_->setColumnWidth(c, table_->columnWidth(c) + 16);
}

void YieldView::onPlotPressed(QMouseEvent *event)
{
    if (grouping_ != EnergyGrouping::Day || !plot_->axisRect()->rect().contains(event->pos()))
        return;
    // Rounds to the nearest slot, so a click at x = 28.6 picks slot 29, today. openDay turns away
    // slots without a period.
    const int offset = qRound(plot_->xAxis->pixelToCoord(event->pos().x()));
    openDay(first_.addDays(offset));
}

void YieldView::onPlotMoved(QMouseEvent *event)
{
    const EnergyPeriod *p = nullptr;
    // Outside the axis rect, or over a slot with no period, the tooltip is hidden.
    if (plot_->axisRect()->rect().contains(event->pos()))
        p = periodAt(qRound(plot_->xAxis->pixelToCoord(event->pos().x())));
    if (p)
        QToolTip::showText(event->globalPos(), tipOf(*p), plot_);
    else
        QToolTip::hideText();
}

bool YieldView::openDay(const QDate &day)
{
    HistoryStore *store = window_->history->store();
    // Opens only under the Day grouping and only for a day that has a period in periods_, so the
    // window must have been read by refresh first.
    const bool recorded = grouping_ == EnergyGrouping::Day
                          && std::any_of(periods_.cbegin(), periods_.cend(),
                                         [day](const EnergyPeriod &p) { return p.first == day; });
    if (!store || !recorded)
        return false;
    // The range is the day's local start up to one millisecond before the next day's start, in ms
    // since the epoch.
    window_->showRecordedDay(*store, address_, day.startOfDay().toMSecsSinceEpoch(),
                             day.addDays(1).startOfDay().toMSecsSinceEpoch() - 1);
    // The curve is shown on the form's first tab, index 0.
    window_->findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentIndex(0);
    return true;
}
