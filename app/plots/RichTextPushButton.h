#pragma once

#include <QPushButton>
#include <QString>

// A push button whose label is HTML, drawn as an image over the normal button face so that
// sub- and superscripts or mixed fonts can appear on a button. Without HTML it is an ordinary
// push button with grey text.
class RichTextPushButton : public QPushButton {
    Q_OBJECT
public:
    explicit RichTextPushButton(QWidget* parent = nullptr);

    void setHtml(const QString& html);
    QString plainText() const;

    // Left edge of the rich label image for an image of the given width.
    int richLabelLeft(int imageWidth) const;

    QString htmlText;
    bool isRichText = false;

public slots:
    void setDisabled(bool disabled);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTextBrush(const QColor& colour);
};
