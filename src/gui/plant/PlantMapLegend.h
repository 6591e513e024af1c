#pragma once

#include "plant/PlantState.h"

#include <QList>
#include <QRect>
#include <QWidget>

namespace velmarix {
class LangStrings;
}

namespace velmarix::gui {

// What the map's colours mean: one line for each state the window shows, its colour as the
// map fills a cell with it, its mark and its word, in the window's language.
class PlantMapLegend : public QWidget {
    Q_OBJECT
public:
    PlantMapLegend(const LangStrings& texts, QWidget* parent = nullptr);

    // The states listed, in their order, and where each one's colour is drawn.
    const QList<PlantState>& states() const { return states_; }
    QRect swatchRect(PlantState state) const;

    QSize sizeHint() const override;
    // As narrow as a swatch and its mark: the map beside it sets the column's width.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int lineHeight() const;

    const LangStrings& texts_;
    QList<PlantState> states_;
};

} // namespace velmarix::gui
