#pragma once

#include "gui/plant/PlantRow.h"
#include "localisation/LangStrings.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <vector>

namespace velmarix::gui {

// The rows of the Plant window, one per address looked at, kept in address order. Changes come
// in batches (PlantWork's), so a large plant costs a few model resets a second, not one per row.
class PlantTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Address,
        State,
        StationName,
        Ip,
        Mask,
        Gateway,
        ProfibusAddress,
        BytesIn,
        BytesOut,
        Configuration,
        Detail,
        ColumnCount
    };
    // The sort key of a cell: numbers for addresses and counts, text for the rest.
    static constexpr int SortRole = Qt::UserRole;
    static constexpr int StateRole = Qt::UserRole + 1;

    explicit PlantTableModel(const LangStrings& texts, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void clear();
    // Adds the rows not there yet and replaces those that are, in one go.
    void apply(const QList<PlantRow>& rows);
    const PlantRow* rowAt(int row) const;
    const PlantRow* rowOf(std::uint32_t address) const;
    const std::vector<PlantRow>& rows() const { return rows_; }
    // Texts follow the language; the next paint shows them.
    void languageChanged();

    // A cell as the table shows it.
    QString cellText(const PlantRow& row, int column) const;

private:
    const LangStrings& texts_;
    std::vector<PlantRow> rows_; // in address order
    QHash<std::uint32_t, int> rowIndex_;
};

} // namespace velmarix::gui
