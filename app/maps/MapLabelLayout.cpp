#include "maps/MapLabelLayout.h"

#include <QHash>
#include <QLineF>
#include <QMap>
#include <QPair>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

namespace {
// Side in pixels of the cells that sort rectangles by place, so a label is only tested against
// what lies near it (a library map may hold thousands of markers, a few pixels apart): about a
// marker's size, so a cell holds a handful of them however dense the map.
constexpr double CELL = 16.0;
// Pixels between a label and the other markers, so it is not read as their name.
constexpr double CLEARANCE = 3.0;
// Pixels between the further places tried along a marker's side.
constexpr double SLIDE = 4.0;
// Times the names left without a place beside their marker may go first and try again.
constexpr int REPAIR_PASSES = 4;

// Whether the gap between a and b is less than distance.
bool closer(const QRectF& a, const QRectF& b, double distance) {
    const double dx = std::max({0.0, a.left() - b.right(), b.left() - a.right()});
    const double dy = std::max({0.0, a.top() - b.bottom(), b.top() - a.bottom()});
    return dx * dx + dy * dy < distance * distance;
}

// Rectangles sorted into the cells of a frame by place; what lies outside the frame goes to its
// border cells.
class RectGrid {
public:
    RectGrid(int owners, const QRectF& frame) : m_seen(owners, -1) {
        const bool usable = frame.isValid() && std::isfinite(frame.width()) && std::isfinite(frame.height());
        m_frame = usable ? frame : QRectF(0, 0, CELL, CELL);
        // Cells of at least CELL pixels, and not too many of them for a frame zoomed far in.
        m_columns = int(std::clamp(std::ceil(m_frame.width() / CELL), 1.0, double(MAX_CELLS)));
        m_rows = int(std::clamp(std::ceil(m_frame.height() / CELL), 1.0, double(MAX_CELLS)));
        m_cellWidth = m_frame.width() / m_columns;
        m_cellHeight = m_frame.height() / m_rows;
        m_cells.resize(m_columns * m_rows);
    }

    void add(const QRectF& r, int owner) {
        m_rects.append(r);
        m_owners.append(owner);
        const int index = m_rects.size() - 1;
        forCells(r, [&](int cell) {
            m_cells[cell].append(index);
            return false;
        });
    }

    // Calls f(owner, rectangle) once for each rectangle whose cells meet r, until f returns true;
    // whether it did.
    template <typename F> bool any(const QRectF& r, F f) const {
        ++m_query;
        return forCells(r, [&](int cell) {
            for (int index : m_cells.at(cell)) {
                if (m_seen[index] == m_query)
                    continue;
                m_seen[index] = m_query;
                if (f(m_owners.at(index), m_rects.at(index)))
                    return true;
            }
            return false;
        });
    }

    const QRectF& frame() const { return m_frame; }

    // Whether a rectangle here shares area with r.
    bool meets(const QRectF& r) const {
        return any(r, [&](int, const QRectF& rect) { return r.intersects(rect); });
    }

    // Whether a rectangle here, except those skip(owner, rectangle) names, lies closer to r than
    // distance.
    template <typename Skip> bool anyCloser(const QRectF& r, double distance, Skip skip) const {
        return any(r.adjusted(-distance, -distance, distance, distance), [&](int owner, const QRectF& rect) {
            return closer(r, rect, distance) && !skip(owner, rect);
        });
    }

private:
    static constexpr int MAX_CELLS = 512;

    // Calls f on the index of each cell r meets until it returns true; whether it did.
    template <typename F> bool forCells(const QRectF& r, F f) const {
        const int x0 = column(r.left()), x1 = column(r.right());
        const int y0 = row(r.top()), y1 = row(r.bottom());
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (f(y * m_columns + x))
                    return true;
        return false;
    }

