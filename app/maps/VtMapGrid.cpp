/*
 * Draws and keeps up a metric grid over a QGraphicsView. The constructor adds the lasting
 * decorations to the view's scene: the axis titles, and two scale bars with their end ticks. draw
 * builds one group of dashed lines, one value label per line and two spacing labels; clear removes
 * them again, and update is clear followed by draw. Labels and bars ignore the view's
 * transformations, so their sizes are in pixels while their positions are scene points converted
 * from viewport pixels. updateLabelPosition puts them back on the border after the view moves.
 */
#include "maps/VtMapGrid.h"

#include <QGraphicsItemGroup>
#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QPainter>
#include <QPen>
#include <QScrollBar>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {
// Draws a gray, antialiased, cosmetic line on a transparent pixmap. The bar is a 150-pixel
// horizontal line and the tick a 14-pixel upright one; both are stretched or rotated later.
QPixmap lineImage(int w, int h, QLineF line) {
    QPixmap image(w, h);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::gray, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setCosmetic(true);
    p.setPen(pen);
    p.drawLine(line);
    return image;
}

// Wide enough for the power above any int: a map shown a few pixels high has a vast spacing.
qint64 powerOfTen(int exponent) {
    qint64 p = 1;
    for (int i = 0; i < exponent; ++i)
        p *= 10;
    return p;
}

int digitCount(int v) { return QString::number(std::abs(v)).size(); }

// The edge truncated towards zero to a multiple of the power of ten above the spacing.
int gridBase(int low, int spacing) {
    // For spacing 500 the unit is 1000, so low 12745 gives 12000 and low -12745 gives -12000.
    const qint64 unit = powerOfTen(digitCount(spacing));
    return int(low / unit * unit);
}
} // namespace

// Without a view that has a scene, the grid stays uninitialised, and draw, clear, update and
// setVisible then do nothing.
VtMapGrid::VtMapGrid(QGraphicsView* view, int border, double gridZ, double labelZ)
    : m_border(border), m_gridZ(gridZ), m_labelZ(labelZ), m_view(view) {
    if (!view || !view->scene()) {
        qWarning() << "Cannot initialize Map Grid from invalid view";
        return;
    }
    m_scene = view->scene();
    m_barImage = lineImage(150, 16, QLineF(0, 8, 150, 8));
    m_tickImage = lineImage(3, 16, QLineF(1, 1, 1, 15));

    m_eastingTitle = makeLabel("Easting[m]");
    m_northingTitle = makeLabel(QString());
    m_northingTitle->setRotation(270);
    m_scene->addItem(m_eastingTitle);
    m_scene->addItem(m_northingTitle);

    const auto bar = [this](const QPixmap& image, bool vertical) {
        auto* item = new QGraphicsPixmapItem(image);
        item->setFlag(QGraphicsItem::ItemIgnoresTransformations);
        item->setZValue(m_labelZ);
        if (vertical)
            item->setRotation(90);
        m_scene->addItem(item);
        return item;
    };
    m_hBar = bar(m_barImage, false);
    m_hTick1 = bar(m_tickImage, false);
    m_hTick2 = bar(m_tickImage, false);
    m_vBar = bar(m_barImage, true);
    m_vTick1 = bar(m_tickImage, true);
    m_vTick2 = bar(m_tickImage, true);
    m_initialised = true;
}

VtMapGrid::~VtMapGrid() {
    if (!m_initialised || !m_scene)
        return;
    clear();
    for (QGraphicsItem* item : decorations()) {
        m_scene->removeItem(item);
        delete item;
    }
}

QList<QGraphicsItem*> VtMapGrid::decorations() const {
    return {m_eastingTitle, m_northingTitle, m_hBar, m_hTick1, m_hTick2, m_vBar, m_vTick1, m_vTick2};
}

