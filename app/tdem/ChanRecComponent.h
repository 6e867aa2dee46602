#pragma once

#include "procmeta/TechniqueComponents.h"

#include <QModelIndex>

// One channel that goes into a TDEM site: its channel row and recording row in the recording
// library, and the component it stands for (TdemChan or JexChan).
struct ChanRecComponent {
    QModelIndex channel;
    QModelIndex recording;
    ProcessingComponents component;
};
