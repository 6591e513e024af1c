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

PlantMapView::PlantMapView(const PlantTableModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    const auto repaint = [this] { update(); };
    connect(&model_, &QAbstractItemModel::dataChanged, this, repaint);
    connect(&model_, &QAbstractItemModel::layoutChanged, this, repaint);
    connect(&model_, &QAbstractItemModel::modelReset, this, repaint);
}

void PlantMapView::setRange(const std::vector<std::uint32_t>& addresses) {
    layout_.setRange(addresses);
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
    return layout_.size();
}

QRect PlantMapView::cellRect(std::uint32_t address) const {
    return layout_.cellRect(address);
}

std::optional<std::uint32_t> PlantMapView::addressAt(const QPoint& point) const {
    return layout_.addressAt(point);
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
    const report::MapLook mapLook{stateColour, look::baseFont(), look::Text, look::Background};
    const auto stateOf = [this](std::uint32_t address) {
        const PlantRow* row = model_.rowOf(address);
        return row ? row->state : PlantState::NotLookedAt;
    };
    const std::vector<std::uint32_t>& blocks = layout_.blocks();
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const QRect area = layout_.blockRect(static_cast<int>(b));
        if (!area.adjusted(0, 0, 0, Margin).intersects(event->rect()))
            continue;
        report::drawMapBlock(p, layout_, static_cast<int>(b), stateOf, mapLook);
        for (std::uint32_t cell = 0; cell < 256; ++cell) {
            const std::uint32_t address = blocks[b] + cell;
            const QRect r = cellRect(address);
            if (r.isEmpty())
                continue;
            if (selected_.contains(address)) {
                p.setPen(QPen(look::Text, 2));
                p.drawRect(r.adjusted(1, 1, -1, -1));
            }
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
    if (layout_.ordered().empty())
        return;
    const std::uint32_t from = current_.value_or(layout_.ordered().front());
    const std::int64_t wanted = static_cast<std::int64_t>(from) + step;
    if (wanted < 0 || !layout_.contains(static_cast<std::uint32_t>(wanted)))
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
        return;
    }
    event->accept();
}

} // namespace velmarix::gui
