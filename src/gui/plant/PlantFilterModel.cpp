/*
 * Decides which rows of the plant table show, and sorts them by the table model's own sort role.
 * Each setter stores one criterion and invalidates the filter, which makes the proxy ask
 * filterAcceptsRow again; a row must pass both the state test and the search.
 */
#include "gui/plant/PlantFilterModel.h"

#include "gui/plant/PlantTableModel.h"

namespace velmarix::gui {

PlantFilterModel::PlantFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {
    setSortRole(PlantTableModel::SortRole);
    setDynamicSortFilter(true);
}

void PlantFilterModel::setShowSilent(bool show) {
    showSilent_ = show;
    invalidateFilter();
}

void PlantFilterModel::setState(std::optional<PlantState> state) {
    state_ = state;
    invalidateFilter();
}

void PlantFilterModel::setSearch(const QString& text) {
    search_ = text.trimmed();
    invalidateFilter();
}

bool PlantFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const QAbstractItemModel* model = sourceModel();
    const auto state = static_cast<PlantState>(
        model->index(sourceRow, 0, sourceParent).data(PlantTableModel::StateRole).toInt());
    // A chosen state overrides the silent switch: with Silent chosen, silent rows show even while
    // showSilent_ is false.
    if (state_ ? state != *state_ : (state == PlantState::Silent && !showSilent_))
        return false;
    if (search_.isEmpty())
        return true;
    for (int column = 0; column < model->columnCount(sourceParent); ++column)
        if (model->index(sourceRow, column, sourceParent)
                .data(Qt::DisplayRole)
                .toString()
                .contains(search_, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace velmarix::gui
