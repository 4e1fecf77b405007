/*
 * Summarises an x-ordered series into levels of blocks and answers pixel-column queries from them.
 * append() updates one block per level; rebuild() replays the whole series through it. columns()
 * picks a level by density, and enterBlock() descends from there only where a block does not fit
 * into one column, handing its results to merge() in x order. Block positions come from reading
 * indices, so pointAt must yield the same readings in the same order as they were appended.
 */
#include "trend/minmaxpyramid.h"

#include <algorithm>
#include <cmath>

namespace trend {

void MinMaxPyramid::clear()
{
    count = 0;
    blocks.clear();
}

int MinMaxPyramid::blockSize(int level) const
{
    int size = LeafSize;
    for (int l = 0; l < level; ++l)
        size *= Fanout;
    return size;
}

void MinMaxPyramid::append(double x, double y)
{
    const int index = count++;
    if (blocks.empty())
        blocks.emplace_back();
    for (int level = 0; level < levels(); ++level) {
        std::vector<Block> &row = blocks[std::size_t(level)];
        const std::size_t b = std::size_t(index / blockSize(level));
        // Indices grow by one, so b is either the last block or the one just after it. Reading 16
        // has b = 1 on level 0 and opens a second block there.
        if (b == row.size()) {
            row.push_back(Block{x, x, y, y, y, y});
        } else {
            Block &block = row[b];
            block.lastX = x;
            block.lastY = y;
            block.low = std::min(block.low, y);
            block.high = std::max(block.high, y);
        }
    }
    // The top level always has one block: a second one starts the level above, which
    // sums up the two.
    while (blocks.back().size() > 1) {
        const std::vector<Block> &top = blocks.back();
        Block whole = top.front();
        for (const Block &block : top) {
            whole.lastX = block.lastX;
            whole.lastY = block.lastY;
            whole.low = std::min(whole.low, block.low);
            whole.high = std::max(whole.high, block.high);
        }
        // The summary is complete before this call, which may reallocate blocks and leave the
        // reference top dangling.
        blocks.push_back({whole});
    }
}

void MinMaxPyramid::rebuild(int points, const PointAt &pointAt)
{
    clear();
    for (int i = 0; i < points; ++i) {
        const PlotPoint p = pointAt(i);
        append(p.x, p.y);
    }
}

int MinMaxPyramid::lowerBound(double x, const PointAt &pointAt) const
{
    int low = 0;
    int high = count;
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (pointAt(mid).x < x)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

int MinMaxPyramid::countBetween(double from, double to, const PointAt &pointAt) const
{
    // Written as a negation so that a NaN bound also gives 0.
    if (!(from <= to))
        return 0;
    // The next double above `to` turns the lower bound into an upper one, so readings exactly at
    // `to` are counted.
    return lowerBound(std::nextafter(to, INFINITY), pointAt) - lowerBound(from, pointAt);
}

namespace {

int columnOf(double x, double from, double width, int columns)
{
    const double c = std::floor((x - from) / width);
    // Clamped while still a double, before the conversion to int. The right border belongs to the
    // last column: from 0 with width 1 and 10 columns, x = 10 gives 10 and becomes 9.
    return int(std::clamp(c, 0.0, double(columns - 1)));
}

// Adds a run of readings (first y, last y, lowest, highest) that lies in one column.
void merge(std::vector<PlotColumn> &out, int column, double first, double last, double low, double high, int n)
{
    // Only the last entry is compared, so runs must arrive in column order; otherwise a column
    // would appear twice.
    if (out.empty() || out.back().column != column) {
        out.push_back(PlotColumn{column, first, last, low, high, n});
        return;
    }
    PlotColumn &c = out.back();
    c.last = last;
    c.low = std::min(c.low, low);
    c.high = std::max(c.high, high);
    c.count += n;
}

} // namespace

void MinMaxPyramid::enterBlock(int level, int b, std::vector<PlotColumn> &out, double from, double width,
                               int columns, const PointAt &pointAt) const
{
    const Block &block = blocks[std::size_t(level)][std::size_t(b)];
    const double to = from + width * columns;
    if (block.lastX < from || block.firstX > to)
        return;
    const int size = blockSize(level);
    const int begin = b * size;
    const int end = std::min(begin + size, count);
    // A block wholly in view whose first and last x share a column needs no descent: x is ordered,
    // so everything between them is in that column too.
    if (block.firstX >= from && block.lastX <= to) {
        const int column = columnOf(block.firstX, from, width, columns);
        if (column == columnOf(block.lastX, from, width, columns)) {
            merge(out, column, block.firstY, block.lastY, block.low, block.high, end - begin);
            return;
        }
    }
    if (level == 0) {
        for (int i = begin; i < end; ++i) {
            const PlotPoint p = pointAt(i);
            if (p.x >= from && p.x <= to)
                merge(out, columnOf(p.x, from, width, columns), p.y, p.y, p.y, p.y, 1);
        }
        return;
    }
    // Rounded up, since the last block may be part full. With 100 readings, block 1 of level 1
    // holds 64 to 99: 36 readings, so (36 + 15) / 16 = 3 children.
    const int children = (end - begin + blockSize(level - 1) - 1) / blockSize(level - 1);
    for (int c = 0; c < children; ++c)
        enterBlock(level - 1, b * Fanout + c, out, from, width, columns, pointAt);
}

std::vector<PlotColumn> MinMaxPyramid::columns(double from, double to, int columns, const PointAt &pointAt) const
{
    std::vector<PlotColumn> out;
    if (count == 0 || columns <= 0 || !(from < to))
        return out;
    const double width = (to - from) / columns;
    const int first = lowerBound(from, pointAt);
    const int last = lowerBound(std::nextafter(to, INFINITY), pointAt); // one past
    const int shown = last - first;
    if (shown <= 0)
        return out;
    // The coarsest level whose blocks still average at most one column.
    int level = -1;
    // For 1000000 readings in 1000 columns, block size 256 passes and 1024 does not, so level 2 is
    // used.
    while (level + 1 < levels() && blockSize(level + 1) * columns <= shown)
        ++level;
    if (level < 0) {
        // Few readings in view: each one by itself.
        for (int i = first; i < last; ++i) {
            const PlotPoint p = pointAt(i);
            merge(out, columnOf(p.x, from, width, columns), p.y, p.y, p.y, p.y, 1);
        }
        return out;
    }
    const int size = blockSize(level);
    // The blocks at both ends may also hold readings outside the view; enterBlock() leaves those
    // out.
    for (int b = first / size; b <= (last - 1) / size; ++b)
        enterBlock(level, b, out, from, width, columns, pointAt);
    return out;
}

} // namespace trend
