#include "maps/MapLabelLayout.h"

#include <QHash>

#include <cmath>
#include <limits>

namespace {
// Side in pixels of the cells that sort rectangles by place, so a label is only tested against
// what lies near it (a library map may hold thousands of markers).
constexpr double CELL = 64.0;
// Stacked places tried above and below a crowded spot before giving up on a free one.
constexpr int STACK_DEPTH = 12;

class RectGrid {
public:
    void add(const QRectF& r, int owner) {
        const int index = m_rects.size();
        m_rects.append(r);
        m_owners.append(owner);
        forCells(r, [&](qint64 cell) { m_cells[cell].append(index); });
    }
    // The area of r covered by the rectangles here, except those of the skipped owners.
    double overlap(const QRectF& r, const QVector<int>& skipped) const {
        double area = 0;
        QVector<int> seen;
        forCells(r, [&](qint64 cell) {
            const auto it = m_cells.constFind(cell);
            if (it == m_cells.constEnd())
                return;
            for (int index : it.value()) {
                if (seen.contains(index) || skipped.contains(m_owners.at(index)))
                    continue;
                seen.append(index);
                const QRectF common = r.intersected(m_rects.at(index));
                if (!common.isEmpty())
                    area += common.width() * common.height();
            }
        });
        return area;
    }

    // The owners of the rectangles that share area with r.
    QVector<int> ownersMeeting(const QRectF& r) const {
        QVector<int> owners;
        forCells(r, [&](qint64 cell) {
            const auto it = m_cells.constFind(cell);
            if (it == m_cells.constEnd())
                return;
            for (int index : it.value())
                if (!owners.contains(m_owners.at(index)) && r.intersects(m_rects.at(index)))
                    owners.append(m_owners.at(index));
        });
        return owners;
    }

private:
    template <typename F> static void forCells(const QRectF& r, F f) {
        const int x0 = int(std::floor(r.left() / CELL)), x1 = int(std::floor(r.right() / CELL));
        const int y0 = int(std::floor(r.top() / CELL)), y1 = int(std::floor(r.bottom() / CELL));
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y)
                f((qint64(x) << 32) ^ qint64(quint32(y)));
    }

    QVector<QRectF> m_rects;
    QVector<int> m_owners;
    QHash<qint64, QVector<int>> m_cells; // by cell: (column << 32) ^ row
};

// Rectangles that only touch share no area; a sliver of rounding is not an overlap either.
QRectF shrunk(const QRectF& r) {
    return r.adjusted(0.5, 0.5, -0.5, -0.5);
}
} // namespace

QVector<QRectF> MapLabelLayout::candidates(const QRectF& m, const QSizeF& s) {
    const double w = s.width(), h = s.height();
    QVector<QRectF> out;
    const auto at = [&](double x, double y) { out.append(QRectF(x, y, w, h)); };
    at(m.right(), m.bottom());                   // below right: where a lone label sits
    at(m.right(), m.center().y() - h / 2);       // right
    at(m.right(), m.top() - h);                  // above right
    at(m.left() - w, m.bottom());                // below left
    at(m.left() - w, m.center().y() - h / 2);    // left
    at(m.left() - w, m.top() - h);               // above left
    at(m.center().x() - w / 2, m.bottom());      // below
    at(m.center().x() - w / 2, m.top() - h);     // above
    // A crowded spot: a column on each side, growing away from the marker.
    for (int k = 1; k <= STACK_DEPTH; ++k) {
        at(m.right(), m.bottom() + k * h);
        at(m.right(), m.top() - (k + 1) * h);
        at(m.left() - w, m.bottom() + k * h);
        at(m.left() - w, m.top() - (k + 1) * h);
    }
    return out;
}

QVector<QRectF> MapLabelLayout::place(const QVector<Label>& labels) {
    RectGrid markers;
    for (int i = 0; i < labels.size(); ++i)
        markers.add(shrunk(labels.at(i).marker), i);
    RectGrid placed;
    QVector<QRectF> out;
    out.reserve(labels.size());
    for (int i = 0; i < labels.size(); ++i) {
        const QRectF own = labels.at(i).marker;
        // Markers at the label's own spot are not in its way: it sits beside all of them.
        QVector<int> spot = markers.ownersMeeting(own);
        spot.append(i);
        QRectF best;
        double bestOverlap = std::numeric_limits<double>::infinity();
        for (const QRectF& c : candidates(own, labels.at(i).size)) {
            const QRectF test = shrunk(c);
            const double overlap = placed.overlap(test, {}) + markers.overlap(test, spot);
            if (overlap < bestOverlap) {
                bestOverlap = overlap;
                best = c;
                if (overlap == 0)
                    break;
            }
        }
        out.append(best);
        placed.add(best, i);
    }
    return out;
}
