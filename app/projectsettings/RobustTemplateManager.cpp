/*
 * Keeps the project's robust templates as list items, each carrying its RobustMetadata in
 * Qt::UserRole. It reads and writes them as a JSON object holding a "robustTemplates" array.
 * loadRobustTemplates parses the file and rebuilds the list through addRobust. Selecting an item
 * shows it in the RobustSetupWidget, whose dataChanged makes formChanged store the form back into
 * the current item. defaultItem marks the one default, and save writes the whole list at once,
 * throwing VtException on failure.
 */
#include "projectsettings/RobustTemplateManager.h"

#include "ui_RobustTemplateManager.h"

#include "common/VeltropUtil.h"
#include "plots/TrayMessageHook.h"
#include "vtlib/base/VtException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListWidgetItem>
#include <QSaveFile>

namespace {

const char* const kSource = "projectsettings/RobustTemplateManager";

RobustMetadata recordFromJson(const QJsonObject& object) {
    RobustMetadata record;
    const int algorithm = object.value("algorithm").toInt(0);
    // A missing or non-number algorithm reads as 0, as does any number outside 0..255.
    record.algorithm = static_cast<RobustAlgorithm>(algorithm >= 0 && algorithm <= 255 ? algorithm : 0);
    // Missing fields read as 0, an empty name and not default.
    record.threshold = object.value("threshold").toDouble(0.0);
    record.maxRejectionRatio = object.value("maxRejectionRatio").toDouble(0.0);
    record.name = object.value("name").toString().toStdString();
    record.isDefault = object.value("isDefault").toBool(false);
    return record;
}

// Writes the same five keys that recordFromJson reads.
QJsonObject recordToJson(const RobustMetadata& record) {
    QJsonObject object;
    object.insert("algorithm", static_cast<int>(record.algorithm));
    object.insert("threshold", record.threshold);
    object.insert("maxRejectionRatio", record.maxRejectionRatio);
    object.insert("name", QString::fromStdString(record.name));
    object.insert("isDefault", record.isDefault);
    return object;
}

} // namespace

RobustTemplateManager::RobustTemplateManager(QWidget* parent) : QWidget(parent), ui(new Ui::RobustTemplateManager) {
    registerRobustMetadataMetaType();
    ui->setupUi(this);
    // QOverload picks the no-argument addRobust, which adds a fresh template.
    connect(ui->addRobust, &QPushButton::clicked, this, QOverload<>::of(&RobustTemplateManager::addRobust));
    connect(ui->removeRobust, &QPushButton::clicked, this, &RobustTemplateManager::removeRobust);
    // setDefault is called with no item, so the current item becomes the default.
    connect(ui->setDefaultRobust, &QPushButton::clicked, this, [this]() { setDefault(); });
    connect(ui->robustList, &QListWidget::itemSelectionChanged, this, &RobustTemplateManager::selectionChanged);
    connect(ui->robustWidget, &RobustSetupWidget::dataChanged, this, &RobustTemplateManager::formChanged);
    // With an empty list, the form and the remove button start disabled.
    updateEnabledStatusOfControls();
}

RobustTemplateManager::~RobustTemplateManager() = default;

QString RobustTemplateManager::filePath(const QString& projectPath) {
    // Joins the project folder and the file name as given; the path is not made absolute.
    return projectPath + QDir::separator() + QString::fromLatin1(FileName);
}

RobustMetadata RobustTemplateManager::recordOf(const QListWidgetItem* item) {
    return item->data(Qt::UserRole).value<RobustMetadata>();
}

