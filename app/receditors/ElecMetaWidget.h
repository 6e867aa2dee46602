#pragma once

#include "receditors/ChanMetaWidget.h"
#include "receiverconfig/LayoutGeometries.h"

// Electric channels of an MT recording: electrode distances and polarity.
class ElecMetaWidget : public ChanMetaWidget {
    Q_OBJECT
public:
    using ChanMetaWidget::ChanMetaWidget;

    // White Noise needs no dipoles; otherwise every enabled row needs a length above 0.
    bool validateELines(LayoutGeometries geometry) const;

protected:
    QList<Field> fields() const override;
    bool servesRecording(RecordingType type) const override { return type == REC_TYPE_MT; }
    int channelType() const override { return 0; }
};
