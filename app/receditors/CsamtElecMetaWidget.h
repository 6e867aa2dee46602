#pragma once

#include "receditors/ChanMetaWidget.h"

#include <QSet>

#include <memory>

namespace Ui {
class CsamtElecMetaWidget;
}
class QGridLayout;

// Electric dipoles of a CSAMT recording: status, station, length, offset and the measured
// values of each dipole, the line's true azimuth and the origin point. Only the polarity is
// edited here; the geometry goes through the station editor.
class CsamtElecMetaWidget : public ChanMetaWidget {
    Q_OBJECT
public:
    // Keys up to PolarityKey are columns of the dipole grid; 6 to 14 and ReadingTagKey sit in the
    // readings grid below it.
    enum Key { StateKey = 0, TagKey = 1, NameKey = 2, LengthKey = 3, OffsetKey = 4, PolarityKey = 5, ReadingTagKey = 15 };

    explicit CsamtElecMetaWidget(QWidget* parent = nullptr);
    ~CsamtElecMetaWidget() override;

    void setDataWidgetMapper(RecordingProxyModel* model, QDataWidgetMapper* mapper) override;
    void loadRecordingData(const QModelIndex& recording) override;
    void applyEventFilter() override {}
    void resize(int count) override;
    using QWidget::resize;
    void clearData() override;

    void createHeader();
    void createRow(const QString& tag, int gridRow);
    // True when every enabled dipole shows a length above 0 (text that is no number fails).
    bool validateELines() const;
    QGridLayout* dipoleGrid() const;
    QGridLayout* readingsGrid() const;

public slots:
    void hideEditStations();
    void editStations();

signals:
    void stationDataChanged(QSet<QString> chanTags);
    void stationPolarityChanged(QString tag);
    void openProjectSettingsRequested();

private:
    // The readings grid's column of a row widget's key.
    static int readingColumn(int key) { return ChanMetaWidget::readingColumn(key, PolarityKey, ReadingTagKey); }

    std::unique_ptr<Ui::CsamtElecMetaWidget> ui;
    QWidget* editorParent = nullptr;
};