    static int index(double pixels, double origin, double side, int count) {
        const double c = std::floor((pixels - origin) / side);
        return std::isnan(c) ? 0 : int(std::clamp(c, 0.0, double(count - 1)));
    }
    int column(double x) const { return index(x, m_frame.left(), m_cellWidth, m_columns); }
    int row(double y) const { return index(y, m_frame.top(), m_cellHeight, m_rows); }

    QRectF m_frame;
    int m_columns = 1, m_rows = 1;
    double m_cellWidth = CELL, m_cellHeight = CELL;
    QVector<QRectF> m_rects;
    QVector<int> m_owners;
    QVector<QVector<int>> m_cells; // row by row
    // Which query last met each rectangle, so one spanning several cells counts once.
    mutable QVector<int> m_seen;
    mutable int m_query = 0;
};

// The pixels of the view whose centres lie inside a marker, summed from the top left, so a place
// over a marker is told at once on a crowded map; the exact test decides the places it passes.
class Coverage {
public:
    Coverage(const QVector<QRectF>& markers, const QRectF& view) {
        if (view.isEmpty() || !(view.width() < MAX_SIDE && view.height() < MAX_SIDE))
            return;
        m_left = int(std::floor(view.left()));
        m_top = int(std::floor(view.top()));
        m_width = int(std::ceil(view.right())) - m_left;
        m_height = int(std::ceil(view.bottom())) - m_top;
        // Each marker's pixels by rows: +1 where its run starts, -1 past its end.
        std::vector<int> runs(size_t(m_width + 1) * m_height, 0);
        for (const QRectF& m : markers) {
            int x0, x1, y0, y1;
            if (!inside(m, x0, x1, y0, y1))
                continue;
            for (int y = y0; y <= y1; ++y) {
                ++runs[size_t(y) * (m_width + 1) + x0];
                --runs[size_t(y) * (m_width + 1) + x1 + 1];
            }
        }
        m_sums.assign(size_t(m_width + 1) * (m_height + 1), 0);
        for (int y = 0; y < m_height; ++y) {
            int depth = 0, row = 0;
            for (int x = 0; x < m_width; ++x) {
                depth += runs[size_t(y) * (m_width + 1) + x];
                row += depth > 0 ? 1 : 0;
                m_sums[size_t(y + 1) * (m_width + 1) + x + 1] =
                    m_sums[size_t(y) * (m_width + 1) + x + 1] + row;
            }
        }
    }

    // Whether a marker surely shares area with r: a pixel centre lies inside both.
    bool hits(const QRectF& r) const {
        int x0, x1, y0, y1;
        if (m_sums.empty() || !inside(r, x0, x1, y0, y1))
            return false;
        const auto at = [this](int x, int y) { return m_sums[size_t(y) * (m_width + 1) + x]; };
        return at(x1 + 1, y1 + 1) - at(x0, y1 + 1) - at(x1 + 1, y0) + at(x0, y0) > 0;
    }

private:
    static constexpr double MAX_SIDE = 8192;

    // The pixels whose centres lie strictly inside r, as first and last column and row; false
    // when none does.
    bool inside(const QRectF& r, int& x0, int& x1, int& y0, int& y1) const {
        const auto first = [](double low) { return std::floor(low - 0.5) + 1; };
        const auto last = [](double high) { return std::ceil(high - 0.5) - 1; };
        const double fx0 = std::max(first(r.left()) - m_left, 0.0);
        const double fx1 = std::min(last(r.right()) - m_left, double(m_width - 1));
        const double fy0 = std::max(first(r.top()) - m_top, 0.0);
        const double fy1 = std::min(last(r.bottom()) - m_top, double(m_height - 1));
        if (!(fx0 <= fx1 && fy0 <= fy1))
            return false;
        x0 = int(fx0), x1 = int(fx1), y0 = int(fy0), y1 = int(fy1);
        return true;
    }

