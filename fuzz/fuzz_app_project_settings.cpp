// Project settings: "projectSettings.json" (the survey grids, version 1 upgraded on first use)
// and "robust_templates.json" (the second part), as a project reads them. Both document
// VtException (a version-1 file that cannot be upgraded; an unreadable or non-JSON template
// file, which leaves the list as it was). The template manager is a widget, made once and
// never shown.
#include "FuzzApp.h"
#include "FuzzInput.h"

#include "projectsettings/GridManager.h"
#include "projectsettings/RobustTemplateManager.h"
#include "vtlib/base/VtException.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A store reads its file once per project path: every input is a project of its own.
    static unsigned long project = 0;
    const std::string folder = orvfuzz::freshFolder() + "/p" + std::to_string(++project);
    const auto files = orvfuzz::parts(data, size, 2);
    orvfuzz::writeFile(folder + "/projectSettings.json", files[0]);
    if (files.size() > 1)
        orvfuzz::writeFile(folder + "/robust_templates.json", files[1]);
    try {
        const GridManager* grids = GridManager::getInstance(orvfuzz::qpath(folder));
        grids->getDefaultGrid();
        grids->containsGrid(QStringLiteral("{grid}"));
    } catch (const VtException&) {
    }
    static RobustTemplateManager* templates = new RobustTemplateManager();
    try {
        templates->loadRobustTemplates(orvfuzz::qpath(folder));
        templates->getRobusts();
    } catch (const VtException&) {
    }
    return 0;
}
