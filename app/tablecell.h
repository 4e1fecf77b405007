#pragma once

#include <QStandardItem>

// A cell of either table: its text, centred, read-only. Made so when created, which
// keeps an append as cheap at row 100,000 as at row 10.
inline QStandardItem *tableCell(const QString &text)
{
    auto *item = new QStandardItem(text);
    item->setData(int(Qt::AlignCenter), Qt::TextAlignmentRole);
    item->setEditable(false);
    return item;
}
