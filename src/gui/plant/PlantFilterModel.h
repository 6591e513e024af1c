#pragma once

#include "plant/PlantState.h"

#include <QSortFilterProxyModel>
#include <optional>

namespace velmarix::gui {

// What the table shows of the rows: silent addresses only when asked, one state or all, and
// rows holding the search text in any column.
class PlantFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit PlantFilterModel(QObject* parent = nullptr);
    void setShowSilent(bool show);
    void setState(std::optional<PlantState> state);
    void setSearch(const QString& text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool showSilent_ = false;
    std::optional<PlantState> state_;
    QString search_;
};

} // namespace velmarix::gui
