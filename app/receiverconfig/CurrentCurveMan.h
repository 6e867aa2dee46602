#pragma once

#include "receiverconfig/txScheduleRecord_t.h"

#include <QVector>
#include <QWidget>

#include <vector>

class VtSinglePlot;
namespace Ui {
class CurrentCurveMan;
}

// Chooses the transmitter current per schedule frequency: one constant current, or a
// current that falls by a set amount per decade above a corner frequency. Plots current
// against frequency.
class CurrentCurveMan : public QWidget {
    Q_OBJECT
public:
    static constexpr double MIN_CURRENT = 0.5; // amperes

    explicit CurrentCurveMan(QWidget* parent = nullptr);
    ~CurrentCurveMan() override;

    void setRecords(const std::vector<txScheduleRecord_t>& records);
    QVector<double> getCurrents() const;

    // The controlled current at f: i0 up to the corner, then i0 - slope * log10(f / corner),
    // never below MIN_CURRENT.
    static double controlledCurrent(double frequency, double i0, double corner, double slopePerDecade);

    VtSinglePlot* plotWidget() const { return plot; }

public slots:
    void updatePlot();

private:
    Ui::CurrentCurveMan* ui = nullptr;
    VtSinglePlot* plot = nullptr;
    QVector<double> frequencies;
    QVector<double> currents;
};