    int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    std::vector<int> m_sums; // (m_width + 1) x (m_height + 1), row by row
};

// Whether p lies on r, its edges included (r of a positive size, as markers are).
bool on(const QRectF& r, double x, double y) {
    return !r.isEmpty() && r.left() <= x && x <= r.right() && r.top() <= y && y <= r.bottom();
}

// Markers drawn at one place: each one's centre lies on the other.
bool atOneSpot(const QRectF& a, const QRectF& b) {
    return on(a, b.x() + b.width() / 2, b.y() + b.height() / 2) &&
           on(b, a.x() + a.width() / 2, a.y() + a.height() / 2);
}

// How far p lies from r: none when it lies on it.
double distanceTo(const QPointF& p, const QRectF& r) {
    const double dx = std::max({0.0, r.left() - p.x(), p.x() - r.right()});
    const double dy = std::max({0.0, r.top() - p.y(), p.y() - r.bottom()});
    return std::hypot(dx, dy);
}

// Whether rectangles of a positive size share area; a tight loop on a crowded map.
bool share(const QRectF& a, const QRectF& b) {
    return !a.isEmpty() && !b.isEmpty() && a.left() < b.right() && b.left() < a.right() &&
           a.top() < b.bottom() && b.top() < a.bottom();
}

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
    QVector<QRectF> out{
        // The corners first: a name there leaves the rest of that side to a neighbour's.
        QRectF(m.right(), m.bottom(), w, h),                // below right: where a lone label sits
        QRectF(m.right(), m.top() - h, w, h),               // above right
        QRectF(m.left() - w, m.bottom(), w, h),             // below left
        QRectF(m.left() - w, m.top() - h, w, h),            // above left
        QRectF(m.right(), m.center().y() - h / 2, w, h),    // right
        QRectF(m.left() - w, m.center().y() - h / 2, w, h), // left
        QRectF(m.center().x() - w / 2, m.bottom(), w, h),   // below
        QRectF(m.center().x() - w / 2, m.top() - h, w, h),  // above
    };
    // Then the places between those, still touching the marker, nearest first: a neighbour on
    // the usual places mostly leaves one of them free.
    QVector<QRectF> slid;
    for (double y = m.top() - h + SLIDE; y < m.bottom(); y += SLIDE) {
        slid.append(QRectF(m.right(), y, w, h));
        slid.append(QRectF(m.left() - w, y, w, h));
    }
    for (double x = m.left() - w + SLIDE; x < m.right(); x += SLIDE) {
        slid.append(QRectF(x, m.bottom(), w, h));
        slid.append(QRectF(x, m.top() - h, w, h));
    }
    const QPointF c = m.center();
    const auto distance = [&c](const QRectF& r) {
        const QPointF d = r.center() - c;
        return QPointF::dotProduct(d, d);
    };
    std::stable_sort(slid.begin(), slid.end(),
                     [&distance](const QRectF& a, const QRectF& b) { return distance(a) < distance(b); });
    return out + slid;
}

