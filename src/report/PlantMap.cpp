/*
 * Places the addresses of a range on a map and paints it, one grid per /24. The layout works in
 * its own units and converts both ways, from address to rectangle and from point to address, so
 * drawing and hit testing agree. setRange must run first, since the other methods read the block
 * list and the address set it fills. The drawing functions ask the layout for each rectangle and
 * the caller for each state and colour.
 */
#include "report/PlantMap.h"

#include "common/Ipv4Text.h"

#include <QPainter>

#include <algorithm>

namespace velmarix::report {

void PlantMapLayout::setRange(const std::vector<std::uint32_t>& addresses) {
    // The addresses must come in ascending order. A block is compared only with the last one
    // added, and blockOf does a binary search on the result.
    ordered_ = addresses;
    inRange_ = QSet<std::uint32_t>(addresses.begin(), addresses.end());
    blocks_.clear();
    for (const std::uint32_t address : addresses)
        if (blocks_.empty() || blocks_.back() != (address & 0xFFFFFF00u))
            blocks_.push_back(address & 0xFFFFFF00u);
}

int PlantMapLayout::blockOf(std::uint32_t address) const {
    const auto found = std::lower_bound(blocks_.begin(), blocks_.end(), address & 0xFFFFFF00u);
    return found != blocks_.end() && *found == (address & 0xFFFFFF00u)
               ? static_cast<int>(found - blocks_.begin())
               : -1;
}

QRect PlantMapLayout::blockRect(int block) const {
    return {Margin, Margin + block * BlockHeight, 16 * Cell, Heading + 16 * Cell};
}

QRect PlantMapLayout::cellRect(std::uint32_t address) const {
    const int block = blockOf(address);
    if (block < 0 || !inRange_.contains(address))
        return {};
    // Example: an address ending in 37 is column 5, row 2. In block 0 its cell starts at x = 6 + 5
    // * 14 = 76 and y = 6 + 18 + 2 * 14 = 52.
    const int cell = static_cast<int>(address & 0xFF);
    return {Margin + (cell % 16) * Cell,
            Margin + block * BlockHeight + Heading + (cell / 16) * Cell, Cell, Cell};
}

std::optional<std::uint32_t> PlantMapLayout::addressAt(const QPoint& point) const {
    const int x = point.x() - Margin;
    const int y = point.y() - Margin;
    // Negative values are refused before the division, which rounds towards zero: x = -3 would
    // otherwise give column 0.
    if (x < 0 || y < 0 || x >= 16 * Cell)
        return std::nullopt;
    const int block = y / BlockHeight;
    // Below 0 the point is on the heading; from 224 on it is in the gap under the grid.
    const int inBlock = y % BlockHeight - Heading;
    if (block >= static_cast<int>(blocks_.size()) || inBlock < 0 || inBlock >= 16 * Cell)
        return std::nullopt;
    const std::uint32_t address = blocks_[static_cast<std::size_t>(block)] +
                                  static_cast<std::uint32_t>((inBlock / Cell) * 16 + x / Cell);
    return inRange_.contains(address) ? std::optional(address) : std::nullopt;
}

QSize PlantMapLayout::size() const {
    // An empty range still takes the height of one block.
    return {2 * Margin + 16 * Cell,
            Margin + static_cast<int>(std::max<std::size_t>(blocks_.size(), 1)) * BlockHeight};
}

void drawMapBlock(QPainter& painter, const PlantMapLayout& layout, int block,
                  const std::function<PlantState(std::uint32_t)>& stateOf, const MapLook& look) {
    const QRect area = layout.blockRect(block);
    // The index is not checked, so block must be one of the layout's.
    const std::uint32_t first = layout.blocks()[static_cast<std::size_t>(block)];
    painter.setFont(look.font);
    painter.setPen(look.text);
    painter.drawText(QRect(area.left(), area.top(), area.width(), PlantMapLayout::Heading),
                     Qt::AlignLeft | Qt::AlignVCenter, dottedText(first) + QStringLiteral("/24"));
    for (std::uint32_t cell = 0; cell < 256; ++cell) {
        const QRect r = layout.cellRect(first + cell);
        // One unit is taken off each side, leaving a 12 by 12 square and a gap between neighbours.
        if (!r.isEmpty())
            painter.fillRect(r.adjusted(1, 1, -1, -1), look.colour(stateOf(first + cell)));
    }
}

QImage mapBlockImage(const PlantMapLayout& layout, int block,
                     const std::function<PlantState(std::uint32_t)>& stateOf, const MapLook& look,
                     qreal scale) {
    const QRect area = layout.blockRect(block);
    QImage image((QSizeF(area.size()) * scale).toSize(), QImage::Format_RGB32);
    image.fill(look.background);
    QPainter painter(&image);
    painter.scale(scale, scale);
    // Called after scale, so the offset counts in layout units and the block's corner lands at 0,
    // 0 for any scale.
    painter.translate(-area.topLeft());
    drawMapBlock(painter, layout, block, stateOf, look);
    return image;
}

} // namespace velmarix::report
