#include "sites/ProcessSiteInfo.h"

#include "sites/ProcessSite.h"

#include <QDialogButtonBox>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QVBoxLayout>

ProcessSiteInfo::ProcessSiteInfo(QSharedPointer<ProcessSite> site, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Metadata Viewer: %1").arg(site ? site->getSiteName() : QString()));
    auto* text = new QPlainTextEdit(this);
    text->setReadOnly(true);
    if (site)
        text->setPlainText(QString::fromUtf8(QJsonDocument(site->procmetaHandler().getData().jsonObj).toJson()));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(buttons);
    resize(600, 500);
}
