/*
 * Shows the recording library on the map and turns drops, the Delete key and item-menu choices
 * into signals or group edits. getSelectedItemsByID refills the shared selectedMapItems hash,
 * which the receiver-icon menu entry and addRxMapItem read, so it has to run before them. Group
 * membership is read and written only through the installed MapModelBridge. Receiver icons of
 * CSAMT dipole items live in rxItems, with their two guide lines in rxLines under the same
 * recording id; addRxMapItem adds to both and removeRxItem takes from both. Dropped folders and
 * calibration files are sorted and sent out as separate signals.
 */
#include "maps/RecLibraryMap.h"

#include "common/RecordingDataCol.h"
#include "common/VeltropUtil.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "maps/MapModelBridge.h"
#include "maps/VtLineItem.h"
#include "maps/VtMapItem.h"
#include "maps/VtWatermark.h"

#include <QAbstractItemModel>
#include <QDebug>
#include <QDropEvent>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QSet>
#include <QUrl>

// Blue at alpha 127 of 255, so the icon is about half transparent.
const QColor RecLibraryMap::RX_ICON_COLOUR(0, 0, 255, 127);

RecLibraryMap::RecLibraryMap(QWidget* parent) : Map(true, true, parent) {
    mapKind = 0;
    // dropEvent sets this watermark's opacity to 0.6 after each drop.
    watermark->m_text = tr("Drag and drop recordings or calibrations here");
}

// Building the items is left to the base map's createMapItems.
QList<VtMapItem*> RecLibraryMap::createItem(QList<MapItemProperties>& records) { return createMapItems(records); }

// ---------------------------------------------------------------- selection

QList<QPersistentModelIndex> RecLibraryMap::getSelectedIndices() const {
    // A recording can own several items (one dipole per CSAMT channel position) that share one
    // persistent index, so indices are deduplicated. The seen set makes the check quick, and the
    // list keeps the first-seen order of scene()->selectedItems().
    QList<QPersistentModelIndex> indices;
    QSet<QPersistentModelIndex> seen;
    for (QGraphicsItem* selected : scene()->selectedItems()) {
        const auto* item = dynamic_cast<const VtMapItem*>(selected);
        if (!item)
            continue;
        const MapItemProperties& p = item->getProperties();
        // Items without an id are logged with their row and left out, so Delete never asks for
        // them.
        if (p.id.isEmpty()) {
            qWarning() << "empty uuid at map row" << p.index.row();
            continue;
        }
        if (!seen.contains(p.index)) {
            seen.insert(p.index);
            indices.append(p.index);
        }
    }
    return indices;
}

QStringList RecLibraryMap::getSelectedItemsByID() {
    // Keyed by id, so the items of one recording collapse to the last one visited. selectedMapItem
    // ends as the last selected item and is left unchanged when nothing is selected.
    selectedMapItems.clear();
    QStringList ids;
    for (QGraphicsItem* selected : scene()->selectedItems()) {
        auto* item = dynamic_cast<VtMapItem*>(selected);
        if (!item)
            continue;
        const MapItemProperties& p = item->getProperties();
        selectedMapItem = item;
        selectedMapItems.insert(p.id, item);
        // Items with an invalid index still enter selectedMapItems but not the returned ids.
        if (p.index.isValid() && !ids.contains(p.id))
            ids.append(p.id);
    }
    return ids;
}

void RecLibraryMap::keyPressEvent(QKeyEvent* event) {
    // The signal goes out only when the map holds records, and the base handler still sees every
    // key, Delete included.
    if (event->key() == Qt::Key_Delete && !itemProperties.isEmpty())
        emit deleteRequested(getSelectedIndices());
    Map::keyPressEvent(event);
}

// ---------------------------------------------------------------- item menu

void RecLibraryMap::populateContextMenuGroupsDisplay(QMenu& menu) {
    // Without a group model or a selection, the menu gets neither the group submenu nor the
    // receiver-icon entry, since both are added below.
    if (!groupModel || scene()->selectedItems().isEmpty())
        return;
    if (!MapModelBridge::instance()) {
        qWarning() << "No group access installed for the map; group entries left out";
        return;
    }
    QMenu* groups =
        menu.addMenu(QIcon(QStringLiteral(":/icons/fugue/category-group-select.png")), QStringLiteral("Add to group"));
    // Must come before addReceiverIconAction, which reads the selectedMapItems this call refills.
    const QStringList ids = getSelectedItemsByID();
    addGroupActions(groups, ids);
    addReceiverIconAction(menu);
}

