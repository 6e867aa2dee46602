#pragma once

#include <QScrollArea>

// A scroll area that scrolls up and down only: it is never narrower than its contents' smallest
// width (with room for the vertical scroll bar), so a narrow pane beside it gives way instead of
// cutting the texts of the choices and buttons inside.
class VtVerticalScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit VtVerticalScrollArea(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int contentsWidth() const;
};
