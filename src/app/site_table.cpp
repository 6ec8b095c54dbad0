/*
 * Keeps one row per site device and turns its readings into table cells. The setters find a row by
 * address, change its fields and emit dataChanged for that row or cell only. data() renders cells
 * through text(), gives sort keys through Qt::UserRole, and colours cells by online state, lit
 * lamps and the chosen device. SiteTab wraps the model in a sorting proxy, refits column widths on
 * a delayed timer, and maps a chosen proxy row back to an address.
 */
#include "site_table.h"

#include <QCoreApplication>
#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include "code_tables.h"
#include "display_format.h"
#include "yield_view.h"

namespace {

// Delay in milliseconds from the first change after a fit to the next resizeColumnsToContents;
// changes made meanwhile share that fit.
constexpr int FitMs = 2000;

// Indexed by Column, so its order must follow the enum; the strings are translated in headerData.
const char *const headers[SiteTableModel::ColumnCount] = {
    QT_TRANSLATE_NOOP("SiteTableModel", "Address"),
    QT_TRANSLATE_NOOP("SiteTableModel", "State"),
    QT_TRANSLATE_NOOP("SiteTableModel", "Model"),
    QT_TRANSLATE_NOOP("SiteTableModel", "PV (W)"),
    QT_TRANSLATE_NOOP("SiteTableModel", "Battery (V)"),
    QT_TRANSLATE_NOOP("SiteTableModel", "Battery (%)"),
    QT_TRANSLATE_NOOP("SiteTableModel", "Load (W)"),
    QT_TRANSLATE_NOOP("SiteTableModel", "Charging stage"),
    QT_TRANSLATE_NOOP("SiteTableModel", "Lamps"),
    QT_TRANSLATE_NOOP("SiteTableModel", "Energy today (kWh)"),
    QT_TRANSLATE_NOOP("SiteTableModel", "Answered"),
};

// Right-aligns the columns that hold numbers; the others, such as Model and Lamps, align left.
bool numeric(int column)
{
    switch (column) {
    case SiteTableModel::Address:
    case SiteTableModel::PvPower:
    case SiteTableModel::BatteryVoltage:
    case SiteTableModel::BatteryCapacity:
    case SiteTableModel::LoadPower:
    case SiteTableModel::EnergyToday:
    case SiteTableModel::AnswerRate:
        return true;
    default:
        return false;
    }
}

} // namespace

SiteTableModel::SiteTableModel(QObject *parent) : QAbstractTableModel(parent) {}

QStringList SiteTableModel::litLamps(quint32 statusWord)
{
    QStringList lit;
    // The LoadOff bit is left out, so a switched-off load never counts as a lit lamp or turns the
    // Lamps cell red.
    for (const StatusBit &bit : StatusBits::table)
        if (bit.mask != StatusBits::LoadOff && (statusWord & bit.mask))
            lit.append(QCoreApplication::translate("MainWindow", bit.caption));
    return lit;
}

int SiteTableModel::rowOf(int address) const
{
    // Linear search over the rows; -1 when the address has no row.
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].address == address)
            return i;
    return -1;
}

int SiteTableModel::addressAt(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_[row].address : -1;
}

void SiteTableModel::addDevice(int address)
{
    // An address that is already present keeps its row and its values.
    if (rowOf(address) >= 0)
        return;
    // New rows go at the end; the proxy puts them into the current sort order.
    beginInsertRows(QModelIndex(), rows_.size(), rows_.size());
    Row row;
    row.address = address;
    rows_.append(row);
    endInsertRows();
}

void SiteTableModel::removeDevice(int address)
{
    const int row = rowOf(address);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    rows_.removeAt(row);
    endRemoveRows();
}