void RecLibraryMap::addGroupActions(QMenu* groups, const QStringList& ids) {
    const MapModelBridge* bridge = MapModelBridge::instance();
    QAbstractItemModel* model = groupModel;
    // One action per group row, except rows flagged in the placeholder column.
    for (int r = 0; r < model->rowCount(); ++r) {
        const QStringList members =
            bridge->criterionMembers(model->index(r, GROUP_CRITERION_COLUMN).data(Qt::DisplayRole));
        if (model->index(r, GROUP_PLACEHOLDER_COLUMN).data(Qt::DisplayRole).toBool())
            continue;
        QAction* action = groups->addAction(model->index(r, GROUP_NAME_COLUMN).data(Qt::DisplayRole).toString());
        action->setShortcut(QKeySequence());
        // The group shows as checked when the common-element count from getNumCommonElements
        // equals the number of selected ids.
        if (VeltropUtil::getNumCommonElements(members, ids) == ids.size()) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        // Row and ids are copied into the lambda. At trigger time the model and bridge may be gone
        // or the row removed, so each is checked again before the write.
        connect(action, &QAction::triggered, this, [this, r, ids] {
            const MapModelBridge* b = MapModelBridge::instance();
            if (!groupModel || !b || r >= groupModel->rowCount())
                return;
            const QModelIndex cell = groupModel->index(r, GROUP_CRITERION_COLUMN);
            const QVariant criterion = cell.data(Qt::DisplayRole);
            // Selected recordings are only ever added to a group, never taken out.
            QStringList all = ids + b->criterionMembers(criterion);
            // The union keeps first occurrences: ids {a,b} plus members {b,c} gives {a,b,b,c},
            // then {a,b,c}.
            all.removeDuplicates();
            // The rebuilt criterion is written back through EditRole on the criterion cell of the
            // same row.
            groupModel->setData(cell, b->criterionWithMembers(criterion, all), Qt::EditRole);
        });
    }
    // rowCount includes placeholder rows, so a model holding only the placeholder still gets the
    // separator.
    if (model->rowCount() > 0)
        groups->addSeparator();
    QAction* create = groups->addAction(QStringLiteral("Add to new group"));
    create->setShortcut(QKeySequence());
    connect(create, &QAction::triggered, this, [this, ids] {
        const MapModelBridge* b = MapModelBridge::instance();
        QString name;
        // A cancelled name dialog, a missing bridge or a vanished group model creates nothing.
        if (!b || !b->askGroupName(this, name) || !groupModel)
            return;
        b->createRecordingGroup(groupModel, name, ids);
    });
}

void RecLibraryMap::addReceiverIconAction(QMenu& menu) {
    bool anyCsamt = false;
    int withIcon = 0;
    int withoutIcon = 0;
    // Only CSAMT dipole items count. Example: one selected dipole with an icon and one located
    // dipole without gives withIcon 1 and withoutIcon 1, so the entry is unchecked, and triggering
    // adds the missing icon.
    for (auto it = selectedMapItems.cbegin(); it != selectedMapItems.cend(); ++it) {
        if (!isCsamtChannelItem(it.value()))
            continue;
        anyCsamt = true;
        // A recording without a location can never have an icon; it does not decide the state.
        if (rxItems.contains(it.key()))
            ++withIcon;
        else if (recordingLocation(it.value()).isValid())
            ++withoutIcon;
    }
    // The entry appears only when at least one selected item is a CSAMT dipole.
    if (!anyCsamt)
        return;
    QAction* action = menu.addAction(QStringLiteral("Show Receiver Icon"));
    action->setShortcut(QKeySequence());
    action->setCheckable(true);
    // Checked exactly when triggering would take the icons away. The last selected item alone
    // cannot tell: it may be an MT recording, which never has an icon.
    action->setChecked(withIcon > 0 && withoutIcon == 0);
    // The emitted list is every recording id that has an icon after the toggle, not just the
    // selected ones.
    connect(action, &QAction::triggered, this, [this] { emit setCsamtSites(addRxMapItem()); });
}

// ---------------------------------------------------------------- receiver icons

bool RecLibraryMap::isCsamtChannelItem(const VtMapItem* item) {
    // A null item is not a CSAMT channel.
    return item && item->getProperties().type == DipoleItem;
}

QGeoCoordinate RecLibraryMap::recordingLocation(const VtMapItem* item) {
    const QPersistentModelIndex& index = item->getProperties().index;
    if (!index.isValid())
        return {};
    // The location is stored in the Location column of the same row under Qt::UserRole. An invalid
    // index yields a default QGeoCoordinate, which is invalid.
    return index.sibling(index.row(), RecordingDataCol::Location).data(Qt::UserRole).value<QGeoCoordinate>();
}