int VtMapGrid::findNearestHRNum(double v, FindHRNumMode1 mode) {
    if (v > -1 && v < 1)
        return 0;
    const double rounded = std::floor(v + 0.5);
    const bool negative = rounded < 0;
    // For a negative value the magnitude is rounded, so down and up swap: rounding -347 down
    // rounds 347 up to 500 and gives -500.
    if (negative && mode == RoundDown)
        mode = RoundUp;
    else if (negative && mode == RoundUp)
        mode = RoundDown;
    const QString digits = QString::number(std::fabs(rounded), 'f', 0);
    const int c = digits.at(0).digitValue();
    const double p = std::pow(10.0, digits.size() - 1);
    double result = 0;
    // Only the leading digit c and the digit count matter. 347 has c = 3 and p = 100, so it gives
    // 200 to the nearest, 200 down and 500 up. 1400 has c = 1 and gives 1000, or 2000 up.
    if (c == 1 || c == 2 || c == 5) {
        result = mode == RoundUp ? (c + 1) * p : c * p;
    } else if (mode == RoundDown) {
        result = (c == 3 || c == 4) ? 2 * p : 5 * p;
    } else if (mode == RoundUp) {
        result = (c == 3 || c == 4) ? 5 * p : 10 * p;
    } else if (mode == Nearest) {
        result = c == 3 ? 2 * p : (c == 8 || c == 9) ? 10 * p : 5 * p;
    } else {
        return 0;
    }
    const int r = int(std::lround(result));
    return negative ? -r : r;
}

namespace {
// Far zoomed out a line (the world is 6e9 map units wide) lies beyond what an int holds; clamped
// where a loop stepping by the spacing still cannot overflow.
int clampedLine(double v) {
    constexpr double limit = 1e9;
    return std::isnan(v) ? 0 : int(std::clamp(v, -limit, limit));
}
} // namespace

int VtMapGrid::firstLine(int low, int spacing) {
    const int base = gridBase(low, spacing);
    // For low 12745 and spacing 500: the base is 12000, and 745 rounded down gives 500. So 12500
    // minus twelve spacings gives 6500.
    return clampedLine(double(base) + findNearestHRNum(double(low) - base, RoundDown) - 12.0 * spacing);
}

int VtMapGrid::lastLine(int low, int high, int spacing) {
    const int base = gridBase(low, spacing);
    // With the same low and a high of 13600: 1600 rounded up gives 2000, so 14000 plus twelve
    // spacings gives 20000. Both ends start from the base of low.
    return clampedLine(double(base) + findNearestHRNum(double(high) - base, RoundUp) + 12.0 * spacing);
}

QPointF VtMapGrid::toScene(double px, double py) const { return m_view->mapToScene(QPoint(int(px), int(py))); }

double VtMapGrid::sceneLengthX(double pixels) const {
    // Maps a vector from the origin through the inverse transform, so the translation cancels and
    // only the pixel-to-scene scale along x remains.
    return std::abs(m_view->transform().inverted().map(QLineF(0, 0, pixels, 0)).dx());
}

double VtMapGrid::sceneLengthY(double pixels) const {
    return std::abs(m_view->transform().inverted().map(QLineF(0, 0, 0, pixels)).dy());
}

// The label starts at the right border; a label wider than the border moves left so its end stays in the view.
double VtMapGrid::verticalScaleLabelX() const {
    const int W = m_view->viewport()->width();
    const double width = m_vScaleLabel->boundingRect().width();
    return toScene(std::min(double(W - m_border), W - width), 0).x();
}

QGraphicsTextItem* VtMapGrid::makeLabel(const QString& text) const {
    auto* label = new QGraphicsTextItem(text);
    label->setFont(m_font);
    label->setFlag(QGraphicsItem::ItemIgnoresTransformations);
    label->setZValue(m_labelZ);
    return label;
}

