#pragma once

#include <QStyledItemDelegate>

namespace kelvo {

// Paints a table cell as the model gives it, then the red zigzag under a
// marked cell; the comment column green and word-wrapped.
class TableDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

// The zigzag: segments 4 pixels wide and 2 high, 3 pixels inside the cell's bottom edge.
void paintZigzag(QPainter &painter, const QRect &cell);

} // namespace kelvo
