#pragma once

#include "procmeta/TechniqueComponents.h"
#include "csamt/StackRejectionModel.h"
#include "sitebrowser/StackedProcessSite.h"

#include <QString>

#include <string>


// The transmitter-current recording of a controlled-source survey shown as a site of its own: the
// stacks of its one current channel and their workbenches, in the same stack-mask model as a CSAMT
// channel. Built in memory; only the channel's stack-mask file is ever written. GUI thread only.
class JEXProcessSite : public StackedProcessSite {
    Q_OBJECT
public:
    JEXProcessSite(const QString& sitePath, const ProcmetaHandler& handler, QObject* parent = nullptr);
    ~JEXProcessSite() override;

    // Finds the stacked file and builds the mask model once; a failed load is retried on the next
    // call. A stacked file that cannot be read throws the reader's VtException.
    void loadSite() override;
    bool isLoaded() const { return m_siteLoaded; }
    QString getStackedTsFilepath();
    QString getChannelPath() const;
    void initChanMaskModel();

    // Null until the site is loaded: users treat that as a site without workbenches.
    StackRejectionModel* getMaskModel() const { return m_chanMaskModel; }
    // The current channel's model (any component names it), after loading when needed.
    StackRejectionModel* getMaskModel(ProcessingComponents) override {
        loadSite();
        return m_chanMaskModel;
    }
    // The mask model's load-error text with flag 0x02, after the base's warnings.
    WarningInfo getSiteWarningInfo(int workbenchId) override;

private:
    std::string m_stackedTsFilepath;
    StackRejectionModel* m_chanMaskModel = nullptr;
    bool m_siteLoaded = false;
};
