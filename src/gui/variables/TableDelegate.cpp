/*
 * Decides how each cell of a table page is painted, all from the roles the page model returns for
 * it. A colour cell becomes a filled bar and nothing else is drawn. Any other cell gets the
 * default painting, with a red zigzag added when the model flags an error. A comment cell is green
 * and word-wrapped, and it is 8 pixels taller than its default size.
 */
#include "TableDelegate.h"

#include "variables/TablePageModel.h"

#include <QPainter>
#include <QPainterPath>

namespace kelvo {

using vars::TablePageModel;

void paintZigzag(QPainter &painter, const QRect &cell)
{
    // Each zigzag tooth rises 2 pixels from this baseline. Example: with left 0 and right 20,
    // points go to x = 6, 10, 14, 18 and then stop, because 22 is past 19.
    const int base = cell.bottom() - 3;
    QPainterPath path;
    path.moveTo(cell.left() + 2, base);
    bool up = true;
    for (int x = cell.left() + 2; x + 4 <= cell.right() - 1; x += 4) {
        path.lineTo(x + 4, up ? base - 2 : base);
        up = !up;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::red, 1));
    painter.drawPath(path);
    painter.restore();
}

void TableDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(TablePageModel::CommentRole).toBool()) {
        // Green is also set for highlighted text, so a selected comment stays green.
        option->features |= QStyleOptionViewItem::WrapText;
        option->palette.setColor(QPalette::Text, QColor(0, 128, 0));
        option->palette.setColor(QPalette::HighlightedText, QColor(0, 128, 0));
    }
}

void TableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (const QVariant colour = index.data(TablePageModel::ColourRole); colour.isValid()) {
        // A track's colour is shown as a bar of it.
        painter->fillRect(option.rect.adjusted(3, 3, -3, -3), QColor::fromRgba(colour.toUInt()));
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
    if (index.data(TablePageModel::ErrorMarkRole).toBool())
        paintZigzag(*painter, option.rect);
}

QSize TableDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    if (index.data(TablePageModel::CommentRole).toBool())
        s.setHeight(s.height() + 8);
    return s;
}

} // namespace kelvo
