#pragma once

#include "plots/ChannelDataViewMode.h"

#include <QMap>
#include <QMargins>
#include <QString>
#include <QVector>
#include <QWidget>
#include <qcustomplot.h>

class QComboBox;
class QLabel;
class QToolBar;
class VtMultiPlotOld;

// One group of channels as a multi-panel plot, one panel per channel, as time series or as
// amplitude spectra, under a tool bar that chooses how the vertical scales of the panels are
// unified and where the legend goes. It draws what its host hands it and computes nothing.
class VtMultiPlotWidget : public QWidget {
    Q_OBJECT
public:
    VtMultiPlotWidget(const QString& name, ChannelDataViewMode mode, QWidget* parent = nullptr);
    ~VtMultiPlotWidget() override;

    // channels: key -> legend text.
    void setupPlot(const QMap<QString, QString>& channels, const QString& unit);
    // x is every channel's x unless xPerChannel holds one for the channel (spectra of different
    // lengths keep their own frequencies).
    void reloadData(const QVector<double>& x, const QMap<QString, QVector<double>>& y,
                    const QMap<QString, QCPRange>& ranges,
                    const QMap<QString, QVector<double>>& xPerChannel = QMap<QString, QVector<double>>());
    void replot();
    void setControlsDisabled(bool disabled);
    void setControlsVisible(bool visible);
    void setPlotBackground(const QBrush& brush);

    QString name;
    ChannelDataViewMode viewMode;
    VtMultiPlotOld* multiPlot = nullptr;
    QToolBar* toolbar = nullptr;
    QComboBox* scaleCombo = nullptr;
    QLabel* scaleLabel = nullptr;
    QComboBox* legendCombo = nullptr;
    QMap<QString, QString> channels;
    QMap<QString, QCPRange> channelRanges;
    QMap<QString, QCustomPlot*> panels;
    QMap<QString, QCPGraph*> graphs;

signals:
    void controlsDisabled(bool disabled);
    void plotMarginsChanged(QMargins margins);
    void xAxisRangeChanged(QCPRange range);

public slots:
    void viewModeChanged(ChannelDataViewMode newMode);
    void setXAxisRange(QCPRange range);
    void setPlotMargin(QMargins margins);
    void setPlotDisabled(bool disable);
    void disableControls(bool disable);
    void setPlotVerticalScale(int id, bool autoReplot = false);

private:
    void connectXRange();
    QMetaObject::Connection xRangeForward;
};
