#pragma once
// What a line of millions of readings looks like on a screen a thousand pixels wide:
// for each pixel column, the first and last reading in it and the lowest and highest
// between. The pyramid keeps the minimum and maximum of every block of 16 readings,
// of every 4 such blocks, and so on, so that the columns of any view are found from
// about one block per column, whatever the number of readings: drawing costs the same
// at ten million readings as at a hundred thousand.
//
// It keeps only the block summaries; the readings themselves stay where the caller
// keeps them, and are reached through `pointAt` for the few blocks that straddle a
// column border at the finest level.

#include <functional>
#include <vector>

namespace trend {

struct PlotPoint {
    double x = 0;
    double y = 0;
};

// One pixel column of a view and the readings that fall in it.
struct PlotColumn {
    int column = 0;  // 0 .. columns - 1
    double first = 0; // y of the first reading in the column
    double last = 0;  // y of the last
    double low = 0;
    double high = 0;
    int count = 0;
};

class MinMaxPyramid
{
public:
    static constexpr int LeafSize = 16; // readings per block of the finest level
    static constexpr int Fanout = 4;    // blocks of one level per block of the next

    // Point i of the caller's readings, which are in order of x.
    using PointAt = std::function<PlotPoint(int)>;

    void clear();
    // Enters the next reading; x is not below the previous one's (the caller rebuilds
    // otherwise).
    void append(double x, double y);
    // Rebuilt from `count` readings.
    void rebuild(int count, const PointAt &pointAt);

    int size() const { return count; }
    int levels() const { return int(blocks.size()); }

    // The readings with x in [from, to] spread over `columns` equal pixel columns, in
    // column order, columns without readings left out.
    std::vector<PlotColumn> columns(double from, double to, int columns, const PointAt &pointAt) const;
    // The number of readings with x in [from, to].
    int countBetween(double from, double to, const PointAt &pointAt) const;
    // The index of the first reading with x at or after `x` (size() if none).
    int lowerBound(double x, const PointAt &pointAt) const;

private:
    struct Block {
        double firstX, lastX, firstY, lastY, low, high;
    };

    int blockSize(int level) const;
    void enterBlock(int level, int b, std::vector<PlotColumn> &out, double from, double width, int columns,
                    const PointAt &pointAt) const;

    int count = 0;
    std::vector<std::vector<Block>> blocks; // [level][block]
};

} // namespace trend
