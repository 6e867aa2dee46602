/*
 * Shared test helpers. MessageCapture swaps in its own Qt message handler for as long as it lives,
 * so tests can assert on logged text. rgbNear and colourNear compare a pixel with an expected
 * colour channel by channel, and colourNear gives Google Test a failure message that names both
 * colours.
 */
#pragma once

#include <QColor>
#include <QImage>
#include <QStringList>
#include <QtGlobal>
#include <cmath>
#include <gtest/gtest.h>

// Collects the Qt messages written while it lives.
class MessageCapture {
public:
    MessageCapture() {
        // The instance is published before the handler is installed, so a message arriving right
        // after installation already has somewhere to go.
        current() = this;
        previous = qInstallMessageHandler(&MessageCapture::handler);
    }
    ~MessageCapture() {
        // Restores the handler that was active at construction; messages logged while the capture
        // lived are not passed on to it.
        qInstallMessageHandler(previous);
        current() = nullptr;
    }
    bool contains(const QString& text) const {
        for (const QString& m : messages)
            if (m.contains(text))
                return true;
        return false;
    }
    QStringList messages;

private:
    static MessageCapture*& current() {
        // A function-local static holds the active capture, because a Qt message handler is a
        // plain function with no object of its own.
        static MessageCapture* c = nullptr;
        return c;
    }
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message) {
        if (current())
            current()->messages.append(message);
    }
    QtMessageHandler previous = nullptr;
};

// Alpha is ignored and the bound is inclusive: with the default of 3, an expected red of 100
// accepts 97 to 103 and rejects 104.
inline bool rgbNear(const QColor& expected, QRgb got, int tolerance = 3) {
    return std::abs(qRed(got) - expected.red()) <= tolerance &&
           std::abs(qGreen(got) - expected.green()) <= tolerance &&
           std::abs(qBlue(got) - expected.blue()) <= tolerance;
}

// Colour comparison with a per-channel tolerance that names both colours on failure.
inline ::testing::AssertionResult colourNear(const QColor& expected, QRgb got, int tolerance = 3) {
    if (rgbNear(expected, got, tolerance))
        return ::testing::AssertionSuccess();
    const QColor g(got);
    return ::testing::AssertionFailure()
           << "expected rgb(" << expected.red() << "," << expected.green() << "," << expected.blue()
           << ") got rgb(" << g.red() << "," << g.green() << "," << g.blue() << ") tolerance " << tolerance;
}
