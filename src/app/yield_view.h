#ifndef YIELD_VIEW_H
#define YIELD_VIEW_H

#include <QObject>
#include <QPointer>
#include <QVector>

#include "day_energy.h"

class MainWindow;
class QCustomPlot;
class QCPBars;
class QCPGraph;
class QLabel;
class QMouseEvent;
class QPushButton;
class QTableWidget;
class QWidget;

// The "History" tab, there while the window records: what the window's
// controller generated and consumed per day (the last Days days), month (the
// last Months) or year, in kWh integrated from its power readings, with the
// lowest and highest battery voltage, as bars and as a table. A period whose
// readings covered less than LowCoverage of it is hatched, its coverage in
// the tooltip. A day clicked in either opens its curve in "Curve view".
class YieldView : public QObject
{
    Q_OBJECT

public:
    static constexpr int Days = 30;
    static constexpr int Months = 12;
    static constexpr int Years = 10;
    static constexpr double LowCoverage = 0.9;

    explicit YieldView(MainWindow *window);

    // The tab's page while recording is on, else nullptr.
    QWidget *page() const { return page_; }
    QCustomPlot *plot() const { return plot_; }
    QTableWidget *table() const { return table_; }
    // The bars of well covered periods and of the hatched ones.
    QCPBars *generatedBars() const { return generated_; }
    QCPBars *consumedBars() const { return consumed_; }
    QCPBars *generatedLowBars() const { return generatedLow_; }
    QCPBars *consumedLowBars() const { return consumedLow_; }
    QPushButton *groupingButton(EnergyGrouping by) const { return buttons_[int(by)]; }
    EnergyGrouping grouping() const { return grouping_; }
    const QVector<EnergyPeriod> &periods() const { return periods_; }
    // The first period's first day; periods sit at their offset from it.
    QDate firstDay() const { return first_; }
    // The slot of a period on the x axis.
    int slotOf(const EnergyPeriod &p) const;

    void setGrouping(EnergyGrouping by);
    // Reads the periods again (done whenever the tab is shown).
    void refresh();
    // Shows a day in the curve view; false when it has no readings.
    bool openDay(const QDate &day);
    // The tooltip of a period: its name, kWh and coverage.
    QString tipOf(const EnergyPeriod &p) const;

    // "9.876" below 10 kWh, "12.3" from there on.
    static QString kwhText(double kwh);

private:
    void setRecording(bool on);
    void buildPage(QWidget *tabs);
    void fillPlot();
    void fillTable();
    void onPlotPressed(QMouseEvent *event);
    void onPlotMoved(QMouseEvent *event);
    const EnergyPeriod *periodAt(int slot) const;
    int slotCount() const;
    QString slotLabel(int slot) const;

    MainWindow *window_;
    QPointer<QWidget> page_;
    QCustomPlot *plot_ = nullptr;
    QTableWidget *table_ = nullptr;
    QLabel *caption_ = nullptr;
    QPushButton *buttons_[3] = {};
    QCPBars *generated_ = nullptr;
    QCPBars *consumed_ = nullptr;
    QCPBars *generatedLow_ = nullptr;
    QCPBars *consumedLow_ = nullptr;
    QCPGraph *lowest_ = nullptr;
    QCPGraph *highest_ = nullptr;
    EnergyGrouping grouping_ = EnergyGrouping::Day;
    QVector<EnergyPeriod> periods_;
    QDate first_;
    QDate last_;
    int address_ = 0;
};

#endif
