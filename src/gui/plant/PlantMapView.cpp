/*
 * Draws the addresses of a range as 16 by 16 grids, one below the other, and turns clicks and keys
 * into addressActivated. setRange splits the addresses into /24 blocks; cellRect maps an address
 * to its cell and addressAt maps a point back, and painting, tool tips and mouse all go through
 * these two. Colours are read from the table model at each paint, so a model change needs no more
 * than a repaint. The view never alters the selection itself: it reports the address, and outlines
 * what setSelected hands it.
 */
#include "gui/plant/PlantMapView.h"

#include "common/Ipv4Text.h"
#include "gui/Look.h"
#include "gui/plant/PlantStateLook.h"
#include "gui/plant/PlantTableModel.h"
#include "plant/DifferenceText.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>

namespace velmarix::gui {

namespace {

// The distance from one block's top to the next: its heading line, 16 rows of cells and the gap
// below. cellRect, addressAt and paintEvent must all use this same pitch, or clicks land on other
// cells than those drawn.
constexpr int kBlockHeight = PlantMapView::Heading + 16 * PlantMapView::Cell + PlantMapView::Margin;

} // namespace

PlantMapView::PlantMapView(const PlantTableModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setMouseTracking(true);
    // Takes focus by Tab and by click; without focus the arrow keys would not reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    const auto repaint = [this] { update(); };
    connect(&model_, &QAbstractItemModel::dataChanged, this, repaint);
    connect(&model_, &QAbstractItemModel::layoutChanged, this, repaint);
    connect(&model_, &QAbstractItemModel::modelReset, this, repaint);
}

void PlantMapView::setRange(const std::vector<std::uint32_t>& addresses) {
    ordered_ = addresses;
    inRange_ = QSet<std::uint32_t>(addresses.begin(), addresses.end());
    blocks_.clear();
    for (const std::uint32_t address : addresses)
        if (blocks_.empty() || blocks_.back() != (address & 0xFFFFFF00u))
            blocks_.push_back(address & 0xFFFFFF00u);
    current_ = addresses.empty() ? std::nullopt : std::optional(addresses.front());
    updateGeometry();
    resize(sizeHint());
    update();
}

void PlantMapView::setSelected(QSet<std::uint32_t> selected) {
    selected_ = std::move(selected);
    update();
}

QSize PlantMapView::sizeHint() const {
    // An empty range still reserves the height of one block, so the widget does not collapse.
    return {2 * Margin + 16 * Cell,
            Margin + static_cast<int>(std::max<std::size_t>(blocks_.size(), 1)) * kBlockHeight};
}

int PlantMapView::blockOf(std::uint32_t address) const {
    const auto found = std::lower_bound(blocks_.begin(), blocks_.end(), address & 0xFFFFFF00u);
    return found != blocks_.end() && *found == (address & 0xFFFFFF00u)
               ? static_cast<int>(found - blocks_.begin())
               : -1;
}

QRect PlantMapView::cellRect(std::uint32_t address) const {
    const int block = blockOf(address);
    if (block < 0 || !inRange_.contains(address))
        return {};
    const int cell = static_cast<int>(address & 0xFF);
    // The last byte picks the cell: for 37, 37 % 16 = 5 and 37 / 16 = 2, so the sixth column of
    // the third row.
    return {Margin + (cell % 16) * Cell,
            Margin + block * kBlockHeight + Heading + (cell / 16) * Cell, Cell, Cell};
}

std::optional<std::uint32_t> PlantMapView::addressAt(const QPoint& point) const {
    const int x = point.x() - Margin;
    const int y = point.y() - Margin;
    // Negative offsets are refused before any division: -1 / Cell truncates to 0, so a point in
    // the left margin would otherwise count as the first column.
    if (x < 0 || y < 0 || x >= 16 * Cell)
        return std::nullopt;
    const int block = y / kBlockHeight;
    // Negative within the heading, and 16 * Cell or more in the gap below the grid; neither
    // belongs to a cell.
    const int inBlock = y % kBlockHeight - Heading;
    if (block >= static_cast<int>(blocks_.size()) || inBlock < 0 || inBlock >= 16 * Cell)
        return std::nullopt;
    // The reverse of cellRect: row 2, column 5 gives 2 * 16 + 5 = 37, added to the block's base
    // address. A grid place outside the range is still no address.
    const std::uint32_t address = blocks_[static_cast<std::size_t>(block)] +
                                  static_cast<std::uint32_t>((inBlock / Cell) * 16 + x / Cell);
    return inRange_.contains(address) ? std::optional(address) : std::nullopt;
}

QString PlantMapView::cellText(std::uint32_t address) const {
    const PlantRow* row = model_.rowOf(address);
    QString text = dottedText(address);
    if (row && row->report() && !row->report()->stationName.isEmpty())
        text += QStringLiteral("  \"%1\"").arg(printableBytes(row->report()->stationName));
    if (row)
        text += QStringLiteral("  ") + model_.cellText(*row, PlantTableModel::State);
    return text;
}

void PlantMapView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(event->rect(), look::Background);
    p.setFont(look::baseFont());
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
        const int top = Margin + static_cast<int>(b) * kBlockHeight;
        // Blocks wholly above or below the exposed area are skipped, which spares 256 lookups for
        // each while scrolling.
        if (top > event->rect().bottom() || top + kBlockHeight < event->rect().top())
            continue;
        p.setPen(look::Text);
        p.drawText(QRect(Margin, top, 16 * Cell, Heading), Qt::AlignLeft | Qt::AlignVCenter,
                   dottedText(blocks_[b]) + QStringLiteral("/24"));
        for (std::uint32_t cell = 0; cell < 256; ++cell) {
            const std::uint32_t address = blocks_[b] + cell;
            const QRect r = cellRect(address);
            if (r.isEmpty())
                continue;
            const PlantRow* row = model_.rowOf(address);
            // The fill is inset by one pixel so that background shows between cells. An address
            // the model has no row for is coloured as not looked at.
            p.fillRect(r.adjusted(1, 1, -1, -1),
                       stateColour(row ? row->state : PlantState::NotLookedAt));
            if (selected_.contains(address)) {
                p.setPen(QPen(look::Text, 2));
                p.drawRect(r.adjusted(1, 1, -1, -1));
            }
            // The dashed keyboard mark comes after the selection outline, so it stays visible on a
            // selected cell, and shows only while the view has the focus.
            if (hasFocus() && current_ == address) {
                p.setPen(QPen(look::Pressed, 1, Qt::DashLine));
                p.drawRect(r.adjusted(0, 0, -1, -1));
            }
        }
    }
}

