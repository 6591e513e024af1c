/*
 * Keeps the plant's rows in a vector sorted by address, with a hash from each address to its place
 * in the vector, and serves them to the views. Rows come in through apply and go through clear;
 * whatever moves a row must rebuild the hash, since rowOf trusts it. cellText makes the words of a
 * cell, and the display, the tool tips and many of the sort keys are taken from it.
 */
#include "gui/plant/PlantTableModel.h"

#include "common/Ipv4Text.h"
#include "gui/plant/PlantStateLook.h"
#include "localisation/TextIds.h"
#include "plant/ConverterImage.h"
#include "plant/DifferenceText.h"

#include <QTextDocument>

#include <algorithm>

namespace velmarix::gui {

PlantTableModel::PlantTableModel(const LangStrings& texts, QObject* parent)
    : QAbstractTableModel(parent), texts_(texts) {}

// A valid parent asks for the children of a cell; a table has none, so the answer is 0.
int PlantTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int PlantTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString PlantTableModel::cellText(const PlantRow& row, int column) const {
    // Null for a row without an image; the columns read out of the image are then empty.
    const ImageReport* r = row.report() ? &*row.report() : nullptr;
    switch (column) {
    case Address:
        return dottedText(row.address);
    case State:
        // While an update runs, its percentage takes the place of the state's word: at 40 the cell
        // reads the updating text followed by "40 %".
        if (row.percent)
            return QStringLiteral("%1 %2 %")
                .arg(texts_.text(text::PlantStateUpdating))
                .arg(*row.percent);
        return stateWord(row.state, texts_);
    case StationName:
        return r ? printableBytes(r->stationName) : QString();
    case Ip:
        return r ? dottedOctets(r->ipAddress) : QString();
    case Mask:
        return r ? dottedOctets(r->subnetMask) : QString();
    case Gateway:
        return r && hasGateway(*r) ? dottedOctets(r->gateway) : QString();
    case ProfibusAddress:
        return r ? QString::number(r->slaveId) : QString();
    case BytesIn:
        return r ? QString::number(r->bytesIn) : QString();
    case BytesOut:
        return r ? QString::number(r->bytesOut) : QString();
    case Configuration:
        return row.configuration();
    case Detail:
        return row.detail;
    default:
        return {};
    }
}

QVariant PlantTableModel::data(const QModelIndex& index, int role) const {
    const PlantRow* row = rowAt(index.row());
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cellText(*row, index.column());
    case Qt::ToolTipRole:
        // A tool tip that looks like markup is drawn as such: a converter's name is shown as
        // the converter holds it.
        return Qt::convertFromPlainText(cellText(*row, index.column()), Qt::WhiteSpaceNormal);
    case Qt::DecorationRole:
        return index.column() == State ? QVariant(stateIcon(row->state)) : QVariant();
    case Qt::BackgroundRole:
        return index.column() == State ? QVariant(stateColour(row->state).lighter(150))
                                       : QVariant();
    case StateRole:
        return static_cast<int>(row->state);
    case SortRole:
        switch (index.column()) {
        case Address:
            return static_cast<qulonglong>(row->address);
        case Ip:
        case Mask:
        case Gateway:
            // An empty cell, or text that is no address, counts as 0 and so comes first in
            // ascending order.
            return static_cast<qulonglong>(
                dottedDecimalAddress(cellText(*row, index.column())).value_or(0));
        case ProfibusAddress:
        case BytesIn:
        case BytesOut:
            // A row without a report gets -1, which keeps it apart from a converter whose count
            // really is 0.
            return row->report() ? cellText(*row, index.column()).toInt() : -1;
        default:
            return cellText(*row, index.column());
        }
    default:
        return {};
    }
}

QVariant PlantTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Indexed by Column, so the headings must stand in the order of that enum; a new column needs
    // its heading at the same place.
    static constexpr int kHeadings[ColumnCount] = {
        text::PlantColumnAddress,     text::PlantColumnState,
        text::PlantColumnStationName, text::PlantColumnIp,
        text::PlantColumnMask,        text::PlantColumnGateway,
        text::PlantColumnId,          text::PlantColumnBytesIn,
        text::PlantColumnBytesOut,    text::PlantColumnConfiguration,
        text::PlantColumnDetail};
    return section >= 0 && section < ColumnCount ? texts_.text(kHeadings[section]) : QVariant();
}

void PlantTableModel::clear() {
    beginResetModel();
    rows_.clear();
    rowIndex_.clear();
    endResetModel();
}

// Known addresses are overwritten where they stand, which leaves order and hash valid. A new
// address may appear only once in `rows`: the hash is not extended inside this loop, so a second
// copy would become a second row.
void PlantTableModel::apply(const QList<PlantRow>& rows) {
    if (rows.isEmpty())
        return;
    QList<PlantRow> added;
    for (const PlantRow& row : rows) {
        if (const auto found = rowIndex_.constFind(row.address); found != rowIndex_.constEnd())
            rows_[static_cast<std::size_t>(*found)] = row;
        else
            added << row;
    }
    if (added.isEmpty()) {
        // Spans the whole table even when one row changed, so a batch costs one signal.
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
        return;
    }
    // New rows go into address order in one reset: cheaper than an insert per row, and views
    // keep their selection through the proxy's own mapping.
    emit layoutAboutToBeChanged();
    // Persistent indexes name places, and the sort moves rows, so each one's address is noted
    // first and looked up afterwards. With rows .1 and .5, an index on .5 is at row 1; once .3 has
    // come in, it must point to row 2.
    const QModelIndexList before = persistentIndexList();
    QList<std::uint32_t> beforeAddresses;
    for (const QModelIndex& i : before)
        beforeAddresses << rows_[static_cast<std::size_t>(i.row())].address;
    rows_.insert(rows_.end(), added.begin(), added.end());
    std::sort(rows_.begin(), rows_.end(),
              [](const PlantRow& a, const PlantRow& b) { return a.address < b.address; });
    rowIndex_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i)
        rowIndex_.insert(rows_[i].address, static_cast<int>(i));
    QModelIndexList after;
    for (qsizetype k = 0; k < before.size(); ++k)
        after << index(rowIndex_.value(beforeAddresses[k]), before[k].column());
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

// The pointer leads into rows_, so it must not be kept across clear or an apply that adds rows. A
// row out of range gives null.
const PlantRow* PlantTableModel::rowAt(int row) const {
    return row >= 0 && row < rowCount() ? &rows_[static_cast<std::size_t>(row)] : nullptr;
}

const PlantRow* PlantTableModel::rowOf(std::uint32_t address) const {
    const auto found = rowIndex_.constFind(address);
    return found == rowIndex_.constEnd() ? nullptr : rowAt(*found);
}

void PlantTableModel::languageChanged() {
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

} // namespace velmarix::gui