void VtMapGrid::draw() {
    if (!m_initialised || !m_scene || !m_view || m_lines)
        return;
    const int b = m_border;
    const int W = m_view->viewport()->width();
    const int H = m_view->viewport()->height();

    // A line every 200 pixels or so; on a narrow or short map closer, so that at least two lines
    // fall inside the frame each way (the rounding may widen a spacing by a quarter) and the scale
    // bars, which run from one line to the next, stand inside it.
    const int pixels = std::max(1, int(std::min({200.0, (W - 2 * b) / 2.5, (H - 2 * b) / 2.5})));
    // dx and dy are the scene lengths of that many pixels. At 1.7 units per pixel, 200 pixels is
    // 340 units, which rounds to a spacing of 200.
    const double dx = std::abs(toScene(pixels, 0).x() - toScene(0, 0).x());
    const double dy = std::abs(toScene(0, pixels).y() - toScene(0, 0).y());
    const int spacing = std::min(findNearestHRNum(dx, Nearest), findNearestHRNum(dy, Nearest));
    // Below a metre per 200 pixels there is no round spacing; drawing would never end.
    if (spacing < 1)
        return;
    m_spacing = spacing;
    // s is the spacing converted back to pixels, the length both scale bars are stretched to.
    const double s = std::abs(m_view->mapFromScene(QPointF(spacing, 0)).x() - m_view->mapFromScene(QPointF(0, 0)).x());

    // These are the frame's scene edges. The easting range runs from the left edge to the right
    // edge, and the northing range from the lower edge to the upper edge on screen.
    const int xl = clampedLine(toScene(b, b).x());
    const int xr = clampedLine(toScene(W - 2 * b, b).x());
    const int yt = clampedLine(toScene(b, b).y());
    const int yb = clampedLine(toScene(b, H - 2 * b).y());
    m_firstEasting = firstLine(xl, spacing);
    m_lastEasting = lastLine(xl, xr, spacing);
    m_firstNorthing = firstLine(yb, spacing);
    m_lastNorthing = lastLine(yb, yt, spacing);

    m_lines = new QGraphicsItemGroup();
    m_lines->setZValue(m_gridZ);
    const QString scaleText = QString("<center style='background-color: #eeeeee;'>%1m</center>").arg(spacing);
    m_hScaleLabel = makeLabel(QString());
    m_hScaleLabel->setHtml(scaleText);
    m_vScaleLabel = makeLabel(QString());
    m_vScaleLabel->setHtml(scaleText);
    m_scene->addItem(m_hScaleLabel);
    m_scene->addItem(m_vScaleLabel);

    QPen pen(Qt::lightGray, 1.5, Qt::DashLine);
    pen.setCosmetic(true);

    const double bottomY = toScene(0, H - b).y();
    const double rightX = toScene(W - b, 0).x();
    const double topBarY = toScene(0, b - 31).y();
    bool hBarPlaced = false;
    bool previousInside = false;
    for (qint64 x = m_firstEasting; x <= m_lastEasting; x += spacing) {
        auto* line = new QGraphicsLineItem(x, m_firstNorthing, x, m_lastNorthing);
        line->setPen(pen);
        m_lines->addToGroup(line);
        QGraphicsTextItem* label = makeLabel(QString::number(x));
        // Each value is centred under its line, shifted by half its pixel width in scene units,
        // and placed on the bottom border.
        label->setPos(x - sceneLengthX(label->boundingRect().width() / 2), bottomY);
        m_scene->addItem(label);
        m_eastingLabels.append(label);
        // The first line at or past the right border edge, coming after one left of it, fixes the
        // bar. The bar spans the two lines before it, from x - 2 spacings to x - spacing, 31
        // pixels above the frame.
        if (!hBarPlaced && previousInside && x >= rightX) {
            // The 150-pixel image is stretched to s pixels; the bar ignores transformations, so
            // this scale works in pixels.
            m_hBar->setTransform(QTransform::fromScale(s / 150.0, 1));
            m_hBar->setPos(x - 2 * spacing, topBarY);
            m_hTick1->setPos(x - 2 * spacing, topBarY);
            m_hTick2->setPos(x - spacing, topBarY);
            const double w = m_hScaleLabel->boundingRect().width();
            // The spacing label is centred over the bar, 1.5 spacings left of x, and moved left by
            // 0.4 of its width.
            m_hScaleLabel->setPos(x - spacing - spacing / 2 - sceneLengthX(0.4 * w), toScene(0, b - 40).y());
            hBarPlaced = true;
        }
        previousInside = x < rightX;
    }

    const double leftLabelX = toScene(b / 2, 0).x();
    const double rightBarX = toScene(W - b + 28, 0).x();
    bool vBarPlaced = false;
    bool previousBelow = false;
    for (qint64 y = m_firstNorthing; y <= m_lastNorthing; y += spacing) {
        auto* line = new QGraphicsLineItem(m_firstEasting, y, m_lastEasting, y);
        line->setPen(pen);
        m_lines->addToGroup(line);
        QGraphicsTextItem* label = makeLabel(QString::number(y));
        label->setRotation(270);
        label->setPos(leftLabelX, y - sceneLengthY(label->boundingRect().width() / 2));
        m_scene->addItem(label);
        m_northingLabels.append(label);
        // The first line whose value reaches bottomY, coming after one below it, fixes the
        // vertical bar between that line and the next one, 28 pixels right of the right border
        // edge.
        if (!vBarPlaced && previousBelow && y >= bottomY) {
            // Rotated by 90°, the bar runs down the screen from its position: from y + spacing to y.
            QTransform t;
            t.rotate(90);
            t.scale(s / 150.0, 1);
            // The constructor's rotation is reset because the rotation is now held in the
            // transform; if both stayed, the bar would turn twice. In t the stretch is applied
            // first, along the image's length.
            m_vBar->setRotation(0);
            m_vBar->setTransform(t);
            m_vBar->setPos(rightBarX, y + spacing);
            m_vTick1->setPos(rightBarX, y + spacing);
            m_vTick2->setPos(rightBarX, y);
            const double h = m_vScaleLabel->boundingRect().height();
            m_vScaleLabel->setPos(verticalScaleLabelX(), y + spacing - spacing / 2 - sceneLengthY(h / 5));
            vBarPlaced = true;
        }
        previousBelow = y < bottomY;
    }
    m_scene->addItem(m_lines);
    m_hBarPlaced = hBarPlaced;
    m_vBarPlaced = vBarPlaced;
    setVisible(m_visible);
}