namespace {
// How a label ended up: touching its own marker or the spot of markers it lies in, in a column
// away from its spot, left out for want of room, left out as its spot shows all it can; or a
// marker without a name.
enum class Outcome { Beside, Away, LeftOut, SpotFull, NoName };

// The places around a marker, by the marker's and the label's size to a 64th of a pixel: most
// markers of a map share both, and each is sorted once.
using Around = QHash<QPair<QPair<qint64, qint64>, QPair<qint64, qint64>>, QVector<QRectF>>;

// One pass of placing, in the order given. `markers` holds every label's marker, shrunk;
// `shapes` the same rectangles, each once.
QVector<QRectF> placeInOrder(const QVector<MapLabelLayout::Label>& labels, const QVector<int>& order,
                             const RectGrid& markers, const RectGrid& shapes, const Coverage& coverage,
                             const QRectF& view, const QVector<QRectF>& covered, Around& around,
                             QVector<Outcome>& outcome) {
    const int n = labels.size();
    RectGrid placed(n, markers.frame());        // the labels placed so far
    RectGrid placedMarkers(n, markers.frame()); // and their markers
    RectGrid triedMarkers(n, markers.frame());  // the markers whose labels were tried
    QVector<QRectF> out(n);
    outcome.fill(Outcome::LeftOut, n);
    QVector<QRectF> moved;
    const auto places = [&](const QRectF& m, const QSizeF& s) -> const QVector<QRectF>& {
        const auto fine = [](double v) { return qint64(std::llround(v * 64)); };
        const auto key = qMakePair(qMakePair(fine(m.width()), fine(m.height())),
                                   qMakePair(fine(s.width()), fine(s.height())));
        auto it = around.find(key);
        if (it == around.end())
            it = around.insert(key, MapLabelLayout::candidates(QRectF(QPointF(0, 0), m.size()), s));
        moved.resize(it->size());
        for (int k = 0; k < it->size(); ++k)
            moved[k] = it->at(k).translated(m.topLeft());
        return moved;
    };
    for (const int i : order) {
        const QRectF own = labels.at(i).marker;
        const QSizeF size = labels.at(i).size;
        if (size.isEmpty()) {
            outcome[i] = Outcome::NoName; // only kept clear of
            continue;
        }

        // A spot holding all the names it can show takes no more, nor one where many found no
        // room: the cheap tests first, as a map zoomed far out has thousands of markers on one spot.
        int shownHere = 0, triedHere = 0;
        placedMarkers.any(own, [&](int, const QRectF& m) {
            shownHere += share(own, m) ? 1 : 0;
            return shownHere >= MapLabelLayout::MAX_AT_SPOT;
        });
        triedMarkers.any(own, [&](int, const QRectF& m) {
            triedHere += share(own, m) ? 1 : 0;
            return triedHere >= 2 * MapLabelLayout::MAX_AT_SPOT;
        });
        if (shownHere >= MapLabelLayout::MAX_AT_SPOT || triedHere >= 2 * MapLabelLayout::MAX_AT_SPOT) {
            outcome[i] = Outcome::SpotFull;
            continue;
        }

        // The markers drawn at the place of this one make its spot. A selected marker grown over
        // a neighbour does not: a name beside it would read as the selected station's.
        QVector<int> spot;
        QRectF anchor = own;
        markers.any(own, [&](int owner, const QRectF&) {
            if (owner != i && atOneSpot(own, labels.at(owner).marker)) {
                spot.append(owner);
                anchor |= labels.at(owner).marker;
            }
            return false;
        });

        // The same text at the same spot (recordings of one station) is written once: the
        // copies lie on the first.
        int twin = -1;
        for (int j : qAsConst(spot))
            if (!out.at(j).isNull() && !labels.at(i).text.isEmpty() &&
                labels.at(j).text == labels.at(i).text && labels.at(j).size == size && (twin < 0 || j < twin))
                twin = j;
        if (twin >= 0) {
            out[i] = out.at(twin);
            outcome[i] = outcome.at(twin);
            continue;
        }

        // Markers on the very place of this one (a receiver and its transmitter) are this
        // one's: a label beside them is beside its own.
        const QRectF ownShrunk = shrunk(own);
        triedMarkers.add(ownShrunk, i);
        const auto ownPlace = [&](int, const QRectF& m) {
            return std::abs(m.left() - ownShrunk.left()) < 1 && std::abs(m.top() - ownShrunk.top()) < 1 &&
                   std::abs(m.right() - ownShrunk.right()) < 1 &&
                   std::abs(m.bottom() - ownShrunk.bottom()) < 1;
        };
        // A name is read as the name of the marker nearest it: from the middle of a place, its
        // own marker (or one at its spot) lies nearer than any other.
        const auto nearestIsOwn = [&](const QRectF& t) {
            const QPointF c = t.center();
            double near = distanceTo(c, own);
            for (int j : qAsConst(spot))
                near = std::min(near, distanceTo(c, labels.at(j).marker));
            return !shapes.any(QRectF(c.x() - near - 1, c.y() - near - 1, 2 * near + 2, 2 * near + 2),
                               [&](int owner, const QRectF& m) {
                                   return owner != i && !ownPlace(owner, m) &&
                                          !atOneSpot(own, labels.at(owner).marker) &&
                                          distanceTo(c, labels.at(owner).marker) <= near;
                               });
        };
        // Never over another name, another marker (a name there hides it, and reads as its
        // name) or what the map draws over the names, never nearer another marker than its own,
        // never cut by the view's edge. Then a place clear of the other markers by a few pixels.
        // Places around the marker or its spot meet none of the markers at its place, so a
        // marker met there is another's.
        // A place cut by the view's edge is taken only when `whole` is false: the least cut.
        const auto choose = [&](const QVector<QRectF>& tries, bool around, bool whole) {
            QRectF best;
            std::pair<double, bool> bestCost{std::numeric_limits<double>::infinity(), true};
            for (const QRectF& t : tries) {
                const QRectF test = shrunk(t);
                const double cut = outside(test, view);
                if ((around && coverage.hits(test)) || (whole && cut > 0) || placed.meets(test) ||
                    std::any_of(covered.begin(), covered.end(),
                                [&test](const QRectF& c) { return c.intersects(test); }) ||
                    shapes.any(test,
                               [&](int owner, const QRectF& m) {
                                   return test.intersects(m) && !ownPlace(owner, m);
                               }) ||
                    !nearestIsOwn(t))
                    continue;
                const std::pair<double, bool> cost{cut, shapes.anyCloser(t, CLEARANCE, ownPlace)};
                if (cost < bestCost) {
                    bestCost = cost;
                    best = t;
                    if (cost == std::make_pair(0.0, false))
                        break;
                }
            }
            return best;
        };
        // Beside the marker; where markers drawn at its place leave it no side of its own, beside
        // the spot, which is beside it. A station the user works with (the first rank) is named
        // even where the view leaves no whole place: the one least cut by its edge.
        QRectF best;
        for (const bool whole : {true, false}) {
            if (!whole && labels.at(i).rank != 0)
                break;
            best = choose(places(own, size), true, whole);
            if (best.isNull() && !spot.isEmpty())
                best = choose(places(anchor, size), true, whole);
            if (!best.isNull())
                break;
        }
        Outcome how = Outcome::Beside;
        if (best.isNull() && !spot.isEmpty()) {
            // A crowded spot: a column grows on from the labels placed there already, on their
            // side of the spot, so no label floats away from it.
            QVector<QRectF> column;
            for (int j : qAsConst(spot)) {
                const QRectF& b = out.at(j);
                if (b.isNull())
                    continue;
                const double left =
                    b.center().x() < anchor.center().x() ? b.right() - size.width() : b.left();
                column.append(QRectF(QPointF(left, b.bottom()), size));
                column.append(QRectF(QPointF(left, b.top() - size.height()), size));
            }
            const QPointF c = anchor.center();
            std::stable_sort(column.begin(), column.end(), [&c](const QRectF& a, const QRectF& b) {
                return QLineF(c, a.center()).length() < QLineF(c, b.center()).length();
            });
            best = choose(column, false, true);
            how = Outcome::Away;
        }
        // With no free place the name is left out rather than written over another.
        if (best.isNull())
            continue;
        out[i] = best;
        outcome[i] = how;
        placed.add(best, i);
        placedMarkers.add(ownShrunk, i);
    }
    return out;
}

// Whether outcome a serves the user better than b: rank by rank, more names beside their
// markers, then more names shown.
bool better(const QVector<MapLabelLayout::Label>& labels, const QVector<Outcome>& a,
            const QVector<Outcome>& b) {
    QMap<int, QPair<int, int>> score; // rank: (beside in a - in b, shown in a - in b)
    for (int i = 0; i < labels.size(); ++i) {
        QPair<int, int>& s = score[labels.at(i).rank];
        s.first += (a.at(i) == Outcome::Beside) - (b.at(i) == Outcome::Beside);
        s.second += (a.at(i) <= Outcome::Away) - (b.at(i) <= Outcome::Away);
    }
    for (const QPair<int, int>& s : qAsConst(score))
        if (s != qMakePair(0, 0))
            return s.first > 0 || (s.first == 0 && s.second > 0);
    return false;
}
} // namespace

