/*
 * Shows a frequency band as two rows above a two-handle slider. The slider's steps cover rangeLow
 * to rangeHigh on a logarithmic scale, with the highest frequency at the left. The top row shows
 * in green what the low-pass filter lets through and in red what it cuts, and it also caps how far
 * a handle may be dragged. The lower row shows the sensor zones: warning zones in yellow, and in
 * green the part they share with every good zone. Handle drags are turned into frequencies and
 * signalled.
 */
#include "plots/FrequencyGraphicsWidget.h"

#include "plots/DoubleSlider.h"

#include <QPainter>
#include <QSpacerItem>
#include <QStyleOptionSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
// Logarithms of the bar are taken in single precision, as the stored band edges were.
double log10Single(double value) {
    return static_cast<double>(std::log10(static_cast<float>(value)));
}
} // namespace

// The slider runs over steps 0 to steps. The spacer above it takes the free height, which
// paintEvent fills with the two rows.
FrequencyGraphicsWidget::FrequencyGraphicsWidget(int steps, QWidget* parent) : QWidget(parent), steps(steps) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    slider = new DoubleSlider(0, steps, this);
    slider->setOrientation(Qt::Horizontal);
    // Value 0 sits at the right end: frequencies grow from right to left.
    slider->setInvertedAppearance(true);
    layout->addWidget(slider);

    // A drag stores the new step here and signals the frequency of that step.
    connect(slider, &DoubleSlider::lowerChanged, this, [this](int v) {
        setLower(v);
        emit frequencyLowChanged(valToFrequency(v));
    });
    connect(slider, &DoubleSlider::higherChanged, this, [this](int v) {
        setUpper(v);
        emit frequencyHighChanged(valToFrequency(v));
    });
}

void FrequencyGraphicsWidget::addZone(double from, double to, Zone zone, AreaType area) {
    FrequencyZone z;
    z.area = area;
    z.from = from;
    z.to = to;
    z.zone = zone;
    zones.append(z);
}

double FrequencyGraphicsWidget::logStep() const {
    return (log10Single(rangeHigh) - log10Single(rangeLow)) / (slider->maximum() - slider->minimum());
}

// Frequencies outside the range give step 0; others round to the nearest step. For example, 100 Hz
// on the 1 Hz to 10 kHz, 400-step scale gives 2/0.01 = 200.
int FrequencyGraphicsWidget::frequencyToVal(double frequency) const {
    if (frequency < rangeLow || frequency > rangeHigh)
        return 0;
    const int value = static_cast<int>((log10Single(frequency) - log10Single(rangeLow)) / logStep() + 0.5);
    return value < 0 ? 0 : value;
}

// The inverse of frequencyToVal: 10 raised to log10(rangeLow) plus value steps, so step 200 on
// that scale gives back 100 Hz.
double FrequencyGraphicsWidget::valToFrequency(int value) const {
    return std::pow(10.0, value * logStep() + log10Single(rangeLow));
}

// Returns the first point at or above the frequency, the last point when the frequency lies beyond
// all of them, and -1 when there are no points. For example, 150 among 100, 200 and 500 gives 200.
double FrequencyGraphicsWidget::closestSnapPoint(double frequency, const QList<double>& sortedPoints) {
    if (sortedPoints.isEmpty())
        return -1;
    double previous = -1;
    for (double p : sortedPoints) {
        if (previous <= frequency && frequency <= p)
            return p;
        previous = p;
    }
    return sortedPoints.last();
}

int FrequencyGraphicsWidget::posFromValue(int value, int offset) const {
    return offset + slider->positionForValue(value) + 1;
}

// Returns to the empty state: no zones, both handles unset at -1, and an inverted range (low 1e11,
// high 0) that the zones widen while painting. snappedHigh at -1 lets the next paint snap the
// handles again.
void FrequencyGraphicsWidget::cleanup() {
    zones.clear();
    lowPassFrequency = 100000000000LL;
    lowerValue = -1;
    upperValue = -1;
    rangeLow = 1e11;
    rangeHigh = 0;
    snappedLow = -1;
    snappedHigh = -1;
}

// Sets the handle directly, so the slider sends no change signal; both widgets repaint.
void FrequencyGraphicsWidget::setLower(int p) {
    lowerValue = p;
    slider->lower = p;
    update();
    slider->update();
}

void FrequencyGraphicsWidget::setUpper(int p) {
    upperValue = p;
    slider->higher = p;
    update();
    slider->update();
}

// Puts the handle on the step nearest the frequency, but signals the frequency as given rather
// than the step's rounded one.
void FrequencyGraphicsWidget::setLowerFreq(double freq) {
    setLower(frequencyToVal(freq));
    emit frequencyLowChanged(freq);
}

void FrequencyGraphicsWidget::setUpperFreq(double freq) {
    setUpper(frequencyToVal(freq));
    emit frequencyHighChanged(freq);
}

void FrequencyGraphicsWidget::setLowPassFilter(int freq) {
    lowPassFrequency = freq;
}

double FrequencyGraphicsWidget::getLowPassFilter() {
    return static_cast<double>(lowPassFrequency);
}

// Gives the x of a step's handle centre in this widget; halfHandle is only set once a paint has
// run.
int FrequencyGraphicsWidget::xOf(int value) const {
    return slider->positionForValue(value) + halfHandle;
}

void FrequencyGraphicsWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setRenderHint(QPainter::Antialiasing);

    QStyleOptionSlider option;
    slider->initStyleOption(&option, DoubleSlider::LowerHandle);
    const QRect handleRect =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    halfHandle = (handleRect.width() + 1) / 2;
    sliderSpan = slider->style()->pixelMetric(QStyle::PM_SliderSpaceAvailable, &option, slider);
    // The height the slider leaves is split into two equal rows: low-pass on top, sensors below.
    const int band = height() - slider->height();
    const int rowHeight = band / 2;
    const int lpfTop = 0;
    const int sensorTop = lpfTop + rowHeight;
    const int fontHalf = painter.fontMetrics().height() / 2;

    // Low-pass row.
    const int lpfValue = frequencyToVal(static_cast<double>(lowPassFrequency));
    const QRect pass(QPoint(xOf(0) + 1, lpfTop), QPoint(xOf(lpfValue), lpfTop + rowHeight - 1));
    painter.setBrush(QBrush(Qt::green, Qt::Dense4Pattern));
    painter.drawRect(pass.normalized());
    // The width is signed on purpose: with the inverted slider it is negative and the cut part
    // is always drawn.
    if (pass.right() - pass.left() + 1 < sliderSpan) {
        const int cutFrom = xOf(lpfValue) + 1;
        const int cutTo = xOf(frequencyToVal(rangeHigh));
        painter.setBrush(QBrush(Qt::red, Qt::Dense4Pattern));
        // When the low-pass step equals the top of the range, the cut has no width and is drawn as
        // a single red line.
        if (cutFrom == cutTo) {
            painter.setPen(QPen(QBrush(Qt::red, Qt::Dense4Pattern), 1));
            painter.drawLine(cutFrom, lpfTop, cutFrom, lpfTop + rowHeight - 1);
            painter.setPen(Qt::NoPen);
        } else {
            painter.drawRect(
                QRect(QPoint(cutFrom, lpfTop), QPoint(cutTo, lpfTop + rowHeight - 1)).normalized());
        }
    }
    // No handle may go above the low-pass frequency.
    slider->maximumLimit = lpfValue;
    painter.setPen(Qt::black);
    painter.drawText(halfHandle + 5, lpfTop + rowHeight / 2 + fontHalf, QStringLiteral("LPF"));
    painter.setPen(Qt::NoPen);

    // Sensor row.
    for (const FrequencyZone& zone : zones) {
        if (zone.from < rangeLow) {
            rangeLow = zone.from;
            emit rangeLowChanged(rangeLow);
        }
        if (zone.to > rangeHigh) {
            rangeHigh = zone.to;
            emit rangeHighChanged(rangeHigh);
        }
    }
    QVector<QRect> goodRects, warnRects;
    QList<double> snapPoints;
    // Only sensor zones are drawn. Good ones add both edges as snap points; warning ones only add
    // to the yellow area.
    for (const FrequencyZone& zone : zones) {
        if (zone.zone != ZoneSensor)
            continue;
        const QRect r(QPoint(xOf(frequencyToVal(zone.from)) + 1, sensorTop),
                      QPoint(xOf(frequencyToVal(zone.to)), sensorTop + rowHeight - 1));
        if (zone.area == AreaGood) {
            goodRects.append(r);
            snapPoints << zone.from << zone.to;
        } else if (zone.area == AreaWarn) {
            warnRects.append(r);
        }
    }
    std::sort(snapPoints.begin(), snapPoints.end());

    // Without a warning zone, green stays an empty rectangle and this row draws nothing.
    QRect green;
    if (!warnRects.isEmpty()) {
        QRect yellow;
        for (const QRect& r : warnRects)
            yellow = yellow | r;
        green = yellow;
        for (const QRect& r : goodRects)
            green = green & r;
        painter.setBrush(QBrush(Qt::yellow, Qt::Dense4Pattern));
        painter.drawRect(yellow);
        painter.setBrush(QBrush(Qt::green, Qt::Dense4Pattern));
        painter.drawRect(green);
    }

    // With the inverted slider the left edge belongs to the higher frequency.
    const double high =
        closestSnapPoint(valToFrequency(slider->valueForPosition(green.left() - halfHandle)), snapPoints);
    // Each end of the green part is turned back into a step, then a frequency, and moved to the
    // snap point at or above it.
    const double low =
        closestSnapPoint(valToFrequency(slider->valueForPosition(green.right() - halfHandle)), snapPoints);
    // The handles move only while snappedHigh is negative. It stays -1 while there is no snap
    // point, so the snap is tried again on the next paint.
    const bool firstSnap = snappedHigh < 0;
    snappedHigh = high;
    snappedLow = low;
    // Without a good zone there is no snap point (-1): the handles stay where they are rather
    // than being sent to -1 Hz on every paint.
    if (firstSnap && high >= 0 && low >= 0) {
        setUpperFreq(snappedHigh);
        setLowerFreq(snappedLow);
    }

    painter.setPen(Qt::black);
    painter.drawText(halfHandle + 5, green.center().y() + fontHalf, QStringLiteral("Sensors"));

    // Handle bars, reaching 5 pixels into the slider.
    painter.drawLine(xOf(lowerValue) + 1, 0, xOf(lowerValue) + 1, band + 5);
    painter.drawLine(xOf(upperValue) + 1, 0, xOf(upperValue) + 1, band + 5);
    QFont font = painter.font();
    font.setPointSize(10);
    font.setWeight(QFont::Normal);
    painter.setFont(font);
}
