#pragma once

#include "receditors/ChanMetaWidget.h"
#include "receiverconfig/LayoutGeometries.h"

#include <memory>

namespace Ui {
class ElecMetaWidget;
}
class QDoubleSpinBox;

// Electric channels of an MT recording: electrode distances to ground and polarity per
// channel, measured resistances, gain, filter and DC; the E azimuth and the external filter of
// the whole recording.
class ElecMetaWidget : public ChanMetaWidget {
    Q_OBJECT
public:
    // Keys of a channel row: up to PolarityKey the columns of the distance grid; 6 to 13 and
    // ReadingTagKey sit in the readings grid below it.
    enum Key { StateKey = 0, TagKey = 1, DistPosKey = 2, DistNegKey = 3, PolarityKey = 4, ReadingTagKey = 14 };

    explicit ElecMetaWidget(QWidget* parent = nullptr);
    ~ElecMetaWidget() override;

    void setDataWidgetMapper(RecordingProxyModel* model, QDataWidgetMapper* mapper) override;
    void loadRecordingData(const QModelIndex& recording) override;
    void applyEventFilter() override;
    void resize(int count) override;
    using QWidget::resize;

    void createRow(const QString& tag, int gridRow);
    // White Noise needs no dipoles; otherwise every row with both distance boxes enabled
    // needs a total above 0. Tests what the editors show, saved or not.
    bool validateELines(LayoutGeometries geometry) const;

public slots:
    void showDipoleInfoTooltip();

private:
    std::unique_ptr<Ui::ElecMetaWidget> ui;
};