QVector<QRectF> MapLabelLayout::place(const QVector<Label>& labels, const QRectF& view,
                                      const QVector<QRectF>& covered) {
    const int n = labels.size();
    // Where markers and their labels may lie.
    QRectF frame = view;
    for (const Label& l : labels) {
        const double w = l.size.width(), h = l.size.height();
        frame |= l.marker.adjusted(-w, -h, w, h);
    }
    RectGrid markers(n, frame);
    for (int i = 0; i < n; ++i)
        markers.add(shrunk(labels.at(i).marker), i);
    // Each marker's rectangle once, where names are kept off: a spot may hold thousands alike.
    RectGrid shapes(n, frame);
    QVector<QRectF> distinct;
    QSet<QPair<QPair<qint64, qint64>, QPair<qint64, qint64>>> seen;
    for (int i = 0; i < n; ++i) {
        const QRectF r = shrunk(labels.at(i).marker);
        const auto quarter = [](double v) { return qint64(std::llround(v * 4)); };
        const auto key = qMakePair(qMakePair(quarter(r.left()), quarter(r.top())),
                                   qMakePair(quarter(r.width()), quarter(r.height())));
        if (!seen.contains(key)) {
            seen.insert(key);
            shapes.add(r, i);
            distinct.append(r);
        }
    }

    const Coverage coverage(distinct, view);

    // Within a rank, the names with the most markers within their reach first: they have the
    // fewest free places, and a lone marker's name finds room anywhere around it.
    QVector<int> crowd(n, 0);
    for (int i = 0; i < n; ++i) {
        const QRectF& own = labels.at(i).marker;
        const double reach = std::max(labels.at(i).size.width(), labels.at(i).size.height());
        markers.any(own.adjusted(-reach, -reach, reach, reach), [&](int owner, const QRectF& m) {
            crowd[i] += owner != i && closer(own, m, reach) ? 1 : 0;
            return crowd.at(i) >= MAX_AT_SPOT; // more make no difference, and a spot may hold thousands
        });
    }
    QVector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (labels.at(a).rank != labels.at(b).rank)
            return labels.at(a).rank < labels.at(b).rank;
        return crowd.at(a) > crowd.at(b);
    });

    QVector<Outcome> outcome;
    Around around;
    QVector<QRectF> out =
        placeInOrder(labels, order, markers, shapes, coverage, view, covered, around, outcome);
    // One name taking the place another needed: those that found none beside their marker go
    // first within their rank, and those that lost theirs to them too, while passes are left.
    QVector<bool> first(n, false);
    QVector<Outcome> last = outcome;
    for (int pass = 0; pass < REPAIR_PASSES; ++pass) {
        int missed = 0;
        for (int i = 0; i < n; ++i) {
            const bool miss = last.at(i) == Outcome::Away || last.at(i) == Outcome::LeftOut;
            missed += miss ? 1 : 0;
            first[i] = first.at(i) || miss;
        }
        // A view too crowded for many names is not worth a pass more: zooming in parts it.
        if (missed > MAX_AT_SPOT)
            break;
        QVector<int> next = order;
        std::stable_sort(next.begin(), next.end(), [&](int a, int b) {
            if (labels.at(a).rank != labels.at(b).rank)
                return labels.at(a).rank < labels.at(b).rank;
            return first.at(a) && !first.at(b);
        });
        if (next == order)
            break;
        order = next;
        const QVector<QRectF> trial =
            placeInOrder(labels, order, markers, shapes, coverage, view, covered, around, last);
        if (better(labels, last, outcome)) {
            outcome = last;
            out = trial;
        }
    }
    return out;
}

