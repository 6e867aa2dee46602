#pragma once

#include "projectsettings/RobustMetadataMetaType.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QListWidgetItem;

namespace Ui {
class RobustTemplateManager;
}

// Lists a project's robust templates (at most three, exactly one default while any
// exist), edits them and reads and writes "robust_templates.json". Nothing is written
// unless save is called, so a caller may change the templates for one run only.
class RobustTemplateManager : public QWidget {
    Q_OBJECT
public:
    static constexpr int MaxTemplates = 3;
    static constexpr const char* FileName = "robust_templates.json";

    explicit RobustTemplateManager(QWidget* parent = nullptr);
    ~RobustTemplateManager() override;

    // Replaces the list by the project's templates; no file leaves the list as it is.
    // Throws VtException (16 unreadable, 22 not JSON); the list is unchanged then.
    void loadRobustTemplates(const QString& projectPath);
    // Writes the file atomically, then announces it in the tray. Throws VtException 15.
    void save(const QString& projectPath);

    std::vector<RobustMetadata> getRobusts() const;
    // Ignored when the list is full.
    void addRobust(RobustMetadata record);
    static RobustMetadata generateNewRobustItem();
    void updateListItemData(RobustMetadata record, QListWidgetItem* item);
    void updateEnabledStatusOfControls();
    void setReadOnly(bool readOnly);

    static QString filePath(const QString& projectPath);

public slots:
    void addRobust();
    void setDefault(QListWidgetItem* item = nullptr);
    void removeRobust();
    QJsonObject constructJSON() const;

private:
    void selectionChanged();
    void formChanged();
    static RobustMetadata recordOf(const QListWidgetItem* item);

    std::unique_ptr<Ui::RobustTemplateManager> ui;
    QListWidgetItem* defaultItem = nullptr;
    QListWidgetItem* shownItem = nullptr;
};