QList<QString> RecLibraryMap::addRxMapItem() {
    // Refills selectedMapItems from the current scene selection.
    getSelectedItemsByID();
    QStringList missing;
    // Collects the selected CSAMT recordings that have no icon yet but do have a valid location.
    for (auto it = selectedMapItems.cbegin(); it != selectedMapItems.cend(); ++it) {
        if (!isCsamtChannelItem(it.value()) || rxItems.contains(it.key()))
            continue;
        // An icon at the plane origin would draw two lines across the whole map.
        if (!recordingLocation(it.value()).isValid()) {
            qWarning() << "No receiver icon for recording" << it.key() << "without a valid location";
            continue;
        }
        missing.append(it.key());
    }

    // Adding wins over removing: if any selected CSAMT recording can still get an icon, only those
    // get one and existing icons stay.
    if (!missing.isEmpty()) {
        for (const QString& id : qAsConst(missing)) {
            MapItemProperties record;
            record.id = id;
            record.brush = QBrush(RX_ICON_COLOUR);
            record.coordinate = recordingLocation(selectedMapItems.value(id));
            record.type = StarItem;
            record.visible = true;
            // The icon cannot be selected, so it never enters the selection lists above.
            record.selectable = false;
            const VtMapCoordinate c = projection.toMapCoord(record.coordinate);
            const QPointF p(c.x, c.y);

            auto* icon = new VtMapItem(p, record);
            icon->setZValue(VtMapItem::Z_DISABLED);
            connect(this, &Map::scaleChanged, icon, &VtMapItem::parentScaleChanged);
            // Applies the current view scale at once; the scaleChanged connection covers later
            // zooms.
            icon->parentScaleChanged(transform());
            rxItems.insert(id, icon);

            QList<VtLineItem*> lines;
            // Two lines start at the receiver point; drawRxLines aims them at the recording's
            // first and last items. The projection lets a line report its ground distance.
            for (int i = 0; i < 2; ++i) {
                auto* line = new VtLineItem(p, projection);
                line->setZValue(VtMapItem::Z_DISABLED);
                lines.append(line);
            }
            rxLines.insert(id, lines);
            drawRxLines(id);
            // Items of equal Z stack in insertion order, so the icon, added last, is drawn over
            // its lines.
            scene()->addItem(lines[0]);
            scene()->addItem(lines[1]);
            scene()->addItem(icon);
        }
    } else {
        // No icon could be added, so every icon of the selected CSAMT recordings is taken away and
        // the selection cache emptied.
        for (auto it = selectedMapItems.cbegin(); it != selectedMapItems.cend(); ++it)
            if (isCsamtChannelItem(it.value()))
                removeRxItem(it.key());
        selectedMapItems.clear();
    }
    return rxItems.keys();
}

// Ids without an icon are skipped by removeRxItem.
QList<QString> RecLibraryMap::removeRxMapItem(QList<QString> uuids) {
    for (const QString& id : qAsConst(uuids))
        removeRxItem(id);
    return rxItems.keys();
}

void RecLibraryMap::removeRxItem(const QString& id) {
    if (!rxItems.contains(id))
        return;
    // Each line and the icon are taken out of both hashes, removed from the scene, then deleted,
    // so no dangling pointer stays in rxItems or rxLines.
    for (VtLineItem* line : rxLines.take(id)) {
        scene()->removeItem(line);
        delete line;
    }
    VtMapItem* icon = rxItems.take(id);
    scene()->removeItem(icon);
    delete icon;
}

// With a single item both lines end at the same centre. Without items or lines, nothing is drawn.
void RecLibraryMap::drawRxLines(const QString& id) {
    const QList<VtMapItem*> items = mapItems.value(id);
    const QList<VtLineItem*> lines = rxLines.value(id);
    if (items.isEmpty() || lines.isEmpty())
        return;
    lines.first()->drawTo(items.first()->getCenterPos());
    lines.last()->drawTo(items.last()->getCenterPos());
    lines.first()->update();
    lines.last()->update();
}

// Redraws the lines of every icon, so they follow items that have moved.
void RecLibraryMap::updateCsamtSiteLines() {
    for (auto it = rxItems.cbegin(); it != rxItems.cend(); ++it)
        drawRxLines(it.key());
}

// ---------------------------------------------------------------- drops

void RecLibraryMap::dropEvent(QDropEvent* event) {
    watermark->setOpacity(0.6);
    QStringList folders;
    QStringList calibrationFiles;
    int rejected = 0;
    for (const QUrl& url : event->mimeData()->urls()) {
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        if (info.isDir()) {
            folders.append(path);
            continue;
        }
        // completeSuffix takes everything after the first dot: "cal.scal.bak" gives "scal.bak",
        // which contains "scal" and is accepted.
        const QString suffix = info.completeSuffix();
        if (suffix.contains(QLatin1String("scal")) || suffix.contains(QLatin1String("rxcal")))
            calibrationFiles.append(path);
        else
            ++rejected;
    }
    // The wording changes when folders came along. The count picks number: 1 gives "1 file was", 3
    // gives "3 files were".
    if (rejected > 0) {
        const QString text =
            folders.isEmpty()
                ? QStringLiteral("Only the supported file types *.scal, and *.rxcal may be imported in the Recording "
                                 "Library.\n\n%1 file%2 %3 not imported into the project")
                : QStringLiteral("Only folders containing valid recordings and/or supported file types may be "
                                 "imported. Supported file types are .rxcal and .scal\n\n %1 file%2 %3 not imported "
                                 "into the project");
        VtExceptionHandler::presenter()->showWarning(
            this, tr("Importing data"),
            text.arg(QString::number(rejected), rejected > 1 ? QStringLiteral("s") : QString(),
                     rejected > 1 ? QStringLiteral("were") : QStringLiteral("was")));
    }
    // Accepted folders and files are still sent on after the warning, and the drop is always
    // accepted.
    if (!folders.isEmpty())
        emit addRecordings(folders);
    if (!calibrationFiles.isEmpty())
        emit calibrationFilesDropped(calibrationFiles);
    event->acceptProposedAction();
}