void MapLabelLayout::nameSharedSpots(const QVector<QRectF>& markers, QVector<bool>& seen) {
    if (seen.size() != markers.size())
        return;
    // The seen markers by the cell of their centre; a marker at one spot with another has its
    // centre within the other's rectangle, so in a cell next to the other's centre.
    double side = 0;
    for (const QRectF& m : markers)
        side = std::max({side, m.width(), m.height()});
    if (!(side > 0) || !std::isfinite(side))
        return;
    const auto cellOf = [side](const QPointF& p) {
        return qMakePair(qint64(std::floor(p.x() / side)), qint64(std::floor(p.y() / side)));
    };
    QHash<QPair<qint64, qint64>, QVector<int>> seenAt;
    for (int i = 0; i < markers.size(); ++i)
        if (seen.at(i) && std::isfinite(markers.at(i).center().x()) && std::isfinite(markers.at(i).center().y()))
            seenAt[cellOf(markers.at(i).center())].append(i);
    for (int i = 0; i < markers.size(); ++i) {
        const QRectF& own = markers.at(i);
        if (seen.at(i) || !std::isfinite(own.center().x()) || !std::isfinite(own.center().y()))
            continue;
        const QPair<qint64, qint64> c = cellOf(own.center());
        for (qint64 dx = -1; dx <= 1 && !seen.at(i); ++dx)
            for (qint64 dy = -1; dy <= 1 && !seen.at(i); ++dy)
                for (int j : seenAt.value(qMakePair(c.first + dx, c.second + dy)))
                    if (atOneSpot(own, markers.at(j))) {
                        seen[i] = true;
                        break;
                    }
    }
}

