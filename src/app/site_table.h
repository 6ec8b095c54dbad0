#ifndef SITE_TABLE_H
#define SITE_TABLE_H

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "live_sample.h"

class QSortFilterProxyModel;
class QTableView;

// One row per device of the site, kept by address. A reading changes its
// own row only (dataChanged), so a line of 32 devices costs no redraw of
// the whole table. Qt::UserRole holds what a column sorts by.
class SiteTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        Address,
        State,
        Model,
        PvPower,
        BatteryVoltage,
        BatteryCapacity,
        LoadPower,
        ChargeStage,
        Lamps,
        EnergyToday,
        AnswerRate,
        ColumnCount
    };

    explicit SiteTableModel(QObject *parent = nullptr);

    void addDevice(int address);
    void removeDevice(int address);
    void clear();
    void setSample(const LiveSample &sample);
    void setModelName(int address, const QString &model);
    void setOnline(int address, bool online);
    void setEnergyToday(int address, double wh);
    void setAnswerRate(int address, double percent);
    // The device the window shows, its row marked.
    void setChosen(int address);

    int rowOf(int address) const;
    int addressAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The lamps lit in statusWord, by the captions the form gives them.
    static QStringList litLamps(quint32 statusWord);

private:
    struct Row
    {
        int address = 0;
        bool online = true;
        bool read = false;   // a reading came in
        QString model;
        double pvW = 0, batteryV = 0, batteryPercent = 0, loadW = 0;
        QString stage;
        QString lamps;
        int lampCount = 0;
        double energyTodayWh = -1;   // unknown without a history
        double answerRate = -1;      // unknown before a request ended
    };
    QString text(const Row &row, int column) const;
    QVariant sortKey(const Row &row, int column) const;
    void rowChanged(int row);

    QList<Row> rows_;
    int chosen_ = -1;
};

// The "Site" tab's page: the table, sortable by any column; a row
// double-clicked (or Enter on it) asks for its device.
class SiteTab : public QWidget
{
    Q_OBJECT

public:
    explicit SiteTab(QWidget *parent = nullptr);
    SiteTableModel &model() { return *model_; }
    QTableView *view() const { return view_; }

signals:
    void deviceChosen(int address);

private:
    SiteTableModel *model_;
    QSortFilterProxyModel *sorted_;
    QTableView *view_;
    QTimer fit_;
};

#endif