void VtMapGrid::updateLabelPosition() {
    if (!m_initialised || !m_lines || !m_visible || !m_view)
        return;
    const int b = m_border;
    const int W = m_view->viewport()->width();
    const int H = m_view->viewport()->height();
    const double bottomY = toScene(0, H - b).y();
    // On a narrow map the lines may stand closer than their values are long: going along the
    // axis on screen, a value that would run into the one before it is left out. Each label's
    // visibility is set once: this runs on every paint, and a change asks for the next one.
    std::vector<std::pair<double, QGraphicsTextItem*>> easting, northing;
    for (QGraphicsTextItem* label : qAsConst(m_eastingLabels)) {
        const double halfWidth = label->boundingRect().width() / 2;
        // Each value keeps its scene x, truncated to whole units, and is put back on the bottom
        // border wherever the view has moved it.
        label->setPos(std::trunc(label->pos().x()), bottomY);
        const double left = label->pos().x();
        // A value whose centre lies outside the frame's border edges is hidden at once and takes
        // no part in the overlap test.
        if (!(left > toScene(W - b - halfWidth, 0).x() || left < toScene(b - halfWidth, 0).x()))
            easting.emplace_back(m_view->mapFromScene(label->pos()).x(), label);
        else
            label->setVisible(false);
    }
    const double leftX = toScene(b / 2, 0).x();
    for (QGraphicsTextItem* label : qAsConst(m_northingLabels)) {
        const double halfHeight = label->boundingRect().height() / 2;
        // Upright values stay on the left border. One is kept when its y lies from bottomY up to
        // the scene y of pixel row b plus half its height.
        label->setPos(leftX, std::trunc(label->pos().y()));
        const double y = label->pos().y();
        // Turned upright, a value runs up the screen from its position.
        if (y >= bottomY && y <= toScene(0, b + halfHeight).y())
            northing.emplace_back(m_view->mapFromScene(label->pos()).y() - label->boundingRect().width(), label);
        else
            label->setVisible(false);
    }
    for (auto* inside : {&easting, &northing}) {
        // After sorting by screen start, each axis is walked once. A value is shown only when it
        // starts at least 4 pixels after the end of the last value shown: starts 0, 50 and 70 with
        // widths of 60 show the first and the third.
        std::sort(inside->begin(), inside->end());
        double end = -1e9;
        for (const auto& [start, label] : *inside) {
            const bool clear = start >= end + 4;
            label->setVisible(clear);
            if (clear)
                end = start + label->boundingRect().width();
        }
    }
    // The bars keep their scene position along their own axis and are pinned 31 pixels above the
    // frame, or 28 pixels right of it.
    const double barY = toScene(0, b - 31).y();
    for (QGraphicsPixmapItem* item : {m_hBar, m_hTick1, m_hTick2})
        item->setPos(item->pos().x(), barY);
    if (m_hScaleLabel)
        m_hScaleLabel->setPos(m_hScaleLabel->pos().x(),
                              toScene(0, b - 30 - m_hScaleLabel->boundingRect().height() / 4).y());
    const double barX = std::trunc(toScene(W - b + 28, 0).x()); // whole units, without an int's range
    for (QGraphicsPixmapItem* item : {m_vBar, m_vTick1, m_vTick2})
        item->setPos(barX, item->pos().y());
    if (m_vScaleLabel)
        m_vScaleLabel->setPos(verticalScaleLabelX(), m_vScaleLabel->pos().y());
    m_eastingTitle->setPos(toScene(W / 2 - 20, H - 25));
    m_northingTitle->setPos(toScene(0, H / 2 + 25));
}

