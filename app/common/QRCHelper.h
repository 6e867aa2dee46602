#pragma once

#include <QObject>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

// Opens "qrc:" links: the resource is copied into the program's own temporary folder
// and the copy is opened with the desktop's default application. Registered at
// start-up with QDesktopServices::setUrlHandler("qrc", helper, "showResource").
class QRCHelper : public QObject {
    Q_OBJECT
public:
    explicit QRCHelper(QObject* parent = nullptr);
    ~QRCHelper() override;

    // Where the copies go; empty until the first successful copy.
    QString copyFolder() const;

public slots:
    // False, with a warning, when the link names no usable resource or it cannot be
    // copied or opened.
    bool showResource(QUrl url);

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};
