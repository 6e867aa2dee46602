#pragma once

#include "plots/VTPlotDataType.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <list>

class UniversalCalReader;
class VtCalPlot;

// Draws the response curves of one calibration file: amplitude and phase over frequency, one
// curve per tag and response band, either every tag in its own colour and legend group or one
// selected tag band by band.
class CalibrationManPlot : public QWidget {
    Q_OBJECT
public:
    // band (response index) -> tag -> one value per point
    using CurveTable = QMap<int, QMap<QString, QVector<double>>>;

    explicit CalibrationManPlot(QWidget* parent = nullptr);

    // Once, by the owning tab: the amplitude axis type and the top of the phase axis.
    void setup(VTPlotDataType amplitudeType, double phaseUpper);
    // Builds the curves of the file the reader has read and draws them; the reader stays the
    // caller's. Receiver files that cannot be parsed raise VtException "Invalid Data"; sensor
    // files pass the reader's exception on. Either way the curve tables are left empty.
    void parseCalibrationFile(UniversalCalReader* reader);
    void clearPlot();
    void loadSettings();
    void saveSettings();

    VtCalPlot* calPlot() const { return m_calPlot; }
    // Display name of a response band of a board module, in band order.
    static QStringList bandNamesOfModule(int module);

    QString plotTitle;
    QString plotDate;
    QString selectedTag;

public slots:
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void clearTables();
    // Keeps a copy alive for as long as the graphs drawn from it exist.
    const QVector<double>* keep(const QVector<double>& values);

    VtCalPlot* m_calPlot = nullptr;
    int m_sensorType = 0;
    CurveTable m_freq;
    CurveTable m_mag;
    CurveTable m_phase;
    QMap<QString, QStringList> m_bandNames;
    // The graphs read their points through pointers; the tables are emptied after each draw,
    // so the drawn points live here until the graphs are removed.
    std::list<QVector<double>> m_drawn;
};