void RobustTemplateManager::loadRobustTemplates(const QString& projectPath) {
    const QString path = filePath(projectPath);
    // A missing file leaves the list as it is and is not an error.
    if (!QFile::exists(path))
        return;
    const QString shownPath = QFileInfo(path).absoluteFilePath();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw VtException(VeltropUtil::getExceptionFileErrorMsg(VT_READING_FAILED, shownPath), VT_LOCATION(kSource),
                          VT_READING_FAILED);
    QByteArray bytes = file.readAll();
    file.close();
    // Everything from the first NUL byte on is dropped, so a file padded with zeros still parses.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    // Decoding first turns stray invalid bytes into replacement characters instead of failing the parse.
    const QJsonDocument document = QJsonDocument::fromJson(QString::fromUtf8(bytes).toUtf8());
    // A failed parse throws before the list is touched, so the previous list stays.
    if (document.isNull())
        throw VtException(VeltropUtil::getExceptionFileErrorMsg(VT_INVALID_DATA_FILE, shownPath),
                          VT_LOCATION(kSource), VT_INVALID_DATA_FILE);

    // Both pointers are cleared before clear() deletes the items they point at.
    defaultItem = nullptr;
    shownItem = nullptr;
    ui->robustList->clear();
    // A root that is not an object, or that lacks the array, yields no templates. Entries beyond
    // MaxTemplates are dropped by addRobust.
    const QJsonArray templates = document.object().value("robustTemplates").toArray();
    for (const QJsonValue& value : templates)
        addRobust(recordFromJson(value.toObject()));
    // addRobust made each item current in turn, so the first row is made current again.
    if (ui->robustList->count() > 0)
        ui->robustList->setCurrentRow(0);
    updateEnabledStatusOfControls();
}

void RobustTemplateManager::save(const QString& projectPath) {
    const QString path = filePath(projectPath);
    const auto failed = [&path]() {
        return VtException(VeltropUtil::getExceptionFileErrorMsg(VT_WRITING_FAILED, QFileInfo(path).absoluteFilePath()),
                           VT_LOCATION(kSource), VT_WRITING_FAILED);
    };
    const QByteArray text = QJsonDocument(constructJSON()).toJson(QJsonDocument::Indented);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        throw failed();
    // A short write throws before commit is tried, and the temporary file is then discarded.
    if (file.write(text) != text.size() || !file.commit())
        throw failed();
    // The tray message is pushed only after the commit succeeded.
    TrayMessageHook::push(tr("Robust Templates Saved"), tr("File saved to %1").arg(QDir::toNativeSeparators(path)));
}

std::vector<RobustMetadata> RobustTemplateManager::getRobusts() const {
    std::vector<RobustMetadata> records;
    // Rows are read in order; each record's default flag is the one setDefault stored in the item.
    for (int row = 0; row < ui->robustList->count(); ++row)
        records.push_back(recordOf(ui->robustList->item(row)));
    return records;
}

// A new template uses multiple coherence with that rule's name, and 0.1 for both the threshold and
// the rejection ratio (10 %).
RobustMetadata RobustTemplateManager::generateNewRobustItem() {
    RobustMetadata record;
    record.algorithm = ROBUST_MULTIPLE_COHERENCE;
    record.name = VeltropUtil::getRobustAlgorithmNameFromType(ROBUST_MULTIPLE_COHERENCE).toStdString();
    record.threshold = 0.1;
    record.maxRejectionRatio = 0.1;
    record.isDefault = false;
    return record;
}

void RobustTemplateManager::addRobust() {
    addRobust(generateNewRobustItem());
}

void RobustTemplateManager::addRobust(RobustMetadata record) {
    // Once the list holds MaxTemplates items, the record is ignored without notice.
    if (ui->robustList->count() >= MaxTemplates)
        return;
    auto* item = new QListWidgetItem(QString::fromStdString(record.name), ui->robustList);
    updateListItemData(record, item);
    ui->robustList->setCurrentItem(item);
    updateEnabledStatusOfControls();
    // The first template becomes default, and a later one flagged default takes over. With several
    // flagged in a file, the last one wins.
    if (record.isDefault || !defaultItem)
        setDefault(item);
}

