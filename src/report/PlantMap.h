#pragma once

#include "plant/PlantState.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QSet>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace velmarix::report {

// Where a range's cells lie: each /24 of it a 16 × 16 grid, one cell per address, under a
// heading naming the /24. The Plant window's map and the report's draw the same layout.
class PlantMapLayout {
public:
    static constexpr int Cell = 14;
    static constexpr int Margin = 6;
    static constexpr int Heading = 18;
    static constexpr int BlockHeight = Heading + 16 * Cell + Margin;

    void setRange(const std::vector<std::uint32_t>& addresses);

    const std::vector<std::uint32_t>& blocks() const { return blocks_; } // each /24's first
    const std::vector<std::uint32_t>& ordered() const { return ordered_; }
    bool contains(std::uint32_t address) const { return inRange_.contains(address); }
    int blockOf(std::uint32_t address) const;    // -1 when none holds it
    QRect blockRect(int block) const;            // its heading and grid
    QRect cellRect(std::uint32_t address) const; // empty when not in the range
    std::optional<std::uint32_t> addressAt(const QPoint& point) const;
    QSize size() const;

private:
    std::vector<std::uint32_t> blocks_;
    std::vector<std::uint32_t> ordered_;
    QSet<std::uint32_t> inRange_;
};

// How the map shows: the colour of each state is given by whoever draws it.
struct MapLook {
    std::function<QColor(PlantState)> colour;
    QFont font;
    QColor text = Qt::black;
    QColor background = Qt::white;
};

// Draws one /24 (its heading and its cells, each filled with the colour of its state) where the
// layout places it.
void drawMapBlock(QPainter& painter, const PlantMapLayout& layout, int block,
                  const std::function<PlantState(std::uint32_t)>& stateOf, const MapLook& look);

// One /24 alone as a picture, `scale` pixels per unit of the layout.
QImage mapBlockImage(const PlantMapLayout& layout, int block,
                     const std::function<PlantState(std::uint32_t)>& stateOf, const MapLook& look,
                     qreal scale);

} // namespace velmarix::report