void SiteTableModel::clear()
{
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void SiteTableModel::setSample(const LiveSample &sample)
{
    const int i = rowOf(sample.address);
    // A sample from an address without a row is dropped.
    if (i < 0)
        return;
    Row &row = rows_[i];
    // From here on the value columns show numbers instead of "--".
    row.read = true;
    row.pvW = sample.value(::PvPower);
    row.batteryV = sample.value(::BatteryVoltage);
    row.batteryPercent = sample.value(::BatteryCapacity);
    row.loadW = sample.value(::LoadPower);
    row.stage = sample.chargeStageText;
    const QStringList lit = litLamps(sample.statusWord);
    // The count drives the lamp colour and sort key; the joined captions are the cell text and its
    // tooltip.
    row.lampCount = lit.size();
    row.lamps = lit.join(QStringLiteral(", "));
    rowChanged(i);
}

void SiteTableModel::setModelName(int address, const QString &model)
{
    const int i = rowOf(address);
    // Setting the same name again emits nothing and so starts no refit.
    if (i < 0 || rows_[i].model == model)
        return;
    rows_[i].model = model;
    rowChanged(i);
}

void SiteTableModel::setOnline(int address, bool online)
{
    const int i = rowOf(address);
    if (i < 0 || rows_[i].online == online)
        return;
    rows_[i].online = online;
    rowChanged(i);
}

void SiteTableModel::setEnergyToday(int address, double wh)
{
    const int i = rowOf(address);
    if (i < 0 || qFuzzyCompare(rows_[i].energyTodayWh, wh))
        return;
    rows_[i].energyTodayWh = wh;
    // Only the energy cell changed, so only that cell is announced.
    const QModelIndex cell = index(i, EnergyToday);
    emit dataChanged(cell, cell);
}

void SiteTableModel::setAnswerRate(int address, double percent)
{
    const int i = rowOf(address);
    if (i < 0 || rows_[i].answerRate == percent)
        return;
    rows_[i].answerRate = percent;
    const QModelIndex cell = index(i, AnswerRate);
    emit dataChanged(cell, cell);
}

void SiteTableModel::setChosen(int address)
{
    // The old and the new chosen rows are both refreshed so that the BackgroundRole highlight
    // moves; either may have no row, e.g. -1 before any choice.
    const int before = rowOf(chosen_);
    chosen_ = address;
    if (before >= 0)
        rowChanged(before);
    if (rowOf(address) >= 0)
        rowChanged(rowOf(address));
}

void SiteTableModel::rowChanged(int row)
{
    // One signal covers every column of the row.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

int SiteTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: only the invalid root index has children.
    return parent.isValid() ? 0 : rows_.size();
}

int SiteTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString SiteTableModel::text(const Row &row, int column) const
{
    const QString none = QStringLiteral("--");
    // The columns from PvPower to Lamps, ChargeStage included, show "--" until the first sample
    // for the row has arrived.
    const bool values = row.read && column >= PvPower && column <= Lamps;
    if (column >= PvPower && column <= Lamps && !values)
        return none;
    switch (column) {
    case Address: return DisplayFormat::addressDigits(row.address);
    case State: return row.online ? tr("answering") : tr("offline");
    case Model: return row.model.isEmpty() ? none : row.model;
    case PvPower: return QString::number(row.pvW, 'f', 1);
    case BatteryVoltage: return QString::number(row.batteryV, 'f', 2);
    case BatteryCapacity: return QString::number(row.batteryPercent, 'f', 0);
    case LoadPower: return QString::number(row.loadW, 'f', 1);
    case ChargeStage: return row.stage.isEmpty() ? none : row.stage;
    case Lamps: return row.lamps.isEmpty() ? tr("none") : row.lamps;
    // energyTodayWh is held in Wh; e.g. 2350 Wh is passed as 2.35 to the kWh text.
    case EnergyToday: return row.energyTodayWh < 0 ? none : YieldView::kwhText(row.energyTodayWh / 1000.0);
    case AnswerRate:
        // e.g. a rate of 90 shows as "90.0 %".
        return row.answerRate < 0 ? none : QStringLiteral("%1 %").arg(row.answerRate, 0, 'f', 1);
    }
    return QString();
}

// Unknown values sort below every known one.
QVariant SiteTableModel::sortKey(const Row &row, int column) const
{
    // Unread numbers sort at -1e9, and unread lamps and unknown energy or rate sort at -1. Model
    // and ChargeStage fall through to their display text, so "--" sorts among the names as a
    // string.
    switch (column) {
    case Address: return row.address;
    case State: return row.online ? 1 : 0;
    case PvPower: return row.read ? row.pvW : -1e9;
    case BatteryVoltage: return row.read ? row.batteryV : -1e9;
    case BatteryCapacity: return row.read ? row.batteryPercent : -1e9;
    case LoadPower: return row.read ? row.loadW : -1e9;
    case Lamps: return row.read ? row.lampCount : -1;
    case EnergyToday: return row.energyTodayWh;
    case AnswerRate: return row.answerRate;
    default: return text(row, column);
    }
}

QVariant SiteTableModel::data(const QModelIndex &index, int role) const
{
    // An invalid index, or a row past the end of the list, gives no data.
    if (!index.isValid() || index.row() >= rows_.size())
        return QVariant();
    const Row &row = rows_[index.row()];
    switch (role) {
    case Qt::DisplayRole: return text(row, index.column());
    case Qt::UserRole: return sortKey(row, index.column());
    case Qt::TextAlignmentRole:
        return int((numeric(index.column()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        // Offline greys the whole row, which overrides both the green state and the red lamps.
        if (!row.online)
            return QColor(150, 150, 150);
        if (index.column() == State)
            return QColor(0, 128, 0);
        if (index.column() == Lamps && row.lampCount > 0)
            return QColor(200, 0, 0);
        return QVariant();
    case Qt::BackgroundRole:
        // Pale orange marks the chosen device's row in every column.
        return row.address == chosen_ ? QColor(255, 236, 200) : QVariant();
    case Qt::ToolTipRole:
        // The tooltip repeats the lamp text, which may be wider than its column.
        return index.column() == Lamps ? text(row, Lamps) : QVariant();
    }
    return QVariant();
}

QVariant SiteTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display text is given; SiteTab hides the vertical header.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return QVariant();
    return tr(headers[section]);
}

SiteTab::SiteTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tabSite"));
    // The face and size of the form's pages.
    QFont font(QStringLiteral("Arial"), 12);
    font.setBold(true);
    setFont(font);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(11, 11, 11, 11);

    model_ = new SiteTableModel(this);
    sorted_ = new QSortFilterProxyModel(this);
    sorted_->setSourceModel(model_);
    // Sorting reads Qt::UserRole, so numbers compare as numbers and the unread values from sortKey
    // sink below read ones.
    sorted_->setSortRole(Qt::UserRole);
    // Rows sort again on each dataChanged, so a sorted column stays in order as readings come in.
    sorted_->setDynamicSortFilter(true);

    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("siteTable"));
    view_->setFont(font);
    view_->horizontalHeader()->setFont(font);
    view_->setModel(sorted_);
    view_->setSortingEnabled(true);
    view_->sortByColumn(SiteTableModel::Address, Qt::AscendingOrder);
    view_->verticalHeader()->setVisible(false);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setAlternatingRowColors(true);
    // Fitted to the texts now and then, not at every reading: measuring
    // every cell of 32 rows several times a second would cost more than
    // the rest of the window.
    view_->horizontalHeader()->setStretchLastSection(true);
    fit_.setSingleShot(true);
    fit_.setInterval(FitMs);
    connect(&fit_, &QTimer::timeout, view_, &QTableView::resizeColumnsToContents);
    // The timer is started only when it is idle, so a steady stream of changes gives one fit per
    // FitMs instead of pushing the fit back forever.
    const auto fitSoon = [this] {
        if (!fit_.isActive())
            fit_.start();
    };
    connect(model_, &QAbstractItemModel::rowsInserted, this, fitSoon);
    connect(model_, &QAbstractItemModel::dataChanged, this, fitSoon);
    layout->addWidget(view_);

    auto choose = [this](const QModelIndex &index) {
        // The view's index belongs to the proxy, so it is mapped to the source row before the
        // address is looked up.
        const int address = model_->addressAt(sorted_->mapToSource(index).row());
        if (address >= 0)
            emit deviceChosen(address);
    };
    connect(view_, &QTableView::doubleClicked, this, choose);
    // activated also covers Enter on a row; both signals go through the same mapping.
    connect(view_, &QTableView::activated, this, choose);
}