void PlantMapView::mousePressEvent(QMouseEvent* event) {
    if (const std::optional<std::uint32_t> address = addressAt(event->position().toPoint())) {
        current_ = address;
        emit addressActivated(*address, event->modifiers());
        update();
    }
}

bool PlantMapView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // QToolTip guesses from the content whether a text is markup, so the conversion keeps a
        // station name holding "<" as it is written. Passing the cell's rectangle makes the tip go
        // once the pointer leaves that cell.
        if (const std::optional<std::uint32_t> address = addressAt(help->pos()))
            QToolTip::showText(help->globalPos(),
                               Qt::convertFromPlainText(cellText(*address), Qt::WhiteSpaceNormal),
                               this, cellRect(*address));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void PlantMapView::moveCurrent(int step) {
    if (ordered_.empty())
        return;
    const std::uint32_t from = current_.value_or(ordered_.front());
    const std::int64_t wanted = static_cast<std::int64_t>(from) + step;
    if (wanted < 0 || !inRange_.contains(static_cast<std::uint32_t>(wanted)))
        return;
    current_ = static_cast<std::uint32_t>(wanted);
    update();
}

void PlantMapView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
        moveCurrent(-1);
        break;
    case Qt::Key_Right:
        moveCurrent(1);
        break;
    case Qt::Key_Up:
        moveCurrent(-16);
        break;
    case Qt::Key_Down:
        moveCurrent(16);
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (current_)
            emit addressActivated(*current_, event->modifiers());
        break;
    default:
        QWidget::keyPressEvent(event);
        // Returns before accept(), so a key not handled here can still go on to the parent widget.
        return;
    }
    event->accept();
}

} // namespace velmarix::gui
