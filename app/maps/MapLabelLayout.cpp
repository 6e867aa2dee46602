#include "maps/MapLabelLayout.h"

#include <QHash>
#include <QLineF>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Side in pixels of the cells that sort rectangles by place, so a label is only tested against
// what lies near it (a library map may hold thousands of markers).
constexpr double CELL = 64.0;
// Pixels between a label and the other markers, so it is not read as their name.
constexpr double CLEARANCE = 3.0;

double gap(const QRectF& a, const QRectF& b) {
    const double dx = std::max({0.0, a.left() - b.right(), b.left() - a.right()});
    const double dy = std::max({0.0, a.top() - b.bottom(), b.top() - a.bottom()});
    return std::hypot(dx, dy);
}

// Rectangles sorted into cells by place.
class RectGrid {
public:
    explicit RectGrid(int owners) : m_seen(owners, -1) {}

    void add(const QRectF& r, int owner) {
        m_rects.append(r);
        m_owners.append(owner);
        const int index = m_rects.size() - 1;
        forCells(r, [&](qint64 cell) { m_cells[cell].append(index); });
    }

    // Calls f(owner, rectangle) once for each rectangle whose cells meet r, until f returns true;
    // whether it did.
    template <typename F> bool any(const QRectF& r, F f) const {
        ++m_query;
        bool stop = false;
        forCells(r, [&](qint64 cell) {
            const auto it = m_cells.constFind(cell);
            if (stop || it == m_cells.constEnd())
                return;
            for (int index : it.value()) {
                if (m_seen[index] == m_query)
                    continue;
                m_seen[index] = m_query;
                if (f(m_owners.at(index), m_rects.at(index))) {
                    stop = true;
                    return;
                }
            }
        });
        return stop;
    }

    // Whether a rectangle here shares area with r.
    bool meets(const QRectF& r) const {
        return any(r, [&](int, const QRectF& rect) { return r.intersects(rect); });
    }

    // The area of r covered by the rectangles here, except those skip(owner, rectangle) names.
    template <typename Skip> double overlap(const QRectF& r, Skip skip) const {
        double area = 0;
        any(r, [&](int owner, const QRectF& rect) {
            const QRectF common = r.intersected(rect);
            if (!common.isEmpty() && !skip(owner, rect))
                area += common.width() * common.height();
            return false;
        });
        return area;
    }

    // Whether a rectangle here, except those skip(owner, rectangle) names, lies closer to r than
    // distance.
    template <typename Skip> bool anyCloser(const QRectF& r, double distance, Skip skip) const {
        return any(r.adjusted(-distance, -distance, distance, distance), [&](int owner, const QRectF& rect) {
            return gap(r, rect) < distance && !skip(owner, rect);
        });
    }

private:
    template <typename F> static void forCells(const QRectF& r, F f) {
        const int x0 = cell(r.left()), x1 = cell(r.right());
        const int y0 = cell(r.top()), y1 = cell(r.bottom());
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y)
                f(qint64((quint64(quint32(x)) << 32) | quint32(y)));
    }

    // A marker far off screen, when zoomed in, still gets a cell of its own.
    static int cell(double pixels) {
        const double c = std::floor(pixels / CELL);
        return std::isnan(c) ? 0 : int(std::clamp(c, -1.0e9, 1.0e9));
    }

    QVector<QRectF> m_rects;
    QVector<int> m_owners;
    QHash<qint64, QVector<int>> m_cells; // by cell: column in the high half, row in the low
    // Which query last met each rectangle, so one spanning several cells counts once.
    mutable QVector<int> m_seen;
    mutable int m_query = 0;
};

// The area of r outside the view; none when there is no view to keep to.
double outside(const QRectF& r, const QRectF& view) {
    if (view.isEmpty())
        return 0;
    const QRectF inside = r.intersected(view);
    return r.width() * r.height() - inside.width() * inside.height();
}

// Rectangles that only touch share no area; a sliver of rounding is not an overlap either.
QRectF shrunk(const QRectF& r) {
    return r.adjusted(0.5, 0.5, -0.5, -0.5);
}
} // namespace

QVector<QRectF> MapLabelLayout::candidates(const QRectF& m, const QSizeF& s) {
    const double w = s.width(), h = s.height();
    return {
        QRectF(m.right(), m.bottom(), w, h),                 // below right: where a lone label sits
        QRectF(m.right(), m.center().y() - h / 2, w, h),     // right
        QRectF(m.right(), m.top() - h, w, h),                // above right
        QRectF(m.left() - w, m.bottom(), w, h),              // below left
        QRectF(m.left() - w, m.center().y() - h / 2, w, h),  // left
        QRectF(m.left() - w, m.top() - h, w, h),             // above left
        QRectF(m.center().x() - w / 2, m.bottom(), w, h),    // below
        QRectF(m.center().x() - w / 2, m.top() - h, w, h),   // above
    };
}

