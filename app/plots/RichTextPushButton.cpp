/*
 * Gives a push button an HTML label. setHtml stores the HTML and sets its plain text as the
 * button's ordinary text. paintEvent draws the standard button with that text made transparent,
 * then renders the HTML into an image and draws it over the face, centred and shifted right for an
 * icon. A disabled button, or one without HTML, paints normally in grey.
 */
#include "plots/RichTextPushButton.h"

#include <QImage>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextDocument>

namespace {
const QColor kPlainTextGrey(120, 120, 120, 255);
}

RichTextPushButton::RichTextPushButton(QWidget* parent) : QPushButton(parent) {}

void RichTextPushButton::setHtml(const QString& html) {
    htmlText = html;
    isRichText = true;
    QTextDocument document;
    document.setHtml(html);
    // Size hints and accessibility see the words of the label.
    setText(document.toPlainText());
}

QString RichTextPushButton::plainText() const {
    if (!isRichText)
        return text();
    QTextDocument document;
    document.setHtml(htmlText);
    return document.toPlainText();
}

void RichTextPushButton::setDisabled(bool disabled) {
    // Only enabling sets the text transparent before the next paint; when disabled, paintEvent
    // switches the text to grey.
    if (!disabled)
        applyTextBrush(Qt::transparent);
    QWidget::setDisabled(disabled);
}

void RichTextPushButton::applyTextBrush(const QColor& colour) {
    // A fresh palette, so setPalette replaces the widget's palette with defaults plus this
    // ButtonText brush in every colour group.
    QPalette palette;
    palette.setBrush(QPalette::All, QPalette::ButtonText, QBrush(colour, Qt::SolidPattern));
    setPalette(palette);
}

int RichTextPushButton::richLabelLeft(int imageWidth) const {
    // For a 100-pixel button without an icon, the centre is 49 and a 40-pixel image starts at 29.
    // With a 16-pixel icon the centre is 60, so it starts at 40.
    int centre = width() / 2;
    if (icon().isNull())
        centre -= 1;
    else
        centre += iconSize().width() / 2 + 2;
    return centre - imageWidth / 2;
}

void RichTextPushButton::paintEvent(QPaintEvent* event) {
    if (!isRichText || !isEnabled()) {
        applyTextBrush(kPlainTextGrey);
        QPushButton::paintEvent(event);
        return;
    }

    // The standard label is drawn invisibly, the rich one over it.
    applyTextBrush(Qt::transparent);

    QTextDocument document;
    document.setHtml(htmlText);
    const QSizeF docSize = document.size();
    // The document size is truncated to whole pixels; an empty document gives a null image, on
    // which nothing is drawn.
    QImage image(static_cast<int>(docSize.width()), static_cast<int>(docSize.height()),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!image.isNull()) {
        QPainter imagePainter(&image);
        document.drawContents(&imagePainter, QRectF(image.rect()));
    }

    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.drawControl(QStyle::CE_PushButton, option);

    const int left = richLabelLeft(image.width());
    // Centres the image vertically on the button.
    const int top = height() / 2 - image.height() / 2;
    painter.drawImage(left, top, image);
}