void VtMapGrid::clear() {
    if (!m_initialised || !m_lines || !m_scene)
        return;
    m_scene->removeItem(m_lines);
    delete m_lines;
    m_lines = nullptr;
    for (QGraphicsTextItem* label : m_eastingLabels + m_northingLabels) {
        m_scene->removeItem(label);
        delete label;
    }
    m_eastingLabels.clear();
    m_northingLabels.clear();
    // The scale labels leave the scene at once and are deleted on a later pass of the event loop.
    for (QGraphicsTextItem* label : {m_hScaleLabel, m_vScaleLabel}) {
        m_scene->removeItem(label);
        label->deleteLater();
    }
    m_hScaleLabel = nullptr;
    m_vScaleLabel = nullptr;
    // Until the next drawing places them.
    m_hBarPlaced = false;
    m_vBarPlaced = false;
    // The bars and ticks outlive clear and stay hidden until setVisible shows the ones that the
    // next drawing places.
    for (QGraphicsItem* item : {m_hBar, m_hTick1, m_hTick2, m_vBar, m_vTick1, m_vTick2})
        item->setVisible(false);
}

void VtMapGrid::update() {
    // While the grid is hidden nothing is rebuilt; the last drawing stays in the scene, hidden.
    if (!m_initialised || !m_visible)
        return;
    if (m_lines)
        clear();
    draw();
}

void VtMapGrid::setVisible(bool visible) {
    if (!m_initialised)
        return;
    // The state is recorded even before any drawing, and draw applies it to the items it creates.
    m_visible = visible;
    if (!m_lines)
        return;
    m_lines->setVisible(visible);
    for (QGraphicsTextItem* label : m_eastingLabels + m_northingLabels)
        label->setVisible(visible);
    for (QGraphicsItem* item : decorations())
        item->setVisible(visible);
    // A bar without its two lines in the frame would stand where an earlier drawing left it.
    for (QGraphicsItem* item : std::initializer_list<QGraphicsItem*>{m_hBar, m_hTick1, m_hTick2, m_hScaleLabel})
        item->setVisible(visible && m_hBarPlaced);
    for (QGraphicsItem* item : std::initializer_list<QGraphicsItem*>{m_vBar, m_vTick1, m_vTick2, m_vScaleLabel})
        item->setVisible(visible && m_vBarPlaced);
    updateLabelPosition();
}

void VtMapGrid::setNorthOrSouth(bool north) {
    if (m_northingTitle)
        m_northingTitle->setPlainText(north ? "Northing[m]" : "Southing[m]");
}