QVector<QRectF> MapLabelLayout::place(const QVector<Label>& labels, const QRectF& view,
                                      const QVector<QRectF>& covered) {
    const int n = labels.size();
    RectGrid markers(n);
    for (int i = 0; i < n; ++i)
        markers.add(shrunk(labels.at(i).marker), i);
    RectGrid placed(n);        // the labels placed so far
    RectGrid placedMarkers(n); // and their markers
    QVector<QRectF> out(n);
    for (int i = 0; i < n; ++i) {
        const QRectF own = labels.at(i).marker;
        const QSizeF size = labels.at(i).size;

        // A spot holding all the names it can show takes no more: the cheap test first, as a map
        // zoomed far out has thousands of markers on one spot.
        int shownHere = 0;
        placedMarkers.any(own, [&](int, const QRectF& m) {
            shownHere += own.intersects(m) ? 1 : 0;
            return shownHere >= MAX_AT_SPOT;
        });
        if (shownHere >= MAX_AT_SPOT)
            continue;

        // The markers drawn over this one make its spot.
        QVector<int> spot;
        QRectF anchor = own;
        markers.any(own, [&](int owner, const QRectF& m) {
            if (owner != i && own.intersects(m)) {
                spot.append(owner);
                anchor |= labels.at(owner).marker;
            }
            return false;
        });

        // The same text at the same spot (recordings of one station) is written once: the
        // copies lie on the first.
        int twin = -1;
        for (int j : qAsConst(spot))
            if (j < i && !out.at(j).isNull() && !labels.at(i).text.isEmpty() &&
                labels.at(j).text == labels.at(i).text && labels.at(j).size == size && (twin < 0 || j < twin))
                twin = j;
        if (twin >= 0) {
            out[i] = out.at(twin);
            continue;
        }

        QVector<QRectF> tries = candidates(own, size);
        // A crowded spot: a column grows on from the labels placed there already, on their side
        // of the spot, so no label floats away from it.
        QVector<QRectF> column;
        for (int j : qAsConst(spot)) {
            const QRectF& b = out.at(j);
            if (j > i || b.isNull())
                continue;
            const double left = b.center().x() < anchor.center().x() ? b.right() - size.width() : b.left();
            column.append(QRectF(QPointF(left, b.bottom()), size));
            column.append(QRectF(QPointF(left, b.top() - size.height()), size));
        }
        const QPointF c = anchor.center();
        std::stable_sort(column.begin(), column.end(), [&c](const QRectF& a, const QRectF& b) {
            return QLineF(c, a.center()).length() < QLineF(c, b.center()).length();
        });
        tries += column;

        // Markers on the very place of this one (a receiver and its transmitter) are this
        // one's: a label beside them is beside its own.
        const QRectF ownShrunk = shrunk(own);
        const auto ownPlace = [&](int owner, const QRectF& m) {
            return owner == i || (std::abs(m.left() - ownShrunk.left()) < 1 && std::abs(m.top() - ownShrunk.top()) < 1 &&
                                  std::abs(m.right() - ownShrunk.right()) < 1 &&
                                  std::abs(m.bottom() - ownShrunk.bottom()) < 1);
        };
        // Clear of the other names and of what the map draws over them: one over another cannot
        // be read, and where none is clear the name is left out. Then the least covered marker area, the part outside the view
        // counting too (the text would be cut); then a place clear of the other markers, where
        // it would be read as their name.
        QRectF best;
        double bestRest = std::numeric_limits<double>::infinity();
        bool bestMisleads = true;
        for (const QRectF& t : qAsConst(tries)) {
            const QRectF test = shrunk(t);
            if (placed.meets(test) ||
                std::any_of(covered.begin(), covered.end(), [&test](const QRectF& c) { return c.intersects(test); }))
                continue;
            const double rest = markers.overlap(test, ownPlace) + outside(test, view);
            if (rest > bestRest)
                continue;
            const bool misleads = markers.anyCloser(t, CLEARANCE, ownPlace);
            if (rest < bestRest || (bestMisleads && !misleads)) {
                bestRest = rest;
                bestMisleads = misleads;
                best = t;
                if (rest == 0 && !misleads)
                    break;
            }
        }
        if (best.isNull())
            continue;
        out[i] = best;
        placed.add(best, i);
        placedMarkers.add(ownShrunk, i);
    }
    return out;
}
