#pragma once

#include <QObject>

// Shared by the layout editors: a wheel turning over a box scrolls the form instead of changing
// the value or taking the focus.
class VtEventFilter : public QObject {
    Q_OBJECT
public:
    explicit VtEventFilter(QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
