/*
 * Fills one site row from the site's warnings, stored metadata and times, and then keeps its
 * status and progress columns current. The Name column's UserRole carries the uuid and the
 * Progress column's UserRole the 0–100 progress, both of which the tree reads back. While a site
 * is processed, the Progress column shows a QProgressBar item widget. At 100 that widget is
 * removed and replaced by Finished text. trItem translates under the PNTSiteTreeItem context,
 * since the item is not a QObject with tr of its own.
 */
#include "pnt/PNTSiteTreeItem.h"

#include "common/VeltropUtil.h"
#include "sites/PNTProcessSite.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QTreeWidget>

namespace {
QString trItem(const char* text) {
    return QCoreApplication::translate("PNTSiteTreeItem", text);
}
} // namespace

PNTSiteTreeItem::PNTSiteTreeItem(QTreeWidget* tree) : QTreeWidgetItem(tree, 0), m_tree(tree) {}

void PNTSiteTreeItem::buildSiteEntry(const QSharedPointer<PNTProcessSite>& site, bool isExisting) {
    const WarningInfo warnings = site->getSiteWarningInfo(-1);
    // Any warning flag or message puts a warning icon on the name and lists the messages, one per
    // line, in its tooltip.
    if (warnings.flags != 0 || !warnings.messages.isEmpty()) {
        setIcon(Name, QIcon(QStringLiteral(":/icons/fugue/exclamation.png")));
        setToolTip(Name, trItem("The following warnings were detected for this site:\n%1")
                             .arg(warnings.messages.join("\n")));
    }
    const ProcmetaData& meta = site->procmetaHandler().getData();
    setText(Name, meta.processedSiteName);
    setData(Name, Qt::UserRole, site->getUuid());

    // Only the exact stored words count; "Approved" is not a stored status.
    const QString statusText = meta.status;
    // Anything other than approved or rejected, an empty status included, shows as Unapproved.
    setStatus(statusText == QLatin1String("approved")   ? ITEM_APPROVED
              : statusText == QLatin1String("rejected") ? ITEM_REJECTED
                                                        : ITEM_UNAPPROVED);

    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    const QDateTime start = site->getStartTime(Qt::UTC);
    const QDateTime stop = site->getStopTime(Qt::UTC);
    setText(Start, start.toString(format));
    setText(End, stop.toString(format));
    setText(Processed, site->getProcessTime(Qt::UTC).toString(QStringLiteral("yyyy-MM-dd hh:mm")));
    // A process type of 3 shows No in Cal; any other value shows Yes.
    setText(Cal, meta.processType == 3 ? trItem("No") : trItem("Yes"));
    // Duration is stop minus start in seconds; for example, 10:00:00 to 12:30:00 gives 9000 s.
    setText(Duration, VeltropUtil::getDurationStr(start.secsTo(stop), false));

    // Existing sites start at 100, so the tree offers the finished-site menu. New ones start at 0
    // with a bar.
    if (isExisting) {
        setText(Progress, trItem("Finished"));
        setData(Progress, Qt::UserRole, 100);
    } else {
        m_progressBar = new QProgressBar();
        m_progressBar->setRange(0, 100);
        m_progressBar->setValue(0);
        // The tree takes ownership of the bar.
        m_tree->setItemWidget(this, Progress, m_progressBar);
        setData(Progress, Qt::UserRole, 0);
    }

    // Every column is drawn heavier and two points larger than the item's current font.
    for (int c = 0; c < ColumnCount; ++c) {
        QFont f = font(c);
        f.setWeight(75);
        f.setPointSize(f.pointSize() + 2);
        setFont(c, f);
    }
}

void PNTSiteTreeItem::setStatus(ItemStatus status) {
    switch (status) {
    case ITEM_UNAPPROVED:
    case ITEM_APPROVED:
    case ITEM_REJECTED:
        // The three known statuses take their background from the shared status table. Any other
        // value gets light gray and STATUS UNAVAILABLE.
        setBackground(Status, VeltropUtil::statusData(Qt::BackgroundRole, status).value<QColor>());
        setText(Status, status == ITEM_APPROVED   ? trItem("Approved")
                        : status == ITEM_REJECTED ? trItem("Rejected")
                                                  : trItem("Unapproved"));
        break;
    default:
        setBackground(Status, QColor(Qt::lightGray));
        setText(Status, trItem("STATUS UNAVAILABLE"));
    }
}

void PNTSiteTreeItem::setName(const QString& name) {
    setText(Name, name);
}

void PNTSiteTreeItem::progressUpdated(int progress) {
    // The unsigned cast rejects negatives and values over 100 in one test: -1 becomes a huge
    // unsigned value.
    if (static_cast<unsigned>(progress) > 100u)
        return;
    // Rows without a bar, whether existing or already finished, ignore updates, so their stored
    // 100 is never lowered.
    if (!m_progressBar)
        return;
    m_progressBar->setValue(progress);
    setData(Progress, Qt::UserRole, progress);
    if (progress == 100) {
        m_tree->setItemWidget(this, Progress, nullptr); // deletes the bar
        setText(Progress, trItem("Finished"));
        setData(Progress, Qt::UserRole, 100);
        // Cleared so that later updates stop at the guard above instead of reaching the removed
        // widget.
        m_progressBar = nullptr;
    }
}
