#pragma once

#include <QFont>
#include <QStandardItem>

// A cell of the windows' tables: its text, centred, read-only. Made so when created, which
// keeps an append as cheap at row 100,000 as at row 10.
inline QStandardItem *tableCell(const QString &text)
{
    auto *item = new QStandardItem(text);
    item->setData(int(Qt::AlignCenter), Qt::TextAlignmentRole);
    item->setEditable(false);
    return item;
}

// `font` made `factor` times larger, whether it is sized in points or in pixels (the
// application's font may be either).
inline QFont scaledFont(QFont font, double factor)
{
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else if (font.pixelSize() > 0)
        font.setPixelSize(int(font.pixelSize() * factor + 0.5));
    return font;
}
