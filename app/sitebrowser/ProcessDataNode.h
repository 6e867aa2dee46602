#pragma once

#include "sitebrowser/ProcessDataRoles.h"
#include "sites/SiteFingerprint.h"

#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QVariant>

class ProcessSite;

// One row of the processed-data tree: the invisible root (this class), a site or a workbench.
// A node answers every cell of its row, reading its site at the time of the call.
class ProcessDataNode {
public:
    explicit ProcessDataNode(ProcessDataNode* parent = nullptr);
    virtual ~ProcessDataNode();
    ProcessDataNode(const ProcessDataNode&) = delete;
    ProcessDataNode& operator=(const ProcessDataNode&) = delete;

    virtual int childCount() const;
    // The number of columns of the child rows.
    virtual int columnCount() const;
    virtual QVariant data(int column, int role) const;
    virtual int row() const;
    virtual ProcessDataNode* child(int row) const;
    // Takes ownership; the key is the child's data(0, Qt::UserRole).
    virtual void addChild(ProcessDataNode* node);
    virtual int type() const;
    virtual void setOpen(bool open);
    virtual bool isOpen() const;
    virtual QSharedPointer<ProcessSite> getSite() const;

    ProcessDataNode* parentNode() const { return m_parent; }
    ProcessDataNode* childByID(const QString& id) const;
    // Deletes the children; an MT site's folder goes with its node (through the site's guarded
    // removal, which refuses anything but the site's own folder in the project).
    void removeChildren(int first, int count);

protected:
    // The open flag of this node's site: its own for a site, the parent's for a workbench.
    bool siteOpen() const;
    // One fingerprint per child, in row order: {siteId, the child's key as a number}.
    QList<SiteFingerprint> childFingerprints(const QString& siteId) const;

private:
    void rebuildKeys();

    bool m_open = false;
    ProcessDataNode* m_parent = nullptr;
    QList<ProcessDataNode*> m_children;
    QMap<QString, int> m_keys;
};
