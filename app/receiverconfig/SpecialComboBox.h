#pragma once

#include <QComboBox>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <QVariant>

// A combo box with two item lists: the public items, offered on every click, and the private
// items, offered instead when the user left-clicks with Shift held. Its own items are rebuilt
// from one list at every press.
class SpecialComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit SpecialComboBox(QWidget* parent = nullptr);

    // Neither changes the items shown until the next press.
    void addPublicItem(const QString& text, const QVariant& data);
    void addPrivateItem(const QString& text, const QVariant& data);

    // Wide enough for any text either list can put in the box, not only the items it holds now.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QList<QPair<QString, QVariant>> publicItems;
    QList<QPair<QString, QVariant>> privateItems;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QSize fitted(QSize hint) const;
};