void RobustTemplateManager::setDefault(QListWidgetItem* item) {
    if (!item)
        item = ui->robustList->currentItem();
    if (!item)
        return;
    RobustMetadata record = recordOf(item);
    record.isDefault = true;
    QListWidgetItem* previous = defaultItem;
    // defaultItem moves before relabelling, because updateListItemData reads the flag from it.
    defaultItem = item;
    if (previous && previous != item) {
        RobustMetadata cleared = recordOf(previous);
        cleared.isDefault = false;
        updateListItemData(cleared, previous);
    }
    updateListItemData(record, item);
}

void RobustTemplateManager::removeRobust() {
    QListWidgetItem* item = ui->robustList->currentItem();
    if (!item)
        return;
    const bool wasDefault = item == defaultItem;
    // Pointers to the item are cleared before it is deleted so none is left dangling. takeItem
    // removes the item from the list, which then no longer owns it.
    if (shownItem == item)
        shownItem = nullptr;
    if (wasDefault)
        defaultItem = nullptr;
    delete ui->robustList->takeItem(ui->robustList->row(item));
    // When the default is removed, the first remaining row becomes default, so the list keeps a
    // default.
    if (wasDefault && ui->robustList->count() > 0)
        setDefault(ui->robustList->item(0));
    updateEnabledStatusOfControls();
}

QJsonObject RobustTemplateManager::constructJSON() const {
    QJsonArray templates;
    for (int row = 0; row < ui->robustList->count(); ++row) {
        const QListWidgetItem* item = ui->robustList->item(row);
        RobustMetadata record = recordOf(item);
        // The flag is taken from defaultItem, not from the stored record.
        record.isDefault = item == defaultItem;
        templates.append(recordToJson(record));
    }
    QJsonObject root;
    root.insert("robustTemplates", templates);
    return root;
}

void RobustTemplateManager::updateListItemData(RobustMetadata record, QListWidgetItem* item) {
    const bool isDefault = item == defaultItem;
    // The threshold is shown with 4 significant digits, so name "A" with 0.123456 shows as "A
    // [0.1235]".
    item->setText(QStringLiteral("%1 [%2]%3")
                      .arg(QString::fromStdString(record.name), QString::number(record.threshold, 'g', 4),
                           isDefault ? tr(" (Default)") : QString()));
    // A fresh default font is used, so only the weight differs between items.
    QFont font;
    font.setWeight(isDefault ? QFont::Bold : QFont::Normal);
    item->setFont(font);
    item->setData(Qt::UserRole, QVariant::fromValue(record));
}

void RobustTemplateManager::updateEnabledStatusOfControls() {
    const int count = ui->robustList->count();
    ui->robustWidget->setEnabled(count > 0);
    ui->removeRobust->setEnabled(count > 0);
    ui->addRobust->setEnabled(count < MaxTemplates);
    // The default button is enabled only by selectionChanged, once an item is shown.
    if (count == 0)
        ui->setDefaultRobust->setEnabled(false);
}

void RobustTemplateManager::setReadOnly(bool readOnly) {
    // Read-only disables the form, add and remove; leaving read-only restores the states that
    // depend on the count.
    if (!readOnly) {
        updateEnabledStatusOfControls();
        return;
    }
    ui->robustWidget->setEnabled(false);
    ui->addRobust->setEnabled(false);
    ui->removeRobust->setEnabled(false);
}

void RobustTemplateManager::selectionChanged() {
    const QList<QListWidgetItem*> selected = ui->robustList->selectedItems();
    // Reselecting the shown item does nothing, so the form is not reloaded over itself.
    if (selected.isEmpty() || selected.first() == shownItem)
        return;
    shownItem = selected.first();
    // setMetadata emits no dataChanged, so showing an item does not rewrite it through
    // formChanged.
    ui->robustWidget->setMetadata(recordOf(shownItem));
    ui->setDefaultRobust->setEnabled(true);
}

void RobustTemplateManager::formChanged() {
    QListWidgetItem* item = ui->robustList->currentItem();
    if (!item)
        return;
    RobustMetadata record = ui->robustWidget->getMetadata();
    // getMetadata always reports not default, so the flag is restored from defaultItem before the
    // item is updated.
    record.isDefault = item == defaultItem;
    updateListItemData(record, item);
}
