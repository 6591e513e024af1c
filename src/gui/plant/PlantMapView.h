#pragma once

#include "report/PlantMap.h"

#include <QSet>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

namespace velmarix::gui {

class PlantTableModel;

// A picture of the range (report::PlantMapLayout, drawn as the report draws it): each /24 of
// it a 16 × 16 grid, one cell per address, coloured by its state. The cell under the pointer names
// its address and station name; a click (or Space or Enter on the cell the arrows moved to) selects
// its row; selected rows outline their cells.
class PlantMapView : public QWidget {
    Q_OBJECT
public:
    static constexpr int Cell = report::PlantMapLayout::Cell;
    static constexpr int Margin = report::PlantMapLayout::Margin;
    static constexpr int Heading = report::PlantMapLayout::Heading;

    explicit PlantMapView(const PlantTableModel& model, QWidget* parent = nullptr);

    void setRange(const std::vector<std::uint32_t>& addresses);
    void setSelected(QSet<std::uint32_t> selected);
    const QSet<std::uint32_t>& selected() const { return selected_; }
    std::optional<std::uint32_t> current() const { return current_; }
    // Where the cell of `address` is drawn; empty when it is not in the range.
    QRect cellRect(std::uint32_t address) const;
    std::optional<std::uint32_t> addressAt(const QPoint& point) const;
    // What the cell says under the pointer: address, station name and state.
    QString cellText(std::uint32_t address) const;

    QSize sizeHint() const override;

signals:
    void addressActivated(std::uint32_t address, Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void moveCurrent(int step);

    const PlantTableModel& model_;
    report::PlantMapLayout layout_; // drawn as the report draws it
    QSet<std::uint32_t> selected_;
    std::optional<std::uint32_t> current_;
};

} // namespace velmarix::gui
