#pragma once

// The map of the Processed CSAMT or TDEM Data page, the page opened as the user opens it.

#include "csamt/CSAMTDataTab.h"
#include "maps/ProcSiteMap.h"
#include "tdem/TDEMDataTab.h"
#include "windows/ProjectWindow.h"

namespace userpaths {

struct ProcessedPageMap {
    QWidget* page = nullptr; // the page's own widget
    ProcSiteMap* map = nullptr;
};

// Null members when the page or its map is missing.
inline ProcessedPageMap openStackedPage(ProjectWindow& window, ProjectWindow::ProjectTabTypes tab) {
    window.setCurrentTab(tab);
    ProcessedPageMap out;
    out.page = tab == ProjectWindow::ProcessedCSAMTTab ? static_cast<QWidget*>(window.getCSAMTSiteTab())
                                                       : static_cast<QWidget*>(window.getTDEMSiteTab());
    if (out.page)
        out.map = out.page->findChild<ProcSiteMap*>("map");
    return out;
}

} // namespace userpaths
