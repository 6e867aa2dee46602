#pragma once

#include <QFileIconProvider>
#include <QIcon>

// File-dialog icons: project folders get the program's icon, all else the platform's.
class OrvantaIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
};
