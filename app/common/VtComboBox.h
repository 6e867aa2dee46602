#pragma once

#include <QComboBox>

// A combo box that can elide its current text to the width of its edit field.
class VtComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit VtComboBox(QWidget* parent = nullptr);

    void setElideMode(Qt::TextElideMode mode);
    Qt::TextElideMode getElideMode() const { return elideMode; }

    // The current text as painted: elided to the edit field unless the mode is ElideNone.
    QString displayedText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode elideMode = Qt::ElideNone;
};