QVector<bool> MapLabelLayout::seenMarkers(const QVector<QRectF>& markers, const QVector<double>& depths,
                                          const QRectF& view) {
    const int n = markers.size();
    QVector<bool> seen(n, true);
    if (view.isEmpty() || !(view.width() < 8192 && view.height() < 8192) || depths.size() != n)
        return seen;
    const int left = int(std::floor(view.left())), top = int(std::floor(view.top()));
    const int width = int(std::ceil(view.right())) - left, height = int(std::ceil(view.bottom())) - top;
    // The pixels drawn so far, from the topmost marker down.
    std::vector<unsigned char> drawn(size_t(width) * size_t(height), 0);
    QVector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&depths](int a, int b) {
        return depths.at(a) != depths.at(b) ? depths.at(a) > depths.at(b) : a > b;
    });
    QHash<QPair<QPair<qint64, qint64>, QPair<qint64, qint64>>, bool> places;
    places.reserve(n);
    for (const int i : order) {
        const QRectF r = markers.at(i).normalized();
        if (!(std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right()) &&
              std::isfinite(r.bottom())))
            continue;
        const auto key = qMakePair(qMakePair(std::llround(r.left()), std::llround(r.top())),
                                   qMakePair(std::llround(r.right()), std::llround(r.bottom())));
        const auto found = places.constFind(key);
        if (found != places.constEnd()) {
            seen[i] = found.value();
            continue;
        }
        const auto clamp = [](double v, int high) { return int(std::clamp(v, 0.0, double(high))); };
        const int x0 = clamp(std::floor(r.left()) - left, width),
                  x1 = clamp(std::ceil(r.right()) - left, width);
        const int y0 = clamp(std::floor(r.top()) - top, height),
                  y1 = clamp(std::ceil(r.bottom()) - top, height);
        bool shows = false;
        for (int y = y0; y < y1 && x0 < x1; ++y) {
            unsigned char* row = drawn.data() + size_t(y) * size_t(width);
            shows = shows || std::memchr(row + x0, 0, size_t(x1 - x0)) != nullptr;
            std::memset(row + x0, 1, size_t(x1 - x0));
        }
        seen[i] = shows;
        places.insert(key, shows);
    }
    return seen;
}
